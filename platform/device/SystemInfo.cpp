// System information through POSIX: uname and sysconf.
#include "platform/device/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

namespace platform::device {

namespace {
const char* const kDefaultModel = "iPad3,1";
// Made on first use, so the setters and getters also work from another file's static initialisers.
std::string& modelName() {
    static std::string name = kDefaultModel;
    return name;
}
std::string& bundle() {
    static std::string path;
    return path;
}
} // namespace

bool readKernelIdentification(KernelIdentification& out) {
    utsname info{};
    if (uname(&info) != 0) return false;
    out.systemName = info.sysname;
    out.release = info.release;
    out.version = info.version;
    out.machine = info.machine;
    return true;
}

bool readClockTickRate(unsigned& out) {
    const long rate = sysconf(_SC_CLK_TCK);
    // sysconf answers -1 when it cannot tell; the test must precede the cast, which would turn
    // that into a huge rate.
    if (rate <= 0) return false;
    out = static_cast<unsigned>(rate);
    return true;
}

void setDeviceModelName(const std::string& name) { modelName() = name.empty() ? kDefaultModel : name; }
// A reference to the one stored string: a later setDeviceModelName shows through it, so copy it to
// keep the old name.
const std::string& deviceModelName() { return modelName(); }

void setBundlePath(const std::string& path) { bundle() = path; }
const std::string& bundlePath() { return bundle(); }

} // namespace platform::device
