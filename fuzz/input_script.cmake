qx_fuzz_target(input_script DEPS app SEEDS_FROM scriptseeds)
