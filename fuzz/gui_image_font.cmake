qx_fuzz_target(gui_image_font DEPS zorvik SEEDS_FROM guifontseeds image)
