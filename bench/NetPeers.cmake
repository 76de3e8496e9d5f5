# Six multiplayer test peers broadcasting on loopback; the test peer is a tool.
if(TARGET bench_NetPeers)
  target_compile_definitions(bench_NetPeers PRIVATE QX_NETPEER="$<TARGET_FILE:qxnetpeer>")
  add_dependencies(bench_NetPeers qxnetpeer)
endif()
