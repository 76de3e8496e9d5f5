qx_fuzz_target(track_world DEPS game_core game_track zorvik SEEDS_FROM worldseeds TIMEOUT 60)
