// System information for the engine device: the kernel's identification, the clock tick rate,
// the device model (a setting, never unknown) and the bundle folder.
#pragma once

#include <string>

namespace platform::device {

struct KernelIdentification {
    std::string systemName;
    std::string release;
    // The kernel version text (uname's version field).
    std::string version;
    std::string machine;
};

// False when the system does not answer.
bool readKernelIdentification(KernelIdentification& out);

// Ticks per second of the system clock; false when unknown.
bool readClockTickRate(unsigned& out);

// The device model name the game reads in place of the hardware name. A valid model of the game's
// table; "iPad3,1" (model row 12, the most capable) unless set. An empty name puts the default
// back.
void setDeviceModelName(const std::string& name);
const std::string& deviceModelName();

// The bundle folder: the game's data folder. Empty (the default) leaves the working directory
// as it is.
void setBundlePath(const std::string& path);
const std::string& bundlePath();

} // namespace platform::device
