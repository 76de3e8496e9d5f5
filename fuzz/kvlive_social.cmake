qx_fuzz_target(kvlive_social DEPS kvliveportal SEEDS_FROM kvliveseeds social)
