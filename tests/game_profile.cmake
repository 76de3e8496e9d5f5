# The career tests write their tables with the content tool's writer and read the sample content.
if(TARGET game_profile_tests)
  target_link_libraries(game_profile_tests PRIVATE qxtools)
  add_dependencies(game_profile_tests sample_content)
endif()
# The store tests run the store server client against the loopback HTTP test server.
if(TARGET game_profile_tests)
  target_link_libraries(game_profile_tests PRIVATE qx_online_testsupport)
endif()
