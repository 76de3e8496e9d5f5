# The game core's tests run the Game object on the sample content and its sound bank, build their
# small scene fixtures with the content tool's library, draw the second screen with the OpenGL ES
# 2.0 driver's own classes, record the game's sound through the sound engine tests' helpers and
# meet the online services on the loopback servers.
if(TARGET game_core_tests)
  target_link_libraries(game_core_tests PRIVATE qxtools qx_online_testsupport)
  target_include_directories(game_core_tests PRIVATE ${CMAKE_SOURCE_DIR}/zorvik/src ${CMAKE_SOURCE_DIR}/tests/Externals/Zud)
  add_dependencies(game_core_tests sample_content sample_soundbank)
endif()
