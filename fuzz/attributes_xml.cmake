qx_fuzz_target(attributes_xml DEPS zorvik SEEDS_FROM attrseeds)
