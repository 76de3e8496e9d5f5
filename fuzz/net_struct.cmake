qx_fuzz_target(net_struct DEPS game_net SEEDS_FROM netseeds struct)
