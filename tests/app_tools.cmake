# The game tests build their small scene fixtures with the content tool's library.
if(TARGET app_tests)
  target_link_libraries(app_tests PRIVATE qxtools)
endif()
