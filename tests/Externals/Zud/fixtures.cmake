# Ogg Vorbis and Musepack fixtures of the sound engine's tests, encoded at build time
# from tones written by zudseeds (oggenc from vorbis-tools, mpcenc from musepack-tools).
# Without an encoder the tests that need its files are skipped.
set(ZUD_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/zud_fixtures)
set(zud_tone_mono ${ZUD_FIXTURE_DIR}/tone_mono22050.wav)
set(zud_tone_stereo ${ZUD_FIXTURE_DIR}/tone_stereo44100.wav)

add_custom_command(OUTPUT ${zud_tone_mono} ${zud_tone_stereo}
  COMMAND zudseeds tone ${ZUD_FIXTURE_DIR}
  DEPENDS zudseeds
  COMMENT "Test tones for the sound engine")
set(zud_fixture_files ${zud_tone_mono} ${zud_tone_stereo})

find_program(ZUD_OGGENC oggenc)
find_program(ZUD_MPCENC mpcenc)
if(ZUD_OGGENC)
  add_custom_command(OUTPUT ${ZUD_FIXTURE_DIR}/tone_mono22050.ogg ${ZUD_FIXTURE_DIR}/tone_stereo44100.ogg
    COMMAND ${ZUD_OGGENC} -Q -q 0 --serial 7 -o ${ZUD_FIXTURE_DIR}/tone_mono22050.ogg ${zud_tone_mono}
    COMMAND ${ZUD_OGGENC} -Q -q 0 --serial 8 -o ${ZUD_FIXTURE_DIR}/tone_stereo44100.ogg ${zud_tone_stereo}
    DEPENDS ${zud_tone_mono} ${zud_tone_stereo}
    COMMENT "Ogg Vorbis fixtures")
  list(APPEND zud_fixture_files ${ZUD_FIXTURE_DIR}/tone_mono22050.ogg ${ZUD_FIXTURE_DIR}/tone_stereo44100.ogg)
else()
  message(STATUS "oggenc not found: the Ogg Vorbis decoder tests will be skipped")
endif()
if(ZUD_MPCENC)
  # Musepack takes 32, 37.8, 44.1 or 48 kHz.
  add_custom_command(OUTPUT ${ZUD_FIXTURE_DIR}/tone_stereo44100.mpc
    COMMAND ${ZUD_MPCENC} --silent --overwrite --thumb ${zud_tone_stereo} ${ZUD_FIXTURE_DIR}/tone_stereo44100.mpc
    DEPENDS ${zud_tone_stereo}
    COMMENT "Musepack fixture")
  list(APPEND zud_fixture_files ${ZUD_FIXTURE_DIR}/tone_stereo44100.mpc)
else()
  message(STATUS "mpcenc not found: the Musepack decoder tests will be skipped")
endif()

add_custom_target(zud_fixtures ALL DEPENDS ${zud_fixture_files})
if(TARGET externals_tests)
  add_dependencies(externals_tests zud_fixtures)
  target_compile_definitions(externals_tests PRIVATE ZUD_FIXTURE_DIR="${ZUD_FIXTURE_DIR}")
endif()
