qx_fuzz_target(kvlive_ticker DEPS kvliveportal SEEDS_FROM kvliveseeds ticker)
