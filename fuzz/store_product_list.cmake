qx_fuzz_target(store_product_list DEPS platform
  SEEDS_FROM storeseeds product-list ${CMAKE_SOURCE_DIR}/content/store/products.json)
