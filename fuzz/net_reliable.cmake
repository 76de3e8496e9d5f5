qx_fuzz_target(net_reliable DEPS game_net SEEDS_FROM netseeds reliable)
