qx_fuzz_target(driving_model DEPS game_race game_track SEEDS_FROM driveseeds ${CMAKE_SOURCE_DIR}/content/cars/Cars.json)
