qx_fuzz_target(movie_description DEPS qxtools SEEDS_FROM swfmake descseeds TIMEOUT 10)
