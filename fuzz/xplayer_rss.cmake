qx_fuzz_target(xplayer_rss DEPS kvxplayer SEEDS_FROM xplayerseeds xml)
