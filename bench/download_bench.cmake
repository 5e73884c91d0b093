# Downloads through the bridge of the offscreen window against a raw loopback copy of the same
# bytes; prints its figures, never run as a test.
if(TARGET mailferry_app)
  add_executable(download_bench
    ${CMAKE_CURRENT_LIST_DIR}/download_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bridge_driver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/download_clients.cpp
    ${CMAKE_CURRENT_LIST_DIR}/download_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/event_loop_wait.cpp
    ${CMAKE_CURRENT_LIST_DIR}/peak_memory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pop3_download_client.cpp
    ${CMAKE_CURRENT_LIST_DIR}/raw_copy_server.cpp
  )
  target_link_libraries(download_bench PRIVATE mailferry_app test_support)
endif()
