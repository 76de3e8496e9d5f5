qx_fuzz_target(image_tga DEPS zorvik SEEDS_FROM imageseeds tga)
