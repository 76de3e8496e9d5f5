qx_fuzz_target(gui_utf8 DEPS zorvik SEEDS_FROM guifontseeds utf8)
