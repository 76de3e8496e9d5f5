qx_fuzz_target(online_login_file DEPS game_net SEEDS_FROM netseeds loginfile)
