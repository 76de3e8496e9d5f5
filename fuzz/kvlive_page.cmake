qx_fuzz_target(kvlive_page DEPS kvliveportal SEEDS_FROM kvliveseeds page)
