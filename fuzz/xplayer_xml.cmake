qx_fuzz_target(xplayer_xml DEPS kvxplayer SEEDS_FROM xplayerseeds xml)
