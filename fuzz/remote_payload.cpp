// The pushed notification payload reader over arbitrary bytes: it never crashes, refuses
// what is too large, and what it accepts holds well-formed texts only.
#include "platform/notify/RemotePayload.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
// Parses the input once as a notification payload and traps when the success flag, the error text
// and the fields contradict each other. wellFormed walks a string by UTF-8 lead bytes, and the
// entry point applies it to eight text fields, for refused payloads too.
bool wellFormed(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte sets the length: 0xE2 masked with 0xF0 is 0xE0, so 3 bytes. A stray
        // continuation byte such as 0x80 gives 0 and fails.
        const int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (int k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Up to 16 bytes over the limit are let through, so the refusal of oversized payloads is
    // exercised too.
    if (size > platform::notify::kMaxRemotePayloadBytes + 16) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::notify::RemotePayload p;
    std::string error;
    const bool ok = platform::notify::ReadRemotePayload(text, p, error);
    if (!ok && error.empty()) __builtin_trap();
    if (ok && size > platform::notify::kMaxRemotePayloadBytes) __builtin_trap();
    if (!ok && (!p.type.empty() || !p.username.empty() || p.fromQZN != 0)) __builtin_trap();
    for (const std::string* s : {&p.type, &p.username, &p.igpcode, &p.body, &p.actionKey, &p.buttonIgnore, &p.buttonPlay,
                                 &p.buttonOk})
        if (!wellFormed(*s)) __builtin_trap();
    if (!p.hasType && !p.type.empty()) __builtin_trap();
    return 0;
}
