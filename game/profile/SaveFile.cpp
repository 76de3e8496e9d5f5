/*
 * Turns a profile into one contiguous save image and back. BuildFile lays out the version, block
 * A, the seven arrays and then blocks C, B and D, and closes them with a CRC trailer; ReadFile
 * checks the lengths and counts of that same layout before it changes the profile. The block
 * offsets, the entry sizes and the order of the Append and Take calls together define the format,
 * so they must change as one. Migrate must run before CheckUpdate, because it may clear the
 * version text that CheckUpdate compares.
 */
#include "profile/SaveFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace profilesave {

namespace {

constexpr std::size_t kOffsetBlockB = offsetof(ProfileRecord, m_longestDrift);   // 748
constexpr std::size_t kOffsetBlockC = offsetof(ProfileRecord, m_racesFinished);  // 948
constexpr std::size_t kOffsetBlockD = offsetof(ProfileRecord, m_showroomLayout); // 1036
// The blocks after the arrays have the same length in every accepted version, 88 + 172 + 72 = 332
// bytes; only block A varies.
constexpr std::size_t kTailLength = kBlockCLength + kBlockBLength + kBlockDLength;
// Stops the build when a change to ProfileRecord moves a saved block, since the blocks are copied
// as raw bytes by offset.
static_assert(kOffsetBlockB == 748 && kOffsetBlockC == 948 && kOffsetBlockD == 1036);

// Entry sizes of the seven arrays in file order.
constexpr std::size_t kEntrySizes[7] = {sizeof(TrackSaveEntry), sizeof(CarSaveEntry), sizeof(EventSaveEntry),
                                        sizeof(CupSaveEntry),   sizeof(ItemSaveEntry), sizeof(ItemSaveEntry),
                                        sizeof(ItemSaveEntry)};

uint8_t* Bytes(ProfileRecord& record) { return reinterpret_cast<uint8_t*>(&record); }

int32_t ReadInt(const uint8_t* p) {
    // Each byte is widened to unsigned first, because 0x80 or more shifted by 24 as a signed int
    // would overflow. Bytes 27 00 00 00 (hex) give 39.
    uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                 static_cast<uint32_t>(p[3]) << 24;
    return static_cast<int32_t>(v);
}

// The result is terminated and zero-filled: a six-byte field keeps at most five bytes of text.
// Capacity must be at least 1, or capacity - 1 wraps round.
void CopyText(char* field, std::size_t capacity, const std::string& text) {
    std::memset(field, 0, capacity);
    std::memcpy(field, text.data(), std::min(text.size(), capacity - 1));
}

// Writes the entries' memory as it stands, so the layout of each Entry type is part of the file
// format.
template <typename Entry>
void Append(std::vector<uint8_t>& out, const std::vector<Entry>& array) {
    const auto* p = reinterpret_cast<const uint8_t*>(array.data());
    out.insert(out.end(), p, p + array.size() * sizeof(Entry));
}

// Reverses Append and leaves p at the next array. It checks no bounds itself: ReadFile must
// already have proved that count is not negative and that the bytes are there.
template <typename Entry>
void Take(std::vector<Entry>& array, const uint8_t*& p, int32_t count) {
    array.resize(static_cast<std::size_t>(count));
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!array.empty()) std::memcpy(array.data(), p, array.size() * sizeof(Entry));
    p += array.size() * sizeof(Entry);
}

} // namespace

std::size_t BlockALength(int32_t version) {
    // Indexed by version - 28: version 28 gives 356, version 33 gives 380 and version 39 gives
    // 744. Raising kVersion needs a new entry here, or the index runs past the table.
    static constexpr std::size_t kLengths[] = {356, 360, 364, 368, 372, 380, 508, 512, 516, 644, 648, 744};
    if (version < kOldestVersion || version > kVersion) return 0;
    return kLengths[version - kOldestVersion];
}

