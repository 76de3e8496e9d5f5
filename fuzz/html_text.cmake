qx_fuzz_target(html_text DEPS swfplayer SEEDS_FROM swfmake htmlseeds TIMEOUT 2)
