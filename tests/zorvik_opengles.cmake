# The OpenGL ES driver tests reach the driver's own classes (dispatch table, buffers, programs).
if(TARGET zorvik_tests)
  target_include_directories(zorvik_tests PRIVATE ${CMAKE_SOURCE_DIR}/zorvik/src)
endif()
