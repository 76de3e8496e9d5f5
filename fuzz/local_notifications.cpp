// The notification record file and the user defaults file over arbitrary bytes: the readers never
// crash, and what the record reader accepts writes back to the same list.
#include "platform/notify/LocalNotifications.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<platform::notify::LocalNotification> list;
    if (platform::notify::DecodeNotifications(text, list)) {
        std::vector<platform::notify::LocalNotification> again;
        if (!platform::notify::DecodeNotifications(platform::notify::EncodeNotifications(list), again) || again != list)
            __builtin_trap();
    } else if (!list.empty()) {
        __builtin_trap();
    }
    for (const auto& [key, value] : platform::notify::ParseUserDefaults(text))
        if (key.empty() || key.find('\n') != std::string::npos || value.find('\n') != std::string::npos) __builtin_trap();
    return 0;
}
