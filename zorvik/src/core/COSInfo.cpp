/*
 * Reads the tick rate into a local, so a failed read leaves the caller's value untouched; out may
 * be null.
 */
#include "COSInfo.h"

#include "platform/device/SystemInfo.h"

namespace zorvik {

bool COSInfo::clockRate(u32* out) const {
    unsigned rate = 0;
    if (!platform::device::readClockTickRate(rate)) return false;
    if (out) *out = rate;
    return true;
}

} // namespace zorvik
