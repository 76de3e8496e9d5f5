# cmake --install: the program, its content and its desktop entry where a Linux desktop finds
# them (GNUInstallDirs): bin/quorvex, share/quorvex (the data folder the program finds by
# itself), share/applications/quorvex.desktop and the icon in the hicolor theme.
include(GNUInstallDirs)

install(TARGETS quorvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The data folder: what the game reads, not the content step's own staging files.
set(QX_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/quorvex)
install(DIRECTORY ${QX_CONTENT_DIR}/data ${QX_CONTENT_DIR}/IGP_RES ${QX_CONTENT_DIR}/KVLIVE_RES_IPAD
        ${QX_CONTENT_DIR}/store
        DESTINATION ${QX_INSTALL_DATA_DIR})
install(DIRECTORY ${QX_CONTENT_DIR}/sound DESTINATION ${QX_INSTALL_DATA_DIR} OPTIONAL)
install(FILES ${QX_CONTENT_DIR}/eventParameters.xml ${QX_CONTENT_DIR}/oconf.bar DESTINATION ${QX_INSTALL_DATA_DIR})

install(FILES ${CMAKE_SOURCE_DIR}/app/desktop/quorvex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/app/desktop/quorvex.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
