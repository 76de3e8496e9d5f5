// The save file's bytes: files of every version 28 to 39 written by the fixture writer load into
// the record the migration steps expect; the game's file of a loaded record equals the fixture's
// byte for byte; damaged and foreign files are refused and leave the record untouched.
#include "ProfileSaveWriter.h"

#include "profile/SaveFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace save_file_test {

namespace {

using namespace savefixture;

// The application version and the device identifier of the running install. A file too old to hold
// a device identifier gets "dev-now" from here, as the rows for versions 28 to 33 show.
const profilesave::ReadContext kContext{"1.0.0", "dev-now"};

// Stops at the field's size even when no terminator is found, so a completely filled text does not
// run on into the next field. The size passed must be the field's width in the record, such as 6
// for the bytes 369 to 374.
std::string textAt(const Profile& p, std::size_t offset, std::size_t size) {
    const char* s = reinterpret_cast<const char*>(&p.Record()) + offset;
    return std::string(s, strnlen(s, size));
}

TEST(SaveFileTest, EveryVersionLoadsIntoTheRecordItsMigrationGives) {
    // The fields each version's file holds, and what its migration steps make of the rest.
    const struct {
        int32_t version;
        uint8_t miniMap;
        int32_t extraStars;
        const char* announced;
        const char* device;
        int32_t rate;
        int32_t reserved516;
        const char* pending;
        int32_t secondCamera;
        int32_t playTime;
        const char* account;
    } cases[] = {
        {28, 1, 0, "1.0.0", "dev-now", 0, 99, "0", 2, 0, ""},
        {29, 0, 0, "1.0.0", "dev-now", 0, 99, "0", 2, 0, ""},
        {30, 0, 17, "1.0.0", "dev-now", 0, 99, "0", 2, 0, ""},
        {31, 0, 17, "1.0.0", "dev-now", 0, 99, "0", 2, 0, ""},
        {32, 0, 17, "0.9", "dev-now", 0, 99, "0", 2, 0, ""},
        {33, 0, 17, "0.9", "dev-now", 0, 99, "0", 2, 0, ""},
        {34, 0, 17, "0.9", "dev-old", 0, 99, "0", 2, 0, ""},
        {35, 0, 17, "0.9", "dev-old", 4, 99, "0", 2, 0, ""},
        {36, 0, 17, "0.9", "dev-old", 4, 5, "0", 2, 0, ""},
        {37, 0, 17, "0.9", "dev-old", 4, 5, "item7", 2, 0, ""},
        {38, 0, 17, "0.9", "dev-old", 4, 5, "item7", 3, 0, ""},
        {39, 0, 17, "0.9", "dev-old", 4, 5, "item7", 3, 321, "acc"},
    };
    const Arrays arrays = sampleArrays();
    for (const auto& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        const std::vector<uint8_t> file = writeFile(c.version, sampleFields("0.9"), arrays);
        // A new profile for every version, so a value left by the previous file cannot hide a
        // migration step that fails to set its field.
        Profile p;
        const profilesave::ReadResult r = profilesave::ReadFile(file.data(), file.size(), p, kContext);
        ASSERT_TRUE(r.ok) << r.error;
        // The result keeps the version found in the file, while the record itself always ends at
        // 39 once the steps have run.
        EXPECT_EQ(r.storedVersion, c.version);
        EXPECT_EQ(p.m_version, 39);
        EXPECT_EQ(p.m_miniMapOption, c.miniMap);
        EXPECT_EQ(p.m_extraStars, c.extraStars);
        EXPECT_EQ(textAt(p, 369, 6), c.announced);
        EXPECT_EQ(textAt(p, 381, 131), c.device);
        EXPECT_EQ(p.m_rateCounter, c.rate);
        EXPECT_EQ(p.m_reserved516, c.reserved516);
        EXPECT_EQ(textAt(p, 520, 128), c.pending);
        EXPECT_EQ(p.m_secondCameraType, c.secondCamera);
        EXPECT_EQ(p.m_timeSpent, c.playTime);
        EXPECT_EQ(textAt(p, 656, 32), c.account);
        // The last run was 0.9 (or emptied by step 32): an update to 1.0.0 is announced.
        EXPECT_EQ(p.m_updateNoticePending, 1);
        EXPECT_EQ(textAt(p, 375, 6), "1.0.0");
        // What every version holds, before and after the arrays.
        EXPECT_STREQ(p.GetPlayerName(), "Racer");
        EXPECT_EQ(p.m_language, 5);
        EXPECT_EQ(p.m_controlType, 3);
        EXPECT_EQ(p.m_masterVolume, 40.f);
        EXPECT_EQ(p.m_longestDrift, 12.5f);
        EXPECT_EQ(p.m_trophies, 5u);
        EXPECT_EQ(p.m_trackRecords[0].m_bestTime, 60000u);
        EXPECT_EQ(p.m_racesFinished, 7);
        EXPECT_EQ(p.m_money, 12345);
        EXPECT_EQ(p.m_showroomLayout[0], 3);
        // The size is asserted before the element is read; indexing an empty vector would be
        // undefined.
        ASSERT_EQ(p.m_carArray.size(), 1u);
        EXPECT_EQ(p.m_carArray[0].m_carId, 7);
        EXPECT_EQ(p.m_carArray[0].m_colourAndKits, 0x0201000Au);
        EXPECT_EQ(p.m_carArray[0].m_kitValues6to9[3], 1);
        ASSERT_EQ(p.m_eventArray.size(), 3u);
        EXPECT_EQ(p.m_eventArray[0].m_stars, 3);
        EXPECT_EQ(p.m_tuningKitArray.size(), 2u);
        EXPECT_EQ(p.m_decalArray[0].m_state, 2);
    }
}

// Versions are compared by order, not just for difference. Going from 1.2.0 back to 1.1.9 raises
// no notice and leaves 1.2.0 stored, so a later return to 1.2.0 is not announced either.
TEST(SaveFileTest, UpdateNoticeFollowsTheApplicationVersion) {
    const struct {
        const char* lastRun;
        const char* current;
        uint8_t notice;
        const char* storedAfter;
    } cases[] = {
        {"1.0.0", "1.0.0", 0, "1.0.0"},
        {"1.0.0", "1.0.1", 1, "1.0.1"},
        {"1.2.0", "1.1.9", 0, "1.2.0"}, // an older application does not announce an update
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lastRun) + " -> " + c.current);
        const std::vector<uint8_t> file = writeFile(39, sampleFields(c.lastRun), sampleArrays());
        Profile p;
        ASSERT_TRUE(profilesave::ReadFile(file.data(), file.size(), p, {c.current, "d"}).ok);
        EXPECT_EQ(p.m_updateNoticePending, c.notice);
        EXPECT_EQ(textAt(p, 375, 6), c.storedAfter);
    }
}

