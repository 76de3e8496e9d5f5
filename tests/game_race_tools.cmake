# The race tests write their pack files with the content tool's writer library.
if(TARGET game_race_tests)
  target_link_libraries(game_race_tests PRIVATE qxtools)
  # The driving model tests build collision worlds over engine meshes.
  target_include_directories(game_race_tests PRIVATE ${CMAKE_SOURCE_DIR}/zorvik/src)
endif()
