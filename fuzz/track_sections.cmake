qx_fuzz_target(track_sections DEPS game_track SEEDS_FROM trackseeds files)
