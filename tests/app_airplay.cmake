# The second screen's drawing tests reach the OpenGL ES 2.0 driver's own classes.
if(TARGET app_tests)
  target_include_directories(app_tests PRIVATE ${CMAKE_SOURCE_DIR}/zorvik/src)
endif()
