# The academy tests run the component against the player-script server on loopback.
if(TARGET game_net_tests)
  target_link_libraries(game_net_tests PRIVATE qx_online_testsupport)
endif()
