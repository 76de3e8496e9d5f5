# The track command's headers come from the game's track library.
qx_link_libraries(qxcontent game_track)
