qx_fuzz_target(net_bitbuffer DEPS game_net SEEDS_FROM netseeds bitbuffer)
