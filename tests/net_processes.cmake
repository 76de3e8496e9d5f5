# Multiplayer scenarios across real processes: each test starts several qxnetpeer processes.
qx_test_suite(net_process_tests ${CMAKE_CURRENT_SOURCE_DIR}/net_processes DEPS game_net)
if(TARGET net_process_tests)
  target_compile_definitions(net_process_tests PRIVATE QX_NETPEER="$<TARGET_FILE:qxnetpeer>")
  # The online scenarios run the player-script and lobby servers in the test process.
  target_link_libraries(net_process_tests PRIVATE qx_online_testsupport)
  add_dependencies(net_process_tests qxnetpeer)
endif()
if(TARGET net_process_tests)
  target_compile_definitions(net_process_tests PRIVATE QX_PEERBROKER="$<TARGET_FILE:qxpeerbroker>")
  add_dependencies(net_process_tests qxpeerbroker)
endif()
# The Bluetooth controller's tests start the broker program when none answers.
if(TARGET game_net_tests)
  target_compile_definitions(game_net_tests PRIVATE QX_PEERBROKER="$<TARGET_FILE:qxpeerbroker>")
  add_dependencies(game_net_tests qxpeerbroker)
endif()
# The online services tool serves the online scenarios that run through it.
if(TARGET net_process_tests)
  target_compile_definitions(net_process_tests PRIVATE QX_ONLINESERVERS="$<TARGET_FILE:qxonlineservers>")
  add_dependencies(net_process_tests qxonlineservers)
endif()
