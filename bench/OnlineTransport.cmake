# The transport benchmark runs against the tests' loopback servers and test CA.
if(NOT TARGET qx_online_testsupport)
  file(GLOB online_support_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/online_support/*.cpp)
  add_library(qx_online_testsupport STATIC ${online_support_srcs})
  target_include_directories(qx_online_testsupport PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/Externals/KVXPlayer/src)
  target_link_libraries(qx_online_testsupport PUBLIC OpenSSL::SSL OpenSSL::Crypto Threads::Threads Boost::headers qx_options)
endif()
qx_link_libraries(bench_OnlineTransport kvbaselib)
target_link_libraries(bench_OnlineTransport PRIVATE qx_online_testsupport)
