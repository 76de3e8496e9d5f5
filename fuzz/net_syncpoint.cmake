qx_fuzz_target(net_syncpoint DEPS game_net SEEDS_FROM netseeds sync)
