# The game sound tests use the sound engine tests' helpers (manual ticks, a hand-pulled audio
# unit, the scripted media layer), write sounds with the content tool's library and play the
# generated sound bank; the own-music pages read the sample content's text packs.
if(TARGET game_sound_tests)
  target_link_libraries(game_sound_tests PRIVATE qxtools)
  target_include_directories(game_sound_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/Externals/Zud)
  add_dependencies(game_sound_tests sample_soundbank sample_content)
endif()
# The game's start-up loads the bank.
if(TARGET app_tests)
  add_dependencies(app_tests sample_soundbank)
endif()
