qx_fuzz_target(car_decals DEPS game_race game_render game_core SEEDS_FROM decalseeds ${CMAKE_SOURCE_DIR}/content/cars/Cars.json)
