# The event-tracking service's tests.
qx_test_suite(services_tracking_tests ${CMAKE_CURRENT_SOURCE_DIR}/services/tracking DEPS services_tracking)
