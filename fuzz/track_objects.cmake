qx_fuzz_target(track_objects DEPS game_track SEEDS_FROM trackseeds objects)
