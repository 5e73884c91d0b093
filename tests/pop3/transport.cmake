add_executable(transport_tests
  ${CMAKE_CURRENT_LIST_DIR}/transport_recording_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transport_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transport_connection_end_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transport_deactivation_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transport_activation_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transport_limits_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transport_descriptor_exhaustion_test.cpp
)
target_link_libraries(transport_tests PRIVATE GTest::gtest_main pop3 test_support)
gtest_discover_tests(transport_tests TEST_PREFIX "transport." PROPERTIES TIMEOUT 120)
