qx_fuzz_target(store_files DEPS game_profile SEEDS_FROM storeseeds store-files)
