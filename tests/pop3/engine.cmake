# Replies, number readings, APOP, and the session engine over loopback sockets.
set(ENGINE_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

add_executable(pop3_engine_pure_tests
  ${ENGINE_TEST_DIR}/reply_test.cpp
  ${ENGINE_TEST_DIR}/number_test.cpp
  ${ENGINE_TEST_DIR}/apop_test.cpp)
target_link_libraries(pop3_engine_pure_tests PRIVATE pop3 test_support GTest::gtest_main)
gtest_discover_tests(pop3_engine_pure_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

add_library(pop3_test_maildrop STATIC ${ENGINE_TEST_DIR}/test_maildrop.cpp)
target_link_libraries(pop3_test_maildrop PUBLIC pop3 test_support)

add_executable(pop3_engine_tests ${ENGINE_TEST_DIR}/engine_test.cpp
  ${ENGINE_TEST_DIR}/engine_login_failure_test.cpp)
target_link_libraries(pop3_engine_tests PRIVATE pop3_test_maildrop GTest::gtest_main)
gtest_discover_tests(pop3_engine_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

add_executable(pop3_engine_client_programs_tests ${ENGINE_TEST_DIR}/engine_client_programs_test.cpp)
target_link_libraries(pop3_engine_client_programs_tests PRIVATE pop3_test_maildrop GTest::gtest_main)
target_compile_definitions(pop3_engine_client_programs_tests PRIVATE
  POPLIB_SESSION_SCRIPT="${ENGINE_TEST_DIR}/poplib_session.py")
gtest_discover_tests(pop3_engine_client_programs_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
