# The multiplayer test peer runs the real network stack.
qx_link_libraries(qxnetpeer game_net)
