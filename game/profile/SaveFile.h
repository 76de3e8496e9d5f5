// The save file of a profile: the whole file built in memory (version 39, followed by a check
// trailer: "QXCK" and the CRC-32 of everything before it), and the reader that accepts a file only
// when its version is 28 to 39, its length is exactly what its version and array counts give
// (plus the trailer, whose CRC must match; files without one load as before). Older versions are
// brought up to date by the migration steps; the update check runs at every read
// (docs/profile-saves.md).
#pragma once

#include "profile/Profile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace profilesave {

constexpr int32_t kOldestVersion = 28;
constexpr int32_t kVersion = 39;
// Fixed blocks of the record as the file holds them.
constexpr std::size_t kBlockALength = 744; // record bytes 4..747 (version 39)
constexpr std::size_t kBlockCLength = 88;  // record bytes 948..1035
constexpr std::size_t kBlockBLength = 172; // record bytes 748..919
constexpr std::size_t kBlockDLength = 72;  // record bytes 1036..1107
// A save file is never larger than this; a longer file is refused unread.
constexpr std::size_t kMaxFileSize = 1u << 20;
// The check trailer after the last block: the magic, then the CRC-32 (zlib's) of every byte
// before the trailer, little-endian.
constexpr char kCheckMagic[4] = {'Q', 'X', 'C', 'K'};
constexpr std::size_t kCheckLength = 8;

// Length of block A in a file of the version; 0 for a version outside 28..39.
std::size_t BlockALength(int32_t version);

// The file of the record and its seven arrays (their lengths are the counts written), with its
// check trailer. Online account text 2 (the password) is written as zeros, and read as zeros
// from files of earlier builds that held it.
std::vector<uint8_t> BuildFile(const Profile& profile);
// The CRC-32 of the bytes.
uint32_t Checksum(const uint8_t* data, std::size_t size);

// What a read needs from the running game.
struct ReadContext {
    std::string currentVersion; // the application's version text
    std::string deviceId;       // the device's identifier
};

struct ReadResult {
    bool ok = false;
    int32_t storedVersion = 0;
    bool checked = false; // the file carried a trailer and its CRC matched
    std::string error;    // why the file was refused
};

// Reads a whole file into the profile: the record's saved bytes (migrated to version 39, the
// update check applied) and the seven arrays. A refused file leaves the profile unchanged.
ReadResult ReadFile(const uint8_t* data, std::size_t size, Profile& profile, const ReadContext& context);

// Runs the migration steps from the stored version up to 38 on the record (nothing for 39 or a
// version outside 28..38), then sets the version to 39.
void Migrate(ProfileRecord& record, int32_t storedVersion, const ReadContext& context);
// The update check: notice 1 and the last-run version stored when the current version compares
// greater than the last run one; notice 0 otherwise.
void CheckUpdate(ProfileRecord& record, const std::string& currentVersion);

} // namespace profilesave
