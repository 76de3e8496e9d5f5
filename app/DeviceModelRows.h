// The device model rows of the model table and a machine name for each, so a run can be started
// as any row (the launcher's --device-model option).
#pragma once

#include <cstdint>

constexpr int32_t kDeviceModelRowCount = 14;

// A machine name that GetDeviceModelId maps to the row; null outside 0 to 13.
const char* DeviceModelNameOfRow(int32_t row);
