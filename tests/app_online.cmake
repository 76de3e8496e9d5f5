# The sample content's online constants are read by the player client's lobby and configuration.
if(TARGET app_tests)
  target_link_libraries(app_tests PRIVATE kvxplayer)
endif()
# The online login run starts the loopback online services tool.
if(TARGET app_tests)
  add_dependencies(app_tests qxonlineservers)
endif()
