// The local sink's file over arbitrary bytes: the highest package id it holds is never below what
// was held before and never outside the int range.
#include "services/tracking/TrackingTransport.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const long held = kvot::HighestPackageIdInSinkText(text, 3);
    if (held < 3 || held > INT_MAX) __builtin_trap();
    return 0;
}
