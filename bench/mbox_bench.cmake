# Indexing a generated mbox against grep counting its "From " lines, with peak memory; prints its
# figures, never run as a test.
add_executable(mbox_bench ${CMAKE_CURRENT_LIST_DIR}/mbox_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/peak_memory.cpp)
target_link_libraries(mbox_bench PRIVATE source)
target_include_directories(mbox_bench PRIVATE ${CMAKE_SOURCE_DIR})
