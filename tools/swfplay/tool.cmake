qx_link_libraries(swfplay swfplayer)
