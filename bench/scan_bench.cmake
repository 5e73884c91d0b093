# The folder walk against find over a generated tree; prints its figures, never run as a test.
add_executable(scan_bench ${CMAKE_CURRENT_SOURCE_DIR}/scan_bench.cpp)
target_link_libraries(scan_bench PRIVATE source)
