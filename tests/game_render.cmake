# The game rendering tests build scene and effect files with the content tool's writer library and
# reach the OpenGL ES drivers' own classes.
if(TARGET game_render_tests)
  target_link_libraries(game_render_tests PRIVATE qxtools)
  target_include_directories(game_render_tests PRIVATE ${CMAKE_SOURCE_DIR}/zorvik/src)
endif()
