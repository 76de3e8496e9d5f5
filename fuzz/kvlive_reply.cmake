qx_fuzz_target(kvlive_reply DEPS kvlive SEEDS_FROM kvliveseeds reply)
