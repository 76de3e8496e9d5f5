# The seed writer writes with the game's own career table writer.
qx_link_libraries(careerseeds game_profile)
