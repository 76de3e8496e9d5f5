# The multiplayer test peer runs the real network stack, and the game's network manager with a
# stand-in game in its manager role.
target_sources(qxnetpeer PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ManagerPeer.cpp ${CMAKE_CURRENT_LIST_DIR}/OnlinePeer.cpp)
qx_link_libraries(qxnetpeer game_net)
