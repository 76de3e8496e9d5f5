qx_fuzz_target(net_handshake DEPS game_net SEEDS_FROM netseeds handshake)
