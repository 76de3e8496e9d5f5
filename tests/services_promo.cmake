# The promotion services' tests (the sender posts to a loopback server).
qx_test_suite(services_promo_tests ${CMAKE_CURRENT_SOURCE_DIR}/services/promo DEPS services_promo qx_online_testsupport)
qx_test_suite(services_reminders_tests ${CMAKE_CURRENT_SOURCE_DIR}/services/reminders DEPS services_reminders)
