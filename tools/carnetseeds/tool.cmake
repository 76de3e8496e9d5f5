# The seed writer encodes with the car's own replicated structure.
qx_link_libraries(carnetseeds game_race game_net)
