# The portal's client: port functions, the socket on loopback, the HTTP sender and the web and
# user components against the portal's script server. Its lookups and servers run threads, so
# the thread-sanitizer phase runs it too.
qx_test_suite(kvlive_tests ${CMAKE_CURRENT_SOURCE_DIR}/Externals/KVLive
  DEPS kvlive qx_online_testsupport MAIN_ONLY)
set_property(GLOBAL APPEND PROPERTY QX_ONLINE_TEST_SUITES kvlive_tests)

# The portal on screen: page model against the loopback portal web server (HTTPS, test CA), the
# text table and the controller.
qx_test_suite(kvliveportal_tests ${CMAKE_CURRENT_SOURCE_DIR}/Externals/KVLivePortal
  DEPS kvliveportal qx_online_testsupport MAIN_ONLY)
set_property(GLOBAL APPEND PROPERTY QX_ONLINE_TEST_SUITES kvliveportal_tests)
