// The --external-display value: any text gives a choice or a reason, never a crash.
#include "platform/display/Display.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::display::ExternalDisplayOption option;
    std::string error;
    const bool ok = platform::display::parseExternalDisplayOption(
        std::string(reinterpret_cast<const char*>(data), size), option, error);
    if (ok && !error.empty()) __builtin_trap();
    if (!ok && error.empty()) __builtin_trap();
    if (ok && option.kind == "offscreen" &&
        (option.mode.width < 1 || option.mode.width > 8192 || option.mode.height < 1 || option.mode.height > 8192))
        __builtin_trap();
    return 0;
}
