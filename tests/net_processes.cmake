# Multiplayer scenarios across real processes: each test starts several qxnetpeer processes.
qx_test_suite(net_process_tests ${CMAKE_CURRENT_SOURCE_DIR}/net_processes DEPS game_net)
if(TARGET net_process_tests)
  target_compile_definitions(net_process_tests PRIVATE QX_NETPEER="$<TARGET_FILE:qxnetpeer>")
  add_dependencies(net_process_tests qxnetpeer)
endif()
