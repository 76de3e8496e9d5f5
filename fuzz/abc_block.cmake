qx_fuzz_target(abc_block DEPS swfplayer SEEDS_FROM swfmake abcseeds TIMEOUT 2)
