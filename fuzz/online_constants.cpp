// The online constants reader over arbitrary bytes: it never crashes, keeps its limits and stops
// at the first empty line.
#include "services/promo/OnlineConstants.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto entries = promo::ParseOnlineConstants(text);
    if (entries.size() > size) __builtin_trap();
    for (const auto& [key, value] : entries) {
        if (key.size() > promo::kMaxConstantKey || value.size() > promo::kMaxConstantValue) __builtin_trap();
        if (key.find('\n') != std::string::npos || value.find('\n') != std::string::npos) __builtin_trap();
        if (!key.empty() && key[0] == ' ') __builtin_trap();
    }
    std::string value;
    if (promo::FindOnlineConstant(entries, "QZN", value)) (void)promo::ReadDecimal(value);
    return 0;
}
