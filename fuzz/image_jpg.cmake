qx_fuzz_target(image_jpg DEPS zorvik SEEDS_FROM imageseeds jpg)
