# The .msg converter against msgconvert on the same files, and its peak memory on a large
# attachment; prints its figures, never run as a test.
add_executable(msg_bench ${CMAKE_CURRENT_LIST_DIR}/msg_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/peak_memory.cpp)
target_link_libraries(msg_bench PRIVATE msg msg_fixture)
