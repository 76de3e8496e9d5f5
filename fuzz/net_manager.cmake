qx_fuzz_target(net_manager DEPS game_net SEEDS_FROM netseeds manager)
