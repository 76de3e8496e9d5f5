# The menu tests write their text packs with the content tool's writer and read the sample packs.
if(TARGET game_menus_tests)
  target_link_libraries(game_menus_tests PRIVATE qxtools)
  add_dependencies(game_menus_tests sample_content)
endif()
