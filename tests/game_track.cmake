# The track tests generate their tracks with the content tool's library, draw them with the
# OpenGL ES 2.0 driver's test fixture and read the twelve track files of the sample content.
if(TARGET game_track_tests)
  target_link_libraries(game_track_tests PRIVATE qxtools)
  target_include_directories(game_track_tests PRIVATE ${CMAKE_SOURCE_DIR}/zorvik/src)
  add_dependencies(game_track_tests sample_content)
endif()
