qx_fuzz_target(swf_shapes DEPS swfplayer SEEDS_FROM swfmake shapeseeds TIMEOUT 2)
