# The seed writer encodes with the networking library itself.
target_link_libraries(netseeds PRIVATE game_net)
