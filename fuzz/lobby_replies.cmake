qx_fuzz_target(lobby_replies DEPS kvxplayer SEEDS_FROM xplayerseeds lobby)
