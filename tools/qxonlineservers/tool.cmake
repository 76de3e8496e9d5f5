# The online services on loopback are the tests' own servers (player scripts, lobby rooms) and
# their certificate authority, built into the tool.
foreach(src HttpTestServer LobbyRoomServer LobbyTestServer LoopbackServer PlayerScriptServer TestCertificateAuthority)
  target_sources(qxonlineservers PRIVATE ${CMAKE_SOURCE_DIR}/tests/online_support/${src}.cpp)
endforeach()
target_include_directories(qxonlineservers PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/Externals/KVXPlayer/src)
target_link_libraries(qxonlineservers PRIVATE OpenSSL::SSL OpenSSL::Crypto Threads::Threads Boost::headers)
