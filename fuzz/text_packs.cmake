qx_fuzz_target(text_packs DEPS game_menus SEEDS_FROM textpackseeds)
