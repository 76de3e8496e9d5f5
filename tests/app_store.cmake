# The launcher's store runs talk to the loopback store server on the HTTP test server.
if(TARGET app_tests)
  target_link_libraries(app_tests PRIVATE qx_online_testsupport)
endif()
