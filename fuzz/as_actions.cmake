qx_fuzz_target(as_actions DEPS swfplayer qxtools SEEDS_FROM actionseeds ${CMAKE_SOURCE_DIR}/tests/Externals/SwfPlayer/corpus TIMEOUT 5)
