qx_fuzz_target(image_bmp DEPS zorvik SEEDS_FROM imageseeds bmp)
