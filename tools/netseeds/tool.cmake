# The seed writer encodes with the networking library itself.
qx_link_libraries(netseeds game_net)
