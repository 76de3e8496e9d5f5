# The track tests generate their tracks with the content tool's library, draw them with the
# OpenGL ES 2.0 driver's test fixture and read the twelve track files of the sample content. The
# traffic sound tests play through the game's sound manager on the generated sound bank.
if(TARGET game_track_tests)
  target_link_libraries(game_track_tests PRIVATE qxtools game_sound)
  target_include_directories(game_track_tests PRIVATE ${CMAKE_SOURCE_DIR}/zorvik/src ${CMAKE_SOURCE_DIR}/tests/Externals/Zud)
  add_dependencies(game_track_tests sample_content sample_soundbank)
endif()
