qx_fuzz_target(net_room DEPS game_net SEEDS_FROM netseeds room)
