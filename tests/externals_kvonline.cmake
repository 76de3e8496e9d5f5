# The online libraries' suites: their own executables, so the thread-sanitizer build
# (scripts/test-tsan.sh) runs them alone.
qx_test_suite(kvbaselib_tests ${CMAKE_CURRENT_SOURCE_DIR}/Externals/KVOnline/KVBaseLib DEPS kvbaselib MAIN_ONLY)
set_property(GLOBAL APPEND PROPERTY QX_ONLINE_TEST_SUITES kvbaselib_tests)
# Loopback TCP/TLS servers and the test certificate authority, for every online suite.
file(GLOB online_support_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/online_support/*.cpp)
add_library(qx_online_testsupport STATIC ${online_support_srcs})
target_include_directories(qx_online_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The HTTP test server parses requests with Boost.Beast (headers only).
# The player-script server reads the player client's one encoding alphabet (a header).
target_include_directories(qx_online_testsupport PUBLIC ${CMAKE_SOURCE_DIR}/Externals/KVXPlayer/src)
target_link_libraries(qx_online_testsupport PUBLIC OpenSSL::SSL OpenSSL::Crypto Threads::Threads Boost::headers qx_options)
qx_support_code(qx_online_testsupport)
# The transport: sockets and name lookup, connections with TLS, sessions and the proxy chain.
qx_test_suite(kvtransport_tests ${CMAKE_CURRENT_SOURCE_DIR}/Externals/KVOnline/Transport
  DEPS kvbaselib qx_online_testsupport MAIN_ONLY)
set_property(GLOBAL APPEND PROPERTY QX_ONLINE_TEST_SUITES kvtransport_tests)
# The HTTP client: request text, response parser, the component against a loopback HTTP server.
qx_test_suite(kvhttp_tests ${CMAKE_CURRENT_SOURCE_DIR}/Externals/KVOnline/Http
  DEPS kvbaselib qx_online_testsupport MAIN_ONLY)
set_property(GLOBAL APPEND PROPERTY QX_ONLINE_TEST_SUITES kvhttp_tests)
# The online services client: the request base.
qx_test_suite(kvonlinelib_tests ${CMAKE_CURRENT_SOURCE_DIR}/Externals/KVOnline/OnlineLib
  DEPS kvonlinelib qx_online_testsupport MAIN_ONLY)
set_property(GLOBAL APPEND PROPERTY QX_ONLINE_TEST_SUITES kvonlinelib_tests)
# The online services: configuration, locator, authentication and messages against loopback
# servers (plain HTTP for the configuration, TLS with the test CA for the others).
qx_test_suite(kvservices_tests ${CMAKE_CURRENT_SOURCE_DIR}/Externals/KVOnline/Services
  DEPS kvonlinelib qx_online_testsupport MAIN_ONLY)
set_property(GLOBAL APPEND PROPERTY QX_ONLINE_TEST_SUITES kvservices_tests)
# The game's online glue is tested against the same loopback services.
if(TARGET game_net_tests)
  target_sources(game_net_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Externals/KVOnline/Services/ServicesTestSupport.cpp)
  target_link_libraries(game_net_tests PRIVATE qx_online_testsupport)
endif()
if(TARGET app_tests)
  target_link_libraries(app_tests PRIVATE qx_online_testsupport)
endif()
