# The player client: utilities, reply assembly, sockets on loopback, the HTTP client and the web
# components against the player-script server. Its lookups, TLS handshakes and servers run
# threads, so the thread-sanitizer phase runs it too.
qx_test_suite(kvxplayer_tests ${CMAKE_CURRENT_SOURCE_DIR}/Externals/KVXPlayer
  DEPS kvxplayer qx_online_testsupport MAIN_ONLY)
set_property(GLOBAL APPEND PROPERTY QX_ONLINE_TEST_SUITES kvxplayer_tests)
