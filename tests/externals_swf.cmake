# The Flash player tests load movies made by the project's SWF writer.
if(TARGET externals_tests)
  target_link_libraries(externals_tests PRIVATE qxtools)
endif()
# The script conformance corpus: movie descriptions with their expected output.
if(TARGET externals_tests)
  target_compile_definitions(externals_tests PRIVATE
    QX_SCRIPT_CORPUS_DIR="${CMAKE_SOURCE_DIR}/tests/Externals/SwfPlayer/corpus")
endif()
# The render handler tests reach the OpenGL ES drivers' own classes.
if(TARGET externals_tests)
  target_include_directories(externals_tests PRIVATE ${CMAKE_SOURCE_DIR}/zorvik/src)
endif()
