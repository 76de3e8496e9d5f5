// The player profile record: its bytes at the offsets the save files use, the accessors' limits,
// the track records, and the defaults with and without the reset (what a reset keeps, what it
// clears, the tracking event it sends, the arrays sized from the managers).
#include "game/profile/CareerTestSupport.h"

#include "profile/GameTracking.h"
#include "profile/Profile.h"

#include "core/ItemManagers.h"
#include "platform/device/Documents.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace profile_test {

namespace {

// Builds the word from four single bytes, low byte first, so the check works at unaligned offsets
// and does not depend on the machine's byte order: bytes 04 03 02 01 give 0x01020304. There is no
// bounds check, so offset + 3 must lie inside the record.
uint32_t wordAt(const Profile& p, std::size_t offset) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&p.Record());
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// Copies the bits instead of converting the value, so float fields can share one table with
// integer fields: 1.f becomes 0x3F800000, not 1.
uint32_t floatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

class ProfileTest : public ::testing::Test {
protected:
    // The path is set before the profile is built, so the temporary directory is already in force
    // when the constructor runs.
    void SetUp() override {
        platform::device::setDocumentsPath(Documents.path().string());
        profile = std::make_unique<Profile>();
    }
    // The managers are singletons and would outlive the test. Left alive, they would size the
    // arrays of whichever test runs next, and the reset test counts on having no event manager.
    // GoogleTest calls this before the fixture's members are destroyed, so Documents still exists
    // while the path is cleared.
    void TearDown() override {
        DestroySingletons<SponsorMng, TuningManager, DecalsManager, CareerManager, EventManager>();
        platform::device::setDocumentsPath("");
    }

    qxtest::TempDir Documents;
    std::unique_ptr<Profile> profile;
};

