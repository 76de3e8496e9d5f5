// The portal login file's reader over arbitrary bytes: it never reads past the bytes, accepts only
// the header, and what it reads encodes back to the same fields.
#include "KVLiveManager/PortalProfile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    portal::ProfileFields fields;
    const bool ok = portal::DecodeProfile(data, size, fields);
    if (ok != (size >= portal::kProfileHeaderSize + 1 &&
               std::memcmp(data, portal::kProfileHeader, portal::kProfileHeaderSize) == 0))
        __builtin_trap();
    if (!ok) return 0;
    if (fields.user.size() > portal::kProfileFieldSize || fields.password.size() > portal::kProfileFieldSize) __builtin_trap();
    if (!fields.remember && !fields.password.empty()) __builtin_trap();
    const std::string again = portal::EncodeProfile(fields.remember, fields.user, fields.password);
    portal::ProfileFields back;
    const auto* bytes = reinterpret_cast<const unsigned char*>(again.data());
    if (!portal::DecodeProfile(bytes, again.size(), back)) __builtin_trap();
    if (back.user != fields.user || back.password != fields.password || back.remember != fields.remember) __builtin_trap();
    return 0;
}
