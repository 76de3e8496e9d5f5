qx_fuzz_target(net_session DEPS game_net SEEDS_FROM netseeds session)