// Writes a recognisable value through each member or setter, then reads the raw bytes back at
// fixed numbers. Moving, resizing or inserting a field shifts what follows it and shows up here as
// a list of wrong offsets.
TEST_F(ProfileTest, FieldsLieAtTheirRecordOffsets) {
    Profile& p = *profile;
    // The version is in place as soon as the profile is constructed, while the defaults are still
    // marked as not applied.
    EXPECT_EQ(wordAt(p, 0), 39u);
    EXPECT_EQ(p.m_defaultsApplied, 0);
    int32_t* counts[] = {&p.m_trackCount, &p.m_carCount, &p.m_eventCount, &p.m_cupCount, &p.m_sponsorCount,
                         &p.m_tuningKitCount, &p.m_decalCount};
    // The seven counts follow the version without gaps, so entry i belongs at offset 4 + 4 * i.
    // The sponsor count is entry 4: it gets 104 and is looked for at offset 20.
    for (int i = 0; i < 7; ++i) *counts[i] = 100 + i;
    p.m_masterVolume = 1.f;
    p.m_musicVolume = 2.f;
    p.m_coDriverVolume = 3.f;
    p.m_effectsVolume = 4.f;
    // Several fields from here on hold their own offset as value, so a mismatch in the output also
    // tells which field turned up in the wrong place.
    p.m_reserved516 = 516;
    p.m_reserved736[0] = 736;
    p.m_reservedFloats[0] = 296.f;
    p.m_longestJump = 2.5f;
    p.m_mostActionMoney = 756;
    p.m_mostTakedowns = 760;
    p.m_racesFirst = 952;
    p.m_racesSecond = 956;
    p.m_racesThird = 960;
    p.m_careerTakedowns = 968;
    p.m_trackRecords[0].m_trackId = 776;
    p.m_selectedCarId = 0x01020304;
    p.m_lastUnlockedEventId = 0x0A0B0C0D;
    p.SetPlayerName("Ann");
    // 255 is the highest voice id the setter takes. Ids start at 90 and the flags at offset 56, so
    // it lands on byte 56 + 255 - 90 = 221, directly before the race type flags at 222.
    p.SetVoicePlayed(255);
    p.SetRaceTypeTutorialSeen(9);
    p.SetControlTutorialSeen(3);
    p.m_completionMessageShown = 1;
    p.SetLanguage(7);
    p.SetUnitsKmh(1);
    p.SetCameraType(2);
    p.SetControlType(3);
    p.m_hudButtonPositions[9] = 12.5f;
    p.SetControlSensitivity(33.f);
    p.m_engineVolume = 44.f;
    p.m_miniMapOption = 1;
    p.m_extraStars = 0x11223344;
    p.m_updateNoticePending = 1;
    // Five characters and the terminator fill the six bytes from 369 to 374 exactly; the next text
    // begins at 375. A longer literal here would run into it.
    std::strcpy(p.m_announcedVersion, "1.2.3");
    std::strcpy(p.m_lastRunVersion, "4.5.6");
    std::strcpy(p.m_deviceId, "abc");
    p.m_rateCounter = 5;
    std::strcpy(p.m_pendingItemId, "item");
    p.SetSecondCameraType(6);
    p.SetTimeSpent(3600);
    std::strcpy(p.m_accountText1, "one");
    std::strcpy(p.m_accountText2, "two");
    std::strcpy(p.m_accountText3, "three");
    p.m_longestDrift = 1.5f;
    p.m_mostWrecks = 9;
    p.m_trophies = 0x80000001u;
    p.m_winRun = 4;
    // Entries are 12 bytes long and start at 776, so entry 11 begins at 776 + 11 * 12 = 908, with
    // its time at 912 and its flag at 916.
    p.m_trackRecords[11].m_trackId = 12;
    p.m_trackRecords[11].m_bestTime = 61000;
    p.m_trackRecords[11].m_flag = 1;
    p.m_racesFinished = 21;
    p.m_money = 123456;
    p.m_careerWrecks = 8;
    // Each track has a row of five flags, so this is byte 976 + 11 * 5 + 4 = 1035. The showroom
    // layout starts right after it at 1036, which puts its element 17 at 1104.
    p.SetShortcutFound(11, 4);
    p.m_showroomLayout[17] = 9;

    const auto* bytes = reinterpret_cast<const uint8_t*>(&p.Record());
    const struct {
        std::size_t offset;
        uint32_t word;
    } words[] = {
        {32, 0x01020304u}, {36, 0x0A0B0C0Du}, {236, 1},        {240, 7},          {244, 1},
        {248, 2},          {252, 3},          {292, floatBits(12.5f)}, {336, floatBits(33.f)}, {356, floatBits(44.f)},
        {364, 0x11223344u}, {512, 5},         {648, 6},        {652, 3600},       {748, floatBits(1.5f)},
        {764, 9},          {768, 0x80000001u}, {772, 4},       {908, 12},         {912, 61000},
        {948, 21},         {964, 123456},     {972, 8},        {1104, 9},
        {4, 100}, {8, 101}, {12, 102}, {16, 103}, {20, 104}, {24, 105}, {28, 106},
        {340, floatBits(1.f)}, {344, floatBits(2.f)}, {348, floatBits(3.f)}, {352, floatBits(4.f)},
        {296, floatBits(296.f)}, {516, 516}, {736, 736}, {752, floatBits(2.5f)}, {756, 756}, {760, 760},
        {776, 776}, {952, 952}, {956, 956}, {960, 960}, {968, 968}, {920, 0}, {944, 0},
    };
    // The last two rows, 920 and 944, belong to words this test never writes; they must still be
    // zero.
    for (const auto& w : words) EXPECT_EQ(wordAt(p, w.offset), w.word) << "offset " << w.offset;
    const struct {
        std::size_t offset;
        const char* text;
    } texts[] = {{40, "Ann"}, {369, "1.2.3"}, {375, "4.5.6"}, {381, "abc"}, {520, "item"},
                 {656, "one"}, {688, "two"}, {720, "three"}};
    for (const auto& t : texts)
        EXPECT_STREQ(reinterpret_cast<const char*>(bytes + t.offset), t.text) << "offset " << t.offset;
    // Flags of one byte are compared singly, because a word read at their offset would also take
    // in the three bytes after them.
    EXPECT_EQ(bytes[56 + 255 - 90], 1);
    EXPECT_EQ(bytes[222 + 9], 1);
    EXPECT_EQ(bytes[232 + 3], 1);
    EXPECT_EQ(bytes[360], 1);
    EXPECT_EQ(bytes[368], 1);
    EXPECT_EQ(bytes[916], 1);
    EXPECT_EQ(bytes[976 + 11 * 5 + 4], 1);
}

