# The race tests write their pack files with the content tool's writer library.
if(TARGET game_race_tests)
  target_link_libraries(game_race_tests PRIVATE qxtools)
endif()
