qx_link_libraries(swfrun swfplayer)
