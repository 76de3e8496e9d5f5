# The track command's headers come from the game's track library.
target_link_libraries(qxcontent PRIVATE game_track)
