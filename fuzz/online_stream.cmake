qx_fuzz_target(online_stream DEPS game_net SEEDS_FROM netseeds onlinestream)
