qx_fuzz_target(store_promo_reply DEPS game_profile SEEDS_FROM storeseeds promo-reply)
