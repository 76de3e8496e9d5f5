qx_fuzz_target(texture_names DEPS game_render zorvik SEEDS_FROM texnameseeds)
