# The race sound game test records the game's sound through the sound engine tests' helpers
# (manual ticks, the gated WAV sink).
if(TARGET app_tests)
  target_include_directories(app_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/Externals/Zud)
  add_dependencies(app_tests sample_soundbank)
endif()