TEST(SaveFileTest, FileOfALoadedRecordEqualsTheFixtureByteForByte) {
    // The last run version equals the one in kContext. With "0.9" the load would raise the update
    // notice and rewrite the stored version, and the file built from the record could no longer
    // match.
    const std::vector<uint8_t> file = writeFile(39, sampleFields("1.0.0"), sampleArrays());
    Profile p;
    const profilesave::ReadResult read = profilesave::ReadFile(file.data(), file.size(), p, kContext);
    ASSERT_TRUE(read.ok);
    EXPECT_FALSE(read.checked) << "a file without a check trailer loads as before";
    // The game's file is the fixture's bytes and the check trailer after them.
    std::vector<uint8_t> trailed = file;
    // The checksum covers everything before the trailer, the version word included. The trailer
    // adds eight bytes, four letters and then the checksum with its low byte first, so 0x11223344
    // is written as 44 33 22 11.
    const uint32_t crc = profilesave::Checksum(file.data(), file.size());
    trailed.insert(trailed.end(), {'Q', 'X', 'C', 'K', uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)});
    EXPECT_EQ(profilesave::BuildFile(p), trailed);
    EXPECT_TRUE(profilesave::ReadFile(trailed.data(), trailed.size(), p, kContext).checked);
    // And once more through a second record.
    Profile q;
    // A second trip from file to record and back must give the same bytes, so saving and loading
    // repeatedly does not make the file drift.
    const std::vector<uint8_t> again = profilesave::BuildFile(p);
    ASSERT_TRUE(profilesave::ReadFile(again.data(), again.size(), q, kContext).ok);
    EXPECT_EQ(profilesave::BuildFile(q), trailed);
}

