qx_fuzz_target(ads_feed DEPS services_push SEEDS_FROM xplayerseeds xml)
