qx_fuzz_target(net_slots DEPS game_net SEEDS_FROM netseeds slots)
