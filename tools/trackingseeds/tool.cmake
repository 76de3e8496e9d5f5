# The seed writer writes queue records with the tracking service's own record writers.
qx_link_libraries(trackingseeds services_tracking)
