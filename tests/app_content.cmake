# The Game tests run on the sample content.
add_dependencies(app_tests sample_content)
