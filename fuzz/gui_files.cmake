qx_fuzz_target(gui_files DEPS zorvik SEEDS_FROM guifileseeds)
