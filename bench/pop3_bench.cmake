# The POP3 service against a raw loopback echo of the same lines; prints its figures, never run as a
# test.
add_executable(pop3_bench ${CMAKE_CURRENT_LIST_DIR}/pop3_bench.cpp)
target_link_libraries(pop3_bench PRIVATE pop3 test_support)
