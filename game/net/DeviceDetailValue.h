// The device detail value: a fraction chosen by the device model, or -1 when the device has none
// of its own (the track scene then takes the track's value).
#pragma once

#include <cstdint>

// The value of a device model index; -1 for 4, 8, 10 and every index outside 0 to 13.
float DeviceDetailValueOfModel(int32_t modelIndex);
// The value of the current device model index (the last detail settings step's).
float GetDeviceDetailValue();
