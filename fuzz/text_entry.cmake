qx_fuzz_target(text_entry DEPS app SEEDS_FROM textseeds)
