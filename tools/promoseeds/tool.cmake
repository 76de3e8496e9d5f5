# The seed writer writes login files with the portal's own encoder.
qx_link_libraries(promoseeds kvlive)
