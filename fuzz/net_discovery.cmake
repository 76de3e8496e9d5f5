qx_fuzz_target(net_discovery DEPS game_net SEEDS_FROM netseeds discovery)
