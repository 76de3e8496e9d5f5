qx_fuzz_target(career_cups DEPS game_profile
  SEEDS_FROM careerseeds cups ${CMAKE_SOURCE_DIR}/content/career/Career.json ${CMAKE_SOURCE_DIR}/content/tracks)