std::vector<uint8_t> BuildFile(const Profile& profile) {
    // Works on a copy, so the counts can be set and the password blanked without touching the
    // profile.
    ProfileRecord record = profile.Record();
    record.m_version = kVersion;
    record.m_trackCount = static_cast<int32_t>(profile.m_trackArray.size());
    record.m_carCount = static_cast<int32_t>(profile.m_carArray.size());
    record.m_eventCount = static_cast<int32_t>(profile.m_eventArray.size());
    record.m_cupCount = static_cast<int32_t>(profile.m_cupArray.size());
    record.m_sponsorCount = static_cast<int32_t>(profile.m_sponsorArray.size());
    record.m_tuningKitCount = static_cast<int32_t>(profile.m_tuningKitArray.size());
    record.m_decalCount = static_cast<int32_t>(profile.m_decalArray.size());
    // The online password is never part of a save (it lives in the secret store).
    std::memset(record.m_accountText2, 0, sizeof record.m_accountText2);

    std::vector<uint8_t> out;
    out.reserve(4 + kBlockALength + kTailLength + 64 * 36);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    out.insert(out.end(), bytes, bytes + 4 + kBlockALength);
    Append(out, profile.m_trackArray);
    Append(out, profile.m_carArray);
    Append(out, profile.m_eventArray);
    Append(out, profile.m_cupArray);
    Append(out, profile.m_sponsorArray);
    Append(out, profile.m_tuningKitArray);
    Append(out, profile.m_decalArray);
    // C goes before B although B comes first in the record; ReadFile copies them back in this
    // order.
    out.insert(out.end(), bytes + kOffsetBlockC, bytes + kOffsetBlockC + kBlockCLength);
    out.insert(out.end(), bytes + kOffsetBlockB, bytes + kOffsetBlockB + kBlockBLength);
    out.insert(out.end(), bytes + kOffsetBlockD, bytes + kOffsetBlockD + kBlockDLength);
    // Taken before the trailer is added, so it covers the version through block D and nothing of
    // the trailer.
    const uint32_t crc = Checksum(out.data(), out.size());
    out.insert(out.end(), kCheckMagic, kCheckMagic + sizeof kCheckMagic);
    // Lowest byte first, as ReadInt expects: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return out;
}

uint32_t Checksum(const uint8_t* data, std::size_t size) {
    // This call yields zlib's starting value, which is also the result for empty input.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB at a time; saves are far smaller.
    if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
    return static_cast<uint32_t>(crc);
}

void Migrate(ProfileRecord& record, int32_t storedVersion, const ReadContext& context) {
    if (storedVersion >= kOldestVersion && storedVersion < kVersion) {
        // Steps run in sequence, so a version 36 file gets steps 36, 37 and 38. ReadFile copies a
        // shorter block A over the running record, and fields beyond it would keep the running
        // profile's values if no step set them.
        for (int32_t step = storedVersion; step < kVersion; ++step) {
            switch (step) {
            case 28: record.m_miniMapOption = 1; break;
            case 29: record.m_extraStars = 0; break;
            case 30: record.m_updateNoticePending = 1; break;
            case 31: CopyText(record.m_announcedVersion, sizeof record.m_announcedVersion, context.currentVersion); break;
            // With the last-run text empty, CheckUpdate finds any non-empty current version
            // greater, so reading a file of version 32 or older raises the notice.
            case 32: std::memset(record.m_lastRunVersion, 0, sizeof record.m_lastRunVersion); break;
            case 33: CopyText(record.m_deviceId, sizeof record.m_deviceId, context.deviceId); break;
            case 34: record.m_rateCounter = 0; break;
            case 35: record.m_reserved516 = 99; break;
            case 36: CopyText(record.m_pendingItemId, sizeof record.m_pendingItemId, "0"); break;
            case 37: record.m_secondCameraType = 2; break;
            case 38:
                std::memset(Bytes(record) + offsetof(ProfileRecord, m_timeSpent), 0,
                            kOffsetBlockB - offsetof(ProfileRecord, m_timeSpent));
                break;
            default: break;
            }
        }
    }
    record.m_version = kVersion;
}

void CheckUpdate(ProfileRecord& record, const std::string& currentVersion) {
    // The stored text may fill its six bytes without a terminator.
    const std::string lastRun(record.m_lastRunVersion, strnlen(record.m_lastRunVersion, sizeof record.m_lastRunVersion));
    // With last run "1.2" and current "1.3" the notice is set and "1.3" stored; once that is
    // saved, the next read under "1.3" clears the notice. Either branch replaces the value set by
    // migration step 30.
    if (std::strcmp(currentVersion.c_str(), lastRun.c_str()) > 0) {
        record.m_updateNoticePending = 1;
        CopyText(record.m_lastRunVersion, sizeof record.m_lastRunVersion, currentVersion);
    } else {
        record.m_updateNoticePending = 0;
    }
}

