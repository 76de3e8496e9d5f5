qx_fuzz_target(net_messages DEPS game_net SEEDS_FROM netseeds messages)
