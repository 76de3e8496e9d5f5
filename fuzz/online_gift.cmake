qx_fuzz_target(online_gift DEPS game_net SEEDS_FROM onlineseeds gift)
