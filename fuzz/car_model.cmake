qx_fuzz_target(car_model DEPS game_race game_render game_track gamecore SEEDS_FROM carmodelseeds)