// Every single flipped bit of a file with its check trailer is refused, wherever it falls.
TEST(SaveFileTest, AnyFlippedBitOfACheckedFileIsRefused) {
    Profile source;
    // Data and size come from two separate calls that build equal files. Both temporaries live
    // until the whole expression ends, so the pointer stays valid during the read.
    ASSERT_TRUE(profilesave::ReadFile(writeFile(39, sampleFields("1.0.0"), sampleArrays()).data(),
                                      writeFile(39, sampleFields("1.0.0"), sampleArrays()).size(), source, kContext)
                    .ok);
    const std::vector<uint8_t> good = profilesave::BuildFile(source);
    for (std::size_t offset = 0; offset < good.size(); ++offset) {
        // Two bits are tried in each byte and the pair moves with the offset: byte 6 gets bits 6
        // and 1, byte 7 gets bits 7 and 2. Over eight bytes every bit position has its turn,
        // without eight loads per byte.
        for (int bit : {int(offset % 8), int((offset + 3) % 8)}) {
            std::vector<uint8_t> bad = good;
            bad[offset] ^= uint8_t(1u << bit);
            Profile p;
            const profilesave::ReadResult r = profilesave::ReadFile(bad.data(), bad.size(), p, kContext);
            EXPECT_FALSE(r.ok) << "offset " << offset << " bit " << bit;
            // Ends at the first accepted flip; a check that stopped working would otherwise report
            // a failure for nearly every byte.
            if (r.ok) return;
        }
    }
}

TEST(SaveFileTest, DamagedAndForeignFilesAreRefusedAndChangeNothing) {
    const std::vector<uint8_t> good = writeFile(39, sampleFields("1.0.0"), sampleArrays());
    // Returns a changed copy and leaves the good file as it is. The version and the counts lie at
    // the front of the file at their record offsets, so 8 reaches the car count and 28 the decal
    // count.
    auto withInt = [&](std::size_t offset, int32_t v) {
        std::vector<uint8_t> f = good;
        std::memcpy(f.data() + offset, &v, 4);
        return f;
    };
    // A wrong count need not be absurd to be refused. One track too many makes the reader run
    // short of bytes, and one decal too few leaves bytes over at the end, so the sizes have to add
    // up exactly. An older version number on the same bytes fails because its block A has a
    // different length.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"three bytes", {39, 0, 0}},
        {"trailing byte", good},
        {"version 27", withInt(0, 27)},
        {"version 40", withInt(0, 40)},
        {"version -1", withInt(0, -1)},
        {"byte-swapped 39", withInt(0, 0x27000000)},
        {"negative car count", withInt(8, -1)},
        {"event count past the size", withInt(12, 0x7FFFFFFF)},
        {"one track more than the file holds", withInt(4, 3)},
        {"one decal less than the file holds", withInt(28, 0)},
        {"older version with the newer block A", withInt(0, 38)},
    };
    // Index 2 is the "trailing byte" entry, which holds an unchanged good file until now. A case
    // inserted before it would shift the index and leave that entry valid.
    cases[2].second.push_back(0);
    // Cut inside every part: the version, block A, each array, blocks C, B and D.
    for (std::size_t n = 1; n < good.size(); n += (n < 8 ? 1 : 37))
        cases.push_back({"cut at " + std::to_string(n), std::vector<uint8_t>(good.begin(), good.begin() + n)});
    cases.push_back({"cut before the last byte", std::vector<uint8_t>(good.begin(), good.end() - 1)});

    // Name, money and array size differ from those of a new profile, so a refusal that cleared the
    // profile would be noticed as well as one that filled it.
    Profile reference;
    reference.SetPlayerName("Keep");
    reference.m_money = 99;
    reference.m_carArray.resize(4);
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Profile p = reference;
        const profilesave::ReadResult r = profilesave::ReadFile(bytes.data(), bytes.size(), p, kContext);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        // A file cut before its last byte is sound almost to the end, so a reader that wrote into
        // the profile as it went along would fail here. The profile may change only after the
        // whole file has been accepted.
        EXPECT_EQ(std::memcmp(&p.Record(), &reference.Record(), sizeof(ProfileRecord)), 0);
        EXPECT_EQ(p.m_carArray.size(), 4u);
    }
}

} // namespace

} // namespace save_file_test
