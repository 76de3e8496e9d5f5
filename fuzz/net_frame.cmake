qx_fuzz_target(net_frame DEPS game_net SEEDS_FROM netseeds frame)
