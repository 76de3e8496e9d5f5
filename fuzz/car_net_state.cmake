qx_fuzz_target(car_net_state DEPS game_race game_track game_net SEEDS_FROM carnetseeds)
# The loop of navigation lines is built with the tests' mesh helpers.
target_include_directories(fuzz_car_net_state PRIVATE ${CMAKE_SOURCE_DIR}/tests)
