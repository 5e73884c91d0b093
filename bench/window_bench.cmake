# The whole search in the offscreen window against find over a generated tree; prints its figures,
# never run as a test.
if(TARGET mailferry_app)
  add_executable(window_search_bench
    ${CMAKE_CURRENT_SOURCE_DIR}/window_search_bench.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/bridge_driver.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/event_loop_wait.cpp
  )
  target_link_libraries(window_search_bench PRIVATE mailferry_app test_support)
endif()
