qx_fuzz_target(xml_scene DEPS zorvik SEEDS_FROM xmlsceneseeds)
