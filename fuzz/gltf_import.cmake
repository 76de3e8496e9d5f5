qx_fuzz_target(gltf_import DEPS qxtools SEEDS_FROM qxcontent seeds gltf TIMEOUT 10)
