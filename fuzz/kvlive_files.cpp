// The portal manager's readers over arbitrary bytes, each given the same input: the login file
// (profile.sav), the trophy file (trophy.sav: flags only for a valid header and its own account,
// a new flag never touching another), the trophy list reply and the user file name rule.
#include "KVLiveManager/KVLiveStateFiles.h"
#include "KVLiveManager/PortalProfile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// A refused file ends the check here; the rules below bind only what DecodeProfile accepts.
void Profile(const uint8_t* data, size_t size) {
    portal::ProfileFields fields;
    if (!portal::DecodeProfile(data, size, fields)) return;
    // A header with nothing after it must be refused, so even equality traps.
    if (size <= portal::kProfileHeaderSize) __builtin_trap();
    if (fields.user.size() > portal::kProfileFieldSize || fields.password.size() > portal::kProfileFieldSize)
        __builtin_trap();
    if (fields.user.find('\0') != std::string::npos || fields.password.find('\0') != std::string::npos) __builtin_trap();
    // A password may come back only together with the remember flag.
    if (!fields.remember && !fields.password.empty()) __builtin_trap();
}

void Trophies(const uint8_t* data, size_t size) {
    const kvlive::TrophyBytes bytes = kvlive::TrophyBytesOf(data, size);
    const bool valid = kvlive::TrophyHeaderValid(bytes);
    const int32_t account = kvlive::TrophyAccount(bytes);
    auto flags = kvlive::TrophyFlagsFor(bytes, account);
    // The account asked for is the one read from these bytes, so the header alone decides whether
    // flags come back.
    if (flags.has_value() != valid) __builtin_trap();
    if (flags && (flags->size() != size_t(kvlive::kTrophyCount) ||
                  std::memcmp(flags->data(), bytes.data() + kvlive::kTrophyFlagsOffset, flags->size()) != 0))
        __builtin_trap();
    // Flipping the lowest bit gives a different account for any value, without overflow: 6 becomes
    // 7, 7 becomes 6.
    if (kvlive::TrophyFlagsFor(bytes, account ^ 1)) __builtin_trap();

    // The index from the input's last bytes, any int32 (negative and too large included).
    int32_t index = 0;
    // Copied because the address may be unaligned; inputs under 4 bytes keep index 0.
    if (size >= 4) std::memcpy(&index, data + size - 4, 4);
    kvlive::TrophyBytes marked = bytes;
    bool cleared = false;
    const bool ok = kvlive::MarkTrophy(marked, index, &cleared);
    if (ok != (index >= 0 && index < kvlive::kTrophyCount)) __builtin_trap();
    if (!ok) {
        // A refused index must leave every byte as it was, even when the header is invalid.
        if (marked != bytes) __builtin_trap();
        return;
    }
    // Marking always leaves a valid header. An invalid one is started afresh, so cleared must be
    // the opposite of valid.
    if (!kvlive::TrophyHeaderValid(marked) || cleared == valid) __builtin_trap();
    if (marked[kvlive::kTrophyFlagsOffset + size_t(index)] != 1) __builtin_trap();
    // A fresh file belongs to no account until SetTrophyAccount binds it, as done at the end.
    if (kvlive::TrophyAccount(marked) != (valid ? account : kvlive::kNoTrophyAccount)) __builtin_trap();
    // The other flags keep their old values, or are 0 after a fresh start.
    for (size_t i = kvlive::kTrophyFlagsOffset; i < marked.size(); ++i)
        if (i != kvlive::kTrophyFlagsOffset + size_t(index) && marked[i] != (valid ? bytes[i] : 0)) __builtin_trap();
    kvlive::TrophyBytes bound = marked;
    kvlive::SetTrophyAccount(bound, account);
    if (!kvlive::TrophyFlagsFor(bound, account)) __builtin_trap();
}

void List(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const int32_t length = static_cast<int32_t>(size);
    auto list = kvlive::ParseTrophyList(text, length);
    const size_t count = kvlive::CountTrophyListRecords(text, length);
    // The list stops at kTrophyCount while the counter goes on, so the size must be the smaller of
    // the two.
    if (list.size() != (count < size_t(kvlive::kTrophyCount) ? count : size_t(kvlive::kTrophyCount))) __builtin_trap();
    for (const kvlive::TrophyListRecord& r : list)
        if (r.text1.size() > kvlive::kTrophyListTextLimit || r.text2.size() > kvlive::kTrophyListTextLimit ||
            r.text3.size() > kvlive::kTrophyListTextLimit)
            __builtin_trap();
}

void Name(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::string lower = kvlive::LowerUserFileName(name);
    // Holds for refused names too, hence before the early return.
    if (lower.size() != name.size()) __builtin_trap();
    if (!kvlive::PlainUserFileName(name)) return;
    // The prefix is tested on the lowered name, so "PROFILE.SAV.bak" must be refused as well as
    // "profile.sav".
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
        name.find('\0') != std::string::npos || lower.rfind("profile.sav", 0) == 0)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // At most 1048576 bytes go on, which keeps the int32_t cast in List in range.
    if (size > (1u << 20)) return 0;
    Profile(data, size);
    Trophies(data, size);
    List(data, size);
    Name(data, size);
    return 0;
}
