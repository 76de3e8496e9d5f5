qx_fuzz_target(track_world DEPS gamecore game_track zorvik SEEDS_FROM worldseeds TIMEOUT 60)
