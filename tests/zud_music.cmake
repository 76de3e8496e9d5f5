# The music tests play the sample music that the content tool writes at build time.
if(TARGET externals_tests)
  add_dependencies(externals_tests sample_music)
endif()
