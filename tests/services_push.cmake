# The push-token registration and the ads feed against the player-script server on loopback.
qx_test_suite(services_push_tests ${CMAKE_CURRENT_SOURCE_DIR}/services/push DEPS services_push qx_online_testsupport)
