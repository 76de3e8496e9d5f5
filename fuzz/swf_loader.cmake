qx_fuzz_target(swf_loader DEPS swfplayer qxtools SEEDS_FROM swfmake seeds TIMEOUT 2)
target_compile_definitions(fuzz_swf_loader PRIVATE QX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
