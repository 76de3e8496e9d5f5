#include "net/DeviceDetailValue.h"

#include "race/DeviceDetailSettings.h"

// The detail value is the render factor of the device's row: one table for both.
float DeviceDetailValueOfModel(int32_t modelIndex) {
    return modelIndex >= 0 && modelIndex < kDeviceRowCount ? GetDeviceRenderFactor(modelIndex) : -1.f;
}

float GetDeviceDetailValue() { return DeviceDetailValueOfModel(g_nCurrentDeviceModel); }
