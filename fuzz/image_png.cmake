qx_fuzz_target(image_png DEPS zorvik SEEDS_FROM imageseeds png)
