qx_fuzz_target(bitmap_fonts DEPS swfplayer SEEDS_FROM swfmake fntseeds TIMEOUT 2)
