qx_fuzz_target(store_ledger DEPS game_profile SEEDS_FROM storeseeds store-ledger)
