add_executable(message_text_test ${CMAKE_CURRENT_LIST_DIR}/message_text_test.cpp)
target_link_libraries(message_text_test PRIVATE pop3 GTest::gtest_main)
gtest_discover_tests(message_text_test)
