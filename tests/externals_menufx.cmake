# The menu layer's suite: its own process, since the layer's shutdown empties the player's
# process-wide tables. Movies come from the project's SWF writer; the data-folder test reads the
# sample content.
qx_test_suite(menufx_tests ${CMAKE_CURRENT_SOURCE_DIR}/Externals/SwfPlayer/menufx DEPS zud swfplayer menufx)
if(TARGET menufx_tests)
  target_link_libraries(menufx_tests PRIVATE qxtools)
  target_include_directories(menufx_tests PRIVATE ${CMAKE_SOURCE_DIR}/zorvik/src)
  add_dependencies(menufx_tests sample_content)
endif()
