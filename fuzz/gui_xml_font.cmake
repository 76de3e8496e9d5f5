qx_fuzz_target(gui_xml_font DEPS zorvik SEEDS_FROM guifontseeds xml)
