qx_link_libraries(swfcache swfplayer)