ReadResult ReadFile(const uint8_t* data, std::size_t size, Profile& profile, const ReadContext& context) {
    ReadResult result;
    if (!data || size < 4) {
        result.error = size == 0 ? "the file is empty" : "the file is too short for its version";
        return result;
    }
    const int32_t version = ReadInt(data);
    result.storedVersion = version;
    const std::size_t blockA = BlockALength(version);
    if (blockA == 0) {
        result.error = "unknown save version " + std::to_string(version);
        return result;
    }
    if (size > kMaxFileSize) {
        result.error = "the file is larger than any save";
        return result;
    }
    // Proves that the version, block A and the tail are present, so the counts can be read. The
    // smallest length that passes is 4 + 356 + 332 = 692 bytes, version 28 with empty arrays.
    if (size < 4 + blockA + kTailLength) {
        result.error = "the file is shorter than a save of version " + std::to_string(version);
        return result;
    }
    // The counts lie at record offsets 4..31, inside every version's block A.
    int32_t counts[7];
    uint64_t expected = 4 + blockA + kTailLength;
    for (int i = 0; i < 7; ++i) {
        counts[i] = ReadInt(data + 4 + 4 * i);
        // A negative count must be refused before the cast, which would make it huge. The product
        // is taken in 64 bits so that it cannot wrap, and the limit per array keeps the sum in
        // expected small.
        if (counts[i] < 0 || static_cast<uint64_t>(counts[i]) * kEntrySizes[i] > size) {
            result.error = "array count " + std::to_string(counts[i]) + " does not fit the file";
            return result;
        }
        expected += static_cast<uint64_t>(counts[i]) * kEntrySizes[i];
    }
    // A file of this build ends in its check trailer; an older one has none and loads as before.
    // A file that ends in the trailer's magic is taken as checked whatever its counts say, so that
    // a damaged count cannot pass the trailer off as array entries.
    const bool trailed = size >= kCheckLength && std::memcmp(data + size - kCheckLength, kCheckMagic, sizeof kCheckMagic) == 0;
    if (trailed) {
        if (expected + kCheckLength != size) {
            result.error = "the file holds " + std::to_string(size - kCheckLength) + " bytes before its check where its counts give " +
                           std::to_string(expected);
            return result;
        }
        // The length match above puts the four CRC bytes exactly after the magic, at expected + 4.
        const uint32_t stored = static_cast<uint32_t>(ReadInt(data + expected + sizeof kCheckMagic));
        const uint32_t actual = Checksum(data, static_cast<std::size_t>(expected));
        if (stored != actual) {
            result.error = "the checksum does not match the contents (damaged)";
            return result;
        }
        result.checked = true;
    } else if (expected != size) {
        result.error = "the file holds " + std::to_string(size) + " bytes where its counts give " + std::to_string(expected);
        return result;
    }

    // Sound: read over a copy, then take it whole.
    ProfileRecord record = profile.Record();
    // Overwrites the version and as much of block A as the file holds, for version 28 record bytes
    // 0..359.
    std::memcpy(Bytes(record), data, 4 + blockA);
    Migrate(record, version, context);
    CheckUpdate(record, context.currentVersion);
    // Texts the game reads as terminated strings stay terminated.
    record.m_playerName[sizeof record.m_playerName - 1] = 0;
    record.m_deviceId[sizeof record.m_deviceId - 1] = 0;
    record.m_pendingItemId[sizeof record.m_pendingItemId - 1] = 0;
    // A password an earlier build saved in the clear is not taken back.
    std::memset(record.m_accountText2, 0, sizeof record.m_accountText2);

    // No path below refuses the file, and the arrays are filled in place, so any new check belongs
    // above this point.
    const uint8_t* p = data + 4 + blockA;
    Take(profile.m_trackArray, p, counts[0]);
    Take(profile.m_carArray, p, counts[1]);
    Take(profile.m_eventArray, p, counts[2]);
    Take(profile.m_cupArray, p, counts[3]);
    Take(profile.m_sponsorArray, p, counts[4]);
    Take(profile.m_tuningKitArray, p, counts[5]);
    Take(profile.m_decalArray, p, counts[6]);
    // The tail is copied after Migrate, so a migration step that set a field in blocks B, C or D
    // would be overwritten here.
    std::memcpy(Bytes(record) + kOffsetBlockC, p, kBlockCLength);
    p += kBlockCLength;
    std::memcpy(Bytes(record) + kOffsetBlockB, p, kBlockBLength);
    p += kBlockBLength;
    std::memcpy(Bytes(record) + kOffsetBlockD, p, kBlockDLength);
    // The array slots and the defaults flag are the running record's own.
    std::memcpy(record.m_arraySlots, profile.m_arraySlots, sizeof record.m_arraySlots);
    record.m_defaultsApplied = profile.m_defaultsApplied;
    // The counts in this record came from the file and equal the lengths the arrays were just
    // given.
    profile.Record() = record;
    result.ok = true;
    return result;
}

} // namespace profilesave
