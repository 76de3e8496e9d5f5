qx_fuzz_target(gui_attributes DEPS zorvik SEEDS_FROM guiattrseeds)
