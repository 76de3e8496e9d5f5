qx_fuzz_target(swf_loader DEPS swfplayer SEEDS_FROM swfmake seeds TIMEOUT 2)
