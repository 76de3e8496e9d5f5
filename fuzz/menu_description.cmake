qx_fuzz_target(menu_description DEPS qxtools
  SEEDS_FROM menuseeds ${CMAKE_SOURCE_DIR}/content/menus/result_screen.json
    ${CMAKE_SOURCE_DIR}/content/menus/End_Race_Single.json ${CMAKE_SOURCE_DIR}/content/menus/loading_IPAD.json
    ${CMAKE_SOURCE_DIR}/content/menus/loading_ap.json ${CMAKE_SOURCE_DIR}/content/menus/Airplay_screen.json
    ${CMAKE_SOURCE_DIR}/content/menus/tuning_shop.json ${CMAKE_SOURCE_DIR}/content/menus/career_mode_menu.json
    ${CMAKE_SOURCE_DIR}/content/menus/all_tunning_menu.json
    ${CMAKE_SOURCE_DIR}/content/menus/main_menu_2d_hud.json
    ${CMAKE_SOURCE_DIR}/content/menus/AStore.json ${CMAKE_SOURCE_DIR}/content/menus/AStore_Stars_PopOut.json)
