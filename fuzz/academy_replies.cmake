qx_fuzz_target(academy_replies DEPS game_net SEEDS_FROM xplayerseeds academy)
