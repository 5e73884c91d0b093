# The search with its check before serving in the offscreen window against find reading every
# file; prints its figures and peak memory, never run as a test.
if(TARGET mailferry_app)
  add_executable(check_bench
    ${CMAKE_CURRENT_LIST_DIR}/check_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bridge_driver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/event_loop_wait.cpp
    ${CMAKE_CURRENT_LIST_DIR}/peak_memory.cpp
  )
  target_link_libraries(check_bench PRIVATE mailferry_app test_support)
endif()
