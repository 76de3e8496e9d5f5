// A save file over arbitrary bytes: the reader refuses it and leaves the record as it was, or reads
// it whole; a read file is written back to exactly the bytes of its counts and reads again.
#include "profile/SaveFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const profilesave::ReadContext context{"1.0.0", "fuzz"};
    Profile profile;
    profile.SetPlayerName("before");
    const ProfileRecord before = profile.Record();
    const profilesave::ReadResult result = profilesave::ReadFile(data, size, profile, context);
    if (!result.ok) {
        if (std::memcmp(&before, &profile.Record(), sizeof before) != 0 || result.error.empty()) __builtin_trap();
        return 0;
    }
    if (profile.m_version != 39 || std::strlen(profile.GetPlayerName()) > 15) __builtin_trap();
    // Once read, the update notice is settled: the next round trip is byte-equal.
    Profile again, third;
    const std::vector<uint8_t> file = profilesave::BuildFile(profile);
    if (!profilesave::ReadFile(file.data(), file.size(), again, context).ok) __builtin_trap();
    const std::vector<uint8_t> second = profilesave::BuildFile(again);
    if (second.size() != file.size()) __builtin_trap();
    if (!profilesave::ReadFile(second.data(), second.size(), third, context).ok) __builtin_trap();
    if (profilesave::BuildFile(third) != second) __builtin_trap();
    return 0;
}
