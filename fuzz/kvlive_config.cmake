qx_fuzz_target(kvlive_config DEPS kvlive SEEDS_FROM kvliveseeds config)
