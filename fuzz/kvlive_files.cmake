qx_fuzz_target(kvlive_files DEPS kvlive SEEDS_FROM kvliveseeds files)
