qx_fuzz_target(career_events DEPS game_profile
  SEEDS_FROM careerseeds events ${CMAKE_SOURCE_DIR}/content/career/Career.json ${CMAKE_SOURCE_DIR}/content/tracks)
