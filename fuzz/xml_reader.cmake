qx_fuzz_target(xml_reader DEPS zorvik SEEDS_FROM xmlseeds)
