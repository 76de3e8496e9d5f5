qx_fuzz_target(xplayer_reply DEPS kvxplayer SEEDS_FROM xplayerseeds reply)
