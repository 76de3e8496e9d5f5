#include "app/DeviceModelRows.h"

namespace {

// One name per row; rows 4 and 10 take a name of their family that no other row claims.
constexpr const char* kRowNames[kDeviceModelRowCount] = {
    "iPhone1,1", "iPhone1,2", "iPhone2,1", "iPhone3,1", "iPhone5,1", "iPod1,1", "iPod2,1",
    "iPad1,1",   "iPod3,1",   "iPod4,1",   "iPod5,1",   "iPad2,1",   "iPad3,1", "iPhone4,1",
};

} // namespace

const char* DeviceModelNameOfRow(int32_t row) {
    return row >= 0 && row < kDeviceModelRowCount ? kRowNames[row] : nullptr;
}