TEST_F(ProfileTest, AccessorsKeepToTheirRanges) {
    Profile& p = *profile;
    p.SetPlayerName("ABCDEFGHIJKLMNO");
    EXPECT_STREQ(p.GetPlayerName(), "ABCDEFGHIJKLMNO");
    // Nineteen letters are cut to fifteen, leaving the sixteenth byte for the terminator. The
    // first voice flag lies directly behind the name, so an overrun would show there.
    p.SetPlayerName("ABCDEFGHIJKLMNOPQRS");
    EXPECT_STREQ(p.GetPlayerName(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(p.m_voicePlayed[0], 0) << "the name stays inside its 16 bytes";

    // The whole record is copied, not just the flag arrays, because a missing range check would
    // damage a neighbour. Voice 256 would hit the first race type flag, shortcut (12, 0) the
    // showroom layout and control tutorial 4 the units setting.
    const ProfileRecord before = p.Record();
    // Ids outside 90 to 255 read as already played, so a caller sees 1 for them although nothing
    // was ever stored.
    EXPECT_EQ(p.IsVoicePlayed(256), 1);
    EXPECT_EQ(p.IsVoicePlayed(89), 1);
    p.SetVoicePlayed(89);
    p.SetVoicePlayed(256);
    p.SetShortcutFound(12, 0);
    // Shortcut 5 of track 0 would be byte 5 of the table, which is shortcut 0 of track 1. The
    // column therefore needs its own check; a check on the total size would let this through.
    p.SetShortcutFound(0, 5);
    p.SetShortcutFound(-1, 0);
    p.SetRaceTypeTutorialSeen(10);
    p.SetControlTutorialSeen(4);
    EXPECT_EQ(std::memcmp(&before, &p.Record(), sizeof(ProfileRecord)), 0) << "ids out of range change nothing";
    EXPECT_EQ(p.IsShortcutFound(12, 0), 1);
    EXPECT_EQ(p.IsShortcutFound(0, -1), 1);
    EXPECT_EQ(p.IsShortcutFound(0, 4), 0);
    EXPECT_EQ(p.IsVoicePlayed(90), 0);
    p.SetVoicePlayed(90);
    EXPECT_EQ(p.IsVoicePlayed(90), 1);
    EXPECT_EQ(p.m_voicePlayed[0], 1);
}

TEST_F(ProfileTest, TrackRecordsKeepTheBestTime) {
    Profile& p = *profile;
    // The table is searched by id and not by index, so the ids have to be filled in before any
    // update can find its entry.
    for (int i = 0; i < 12; ++i) p.m_trackRecords[i].m_trackId = i + 1;
    p.m_trackRecords[6].m_trackId = 3; // a second entry with id 3 is never reached
    const struct {
        int32_t track;
        uint32_t time, returned, stored;
    } steps[] = {
        {3, 70000, 0, 70000}, {3, 60000, 70000, 60000}, {3, 70000, 60000, 60000}, {3, 50000, 60000, 50000},
        {3, 50000, 50000, 50000},
    };
    // The steps run in order, each on the time left by the one before. The call returns the time
    // stored before it: 0 on the first run, then 70000 when 60000 replaces it. A stored 0 counts
    // as no time yet, not as an unbeatable one, and a slower or equal time leaves the entry alone.
    for (const auto& s : steps) {
        EXPECT_EQ(p.UpdateTrackRecord(s.track, s.time), s.returned);
        EXPECT_EQ(p.m_trackRecords[2].m_bestTime, s.stored);
    }
    EXPECT_EQ(p.m_trackRecords[6].m_bestTime, 0u);
    // Against 0xFFFFFFFF the comparison is unsigned.
    p.m_trackRecords[0].m_bestTime = 0xFFFFFFFFu;
    // Taken as signed, the stored value would be -1 and 60000 would not count as faster.
    EXPECT_EQ(p.UpdateTrackRecord(1, 60000), 0xFFFFFFFFu);
    EXPECT_EQ(p.m_trackRecords[0].m_bestTime, 60000u);
    // An unknown id returns 0 just like a first time on a known track, so the result alone does
    // not tell the two apart.
    EXPECT_EQ(p.UpdateTrackRecord(40, 1000), 0u) << "an id the table lacks";
}

TEST_F(ProfileTest, DefaultsOfANewRecord) {
    // The managers must be filled before SetDefaults, which takes the array sizes from them at the
    // time of the call.
    SponsorMng::ManageInstance()->Init();
    TuningManager::ManageInstance()->Init();
    DecalsManager::ManageInstance()->Init();
    ASSERT_TRUE(careertest::loadEvents(*EventManager::ManageInstance(), {careertest::event(0), careertest::event(1)}));
    ASSERT_TRUE(careertest::loadCups(*CareerManager::ManageInstance(), {careertest::cup(0, 1, 0, {0, 1})}));
    TrackingRecorder tracking;
    Profile& p = *profile;
    p.SetDefaults(false);

    EXPECT_TRUE(tracking.Calls().empty()) << "only a reset is tracked";
    EXPECT_EQ(p.m_defaultsApplied, 1);
    EXPECT_EQ(p.m_version, 39);
    EXPECT_EQ(p.m_selectedCarId, -1);
    EXPECT_STREQ(p.GetPlayerName(), "John_Doe");
    EXPECT_EQ(p.GetLanguage(), -1);
    EXPECT_EQ(p.GetCameraType(), 1);
    EXPECT_EQ(p.GetSecondCameraType(), 1);
    EXPECT_EQ(p.GetControlType(), 0);
    EXPECT_FLOAT_EQ(p.m_hudButtonPositions[0], -1.f);
    EXPECT_FLOAT_EQ(p.m_reservedFloats[9], -1.f);
    EXPECT_FLOAT_EQ(p.GetControlSensitivity(), 50.f);
    EXPECT_FLOAT_EQ(p.m_masterVolume, 70.f);
    EXPECT_FLOAT_EQ(p.m_musicVolume, 100.f);
    EXPECT_FLOAT_EQ(p.m_coDriverVolume, 100.f);
    EXPECT_FLOAT_EQ(p.m_effectsVolume, 100.f);
    EXPECT_FLOAT_EQ(p.m_engineVolume, 100.f);
    EXPECT_EQ(p.m_miniMapOption, 1);
    EXPECT_STREQ(p.m_pendingItemId, "0");
    // The version fields hold six bytes, so only the first five characters are kept: a bundle
    // version of 1.10.12 would be stored as "1.10.".
    const std::string version = platform::device::bundleVersion().substr(0, 5);
    EXPECT_EQ(std::string(p.m_announcedVersion), version);
    EXPECT_EQ(std::string(p.m_lastRunVersion), version);
    EXPECT_EQ(std::string(p.m_deviceId), platform::device::installIdentifier())
        << "the identifier the platform made for this install";
    EXPECT_EQ(std::strlen(p.m_deviceId), 40u);
    for (const TrackRecordEntry& entry : p.m_trackRecords) EXPECT_EQ(entry.m_bestTime, 0u);

    EXPECT_EQ(p.m_trackArray.size(), 12u);
    EXPECT_EQ(p.m_carArray.size(), 0u) << "no car manager";
    // Two events and one cup were loaded above, hence 2 and 1. The sponsor, kit and decal sizes
    // below follow from their managers' Init, since the test gives those no data.
    EXPECT_EQ(p.m_eventArray.size(), 2u);
    EXPECT_EQ(p.m_cupArray.size(), 1u);
    EXPECT_EQ(p.m_sponsorArray.size(), 7u);
    EXPECT_EQ(p.m_tuningKitArray.size(), 30u);
    EXPECT_EQ(p.m_decalArray.size(), 24u);

    // A second call without the reset changes nothing.
    p.SetPlayerName("Zed");
    p.m_money = 500;
    // An array element is changed as well as record fields, because the byte comparison below
    // covers the record alone and would miss a rebuilt event array.
    p.m_eventArray[1].m_stars = 2;
    const ProfileRecord before = p.Record();
    p.SetDefaults(false);
    EXPECT_EQ(std::memcmp(&before, &p.Record(), sizeof(ProfileRecord)), 0);
    EXPECT_EQ(p.m_eventArray[1].m_stars, 2);
}

TEST_F(ProfileTest, ResetKeepsSettingsAndClearsProgress) {
    Profile& p = *profile;
    // Applies the defaults once, so the later reset has to work on a record already marked as
    // done, where a plain call would do nothing.
    p.SetDefaults(false);
    // Everything set to something other than its default.
    p.SetLanguage(3);
    p.SetCameraType(2);
    p.SetSecondCameraType(3);
    p.SetControlType(2);
    p.m_hudButtonPositions[4] = 80.f;
    p.m_reservedFloats[1] = 7.f;
    p.SetControlSensitivity(20.f);
    p.m_masterVolume = 10.f;
    p.m_musicVolume = 11.f;
    p.m_coDriverVolume = 12.f;
    p.m_effectsVolume = 13.f;
    p.m_engineVolume = 14.f;
    p.SetRaceTypeTutorialSeen(2);
    p.SetControlTutorialSeen(1);
    std::strcpy(p.m_accountText3, "kept");
    // From here on the values are ones the reset must clear; those set above must survive it. A
    // new field belongs in one of the two groups and in the matching checks below.
    p.m_trackCount = 12;
    p.m_selectedCarId = 4;
    p.m_lastUnlockedEventId = 2;
    p.SetPlayerName("Racer");
    p.SetVoicePlayed(100);
    p.m_completionMessageShown = 1;
    p.SetUnitsKmh(1);
    // The default here is 1, so 0 is the value that shows whether the reset restored it.
    p.m_miniMapOption = 0;
    p.m_extraStars = 9;
    p.m_updateNoticePending = 1;
    std::strcpy(p.m_announcedVersion, "0.9");
    p.m_rateCounter = 3;
    p.m_reserved516 = 1;
    std::strcpy(p.m_pendingItemId, "pack");
    p.SetTimeSpent(99);
    std::strcpy(p.m_accountText1, "a");
    std::strcpy(p.m_accountText2, "b");
    p.m_reserved736[2] = 1;
    p.m_longestJump = 40.f;
    p.m_mostTakedowns = 6;
    p.m_trophies = 7;
    p.m_trackRecords[3].m_bestTime = 45000;
    p.m_trackRecords[3].m_flag = 1;
    p.m_racesFirst = 5;
    p.m_money = 1000;
    p.m_careerTakedowns = 30;
    p.SetShortcutFound(2, 2);
    p.m_showroomLayout[0] = 17;
    p.m_eventArray.assign(4, EventSaveEntry{3, 4, {}, 2, {}});

    TrackingRecorder tracking;
    p.SetDefaults(true);

    // Stops the test if no call was recorded, since the lines below index the first one. The
    // recorder was created after the first SetDefaults, so the single call comes from the reset.
    ASSERT_EQ(tracking.Calls().size(), 1u);
    EXPECT_EQ(tracking.Calls()[0].eventId, 20837);
    ASSERT_EQ(tracking.Calls()[0].values.size(), 2u);
    for (const kvot::EventValue& v : tracking.Calls()[0].values) EXPECT_EQ(v.i, 0);

    // Kept.
    EXPECT_EQ(p.GetLanguage(), 3);
    EXPECT_EQ(p.GetCameraType(), 2);
    EXPECT_EQ(p.GetSecondCameraType(), 3);
    EXPECT_EQ(p.GetControlType(), 2);
    EXPECT_FLOAT_EQ(p.m_hudButtonPositions[4], 80.f);
    EXPECT_FLOAT_EQ(p.m_reservedFloats[1], 7.f);
    EXPECT_FLOAT_EQ(p.GetControlSensitivity(), 20.f);
    // Comparing vectors prints all five volumes on a failure. The outer parentheses round the
    // expected one keep the macro from splitting it at its commas.
    EXPECT_EQ(std::vector<float>({p.m_masterVolume, p.m_musicVolume, p.m_coDriverVolume, p.m_effectsVolume,
                                  p.m_engineVolume}),
              (std::vector<float>{10.f, 11.f, 12.f, 13.f, 14.f}));
    EXPECT_EQ(p.IsRaceTypeTutorialSeen(2), 1);
    EXPECT_EQ(p.IsControlTutorialSeen(1), 1);
    EXPECT_STREQ(p.m_accountText3, "kept");
    // Cleared.
    EXPECT_EQ(p.m_trackCount, 0);
    EXPECT_EQ(p.m_selectedCarId, -1);
    EXPECT_EQ(p.m_lastUnlockedEventId, 0);
    EXPECT_STREQ(p.GetPlayerName(), "John_Doe");
    EXPECT_EQ(p.IsVoicePlayed(100), 0);
    EXPECT_EQ(p.m_completionMessageShown, 0);
    EXPECT_EQ(p.GetUnitsKmh(), 0);
    EXPECT_EQ(p.m_miniMapOption, 1);
    EXPECT_EQ(p.m_extraStars, 0);
    EXPECT_EQ(p.m_updateNoticePending, 0);
    EXPECT_EQ(std::string(p.m_announcedVersion), platform::device::bundleVersion().substr(0, 5));
    EXPECT_EQ(p.m_rateCounter, 0);
    EXPECT_EQ(p.m_reserved516, 0);
    EXPECT_STREQ(p.m_pendingItemId, "0");
    EXPECT_EQ(p.GetTimeSpent(), 0);
    EXPECT_STREQ(p.m_accountText1, "");
    EXPECT_STREQ(p.m_accountText2, "");
    EXPECT_EQ(p.m_reserved736[2], 0);
    EXPECT_FLOAT_EQ(p.m_longestJump, 0.f);
    EXPECT_EQ(p.m_mostTakedowns, 0u);
    EXPECT_EQ(p.m_trophies, 0u);
    EXPECT_EQ(p.m_trackRecords[3].m_bestTime, 0u);
    EXPECT_EQ(p.m_trackRecords[3].m_flag, 0);
    EXPECT_EQ(p.m_racesFirst, 0);
    EXPECT_EQ(p.m_money, 0);
    EXPECT_EQ(p.m_careerTakedowns, 0);
    EXPECT_EQ(p.IsShortcutFound(2, 2), 0);
    EXPECT_EQ(p.m_showroomLayout[0], 0);
    // The four entries assigned above are gone because the array is sized anew, and without an
    // event manager that size is 0.
    EXPECT_TRUE(p.m_eventArray.empty()) << "fresh arrays from the managers (none here)";
    EXPECT_EQ(p.m_defaultsApplied, 1);
}

} // namespace

} // namespace profile_test
