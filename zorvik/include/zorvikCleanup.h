// Callbacks run when the first engine device starts and the last one stops.
#pragma once

#include "zorvikTypes.h"

namespace zorvik {

using CleanupCallback = void (*)(bool start);

// Appends the callback; returns the new number of callbacks.
s32 registerCleanupCallback(CleanupCallback callback);
// Device construction: runs every callback with true when no device is alive.
bool initCleanupCallbacks();
// Device destruction: runs every callback with false, last first, when the last device goes.
bool runCleanupCallbacks();
s32 getLiveDeviceCount();

} // namespace zorvik
