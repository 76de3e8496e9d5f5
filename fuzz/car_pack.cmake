qx_fuzz_target(car_pack DEPS game_race SEEDS_FROM carseeds)
