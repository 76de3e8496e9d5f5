// The player's profile: money, stars, progress, records, counters, trophies, settings and name.
// ProfileRecord is the 1112-byte record exactly as the save files store it (little-endian,
// 4-byte aligned; every offset is checked below). The seven save arrays it counts (tracks, cars,
// events, cups, sponsors, tuning kits, decals) are owned by the Profile beside the record: the
// record keeps their 28 bytes at 920, which are never written to disk (docs/profile-record.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

struct TrackRecordEntry {
    int32_t m_trackId;
    uint32_t m_bestTime; // 0: none
    uint8_t m_flag;
    uint8_t m_unused[3];
};
static_assert(sizeof(TrackRecordEntry) == 12);

struct ProfileRecord {
    static constexpr int32_t kVersion = 39;
    static constexpr int32_t kNameLength = 15;
    static constexpr int32_t kFirstVoiceId = 90;
    static constexpr int32_t kLastVoiceId = 255;
    static constexpr int32_t kTrackCount = 12;
    static constexpr int32_t kShortcutsPerTrack = 5;

    int32_t m_version;               // 0
    int32_t m_trackCount;            // 4
    int32_t m_carCount;              // 8
    int32_t m_eventCount;            // 12
    int32_t m_cupCount;              // 16
    int32_t m_sponsorCount;          // 20
    int32_t m_tuningKitCount;        // 24
    int32_t m_decalCount;            // 28
    int32_t m_selectedCarId;         // 32: -1 none
    int32_t m_lastUnlockedEventId;   // 36
    char m_playerName[16];           // 40
    uint8_t m_voicePlayed[166];      // 56: sound ids 90..255
    uint8_t m_raceTypeTutorialSeen[10]; // 222
    uint8_t m_controlTutorialSeen[4];   // 232
    int32_t m_completionMessageShown;   // 236
    int32_t m_language;              // 240: -1 until chosen
    int32_t m_unitsKmh;              // 244
    int32_t m_cameraType;            // 248
    int32_t m_controlType;           // 252
    float m_hudButtonPositions[10];  // 256: x, y of five buttons; negative = not saved
    float m_reservedFloats[10];      // 296
    float m_controlSensitivity;      // 336
    float m_masterVolume;            // 340
    float m_musicVolume;             // 344
    float m_coDriverVolume;          // 348
    float m_effectsVolume;           // 352
    float m_engineVolume;            // 356
    uint8_t m_miniMapOption;         // 360
    uint8_t m_graphicsDetail;        // 361: the graphics detail step 1 to 3; 0 not chosen yet
    uint8_t m_unused362[2];
    int32_t m_extraStars;            // 364: stars not earned in events
    uint8_t m_updateNoticePending;   // 368
    char m_announcedVersion[6];      // 369
    char m_lastRunVersion[6];        // 375
    char m_deviceId[131];            // 381
    int32_t m_rateCounter;           // 512
    int32_t m_reserved516;           // 516
    char m_pendingItemId[128];       // 520: "0" when none
    int32_t m_secondCameraType;      // 648: multiplayer races of two or more players
    int32_t m_timeSpent;             // 652: seconds
    char m_accountText1[32];         // 656
    char m_accountText2[32];         // 688
    char m_accountText3[16];         // 720
    int32_t m_reserved736[3];        // 736: the first word counts the game's launches
    float m_longestDrift;            // 748
    float m_longestJump;             // 752
    uint32_t m_mostActionMoney;      // 756
    uint32_t m_mostTakedowns;        // 760
    uint32_t m_mostWrecks;           // 764
    uint32_t m_trophies;             // 768: bit i = trophy i
    int32_t m_winRun;                // 772
    TrackRecordEntry m_trackRecords[kTrackCount]; // 776
    uint32_t m_arraySlots[7];        // 920: never written to disk
    int32_t m_racesFinished;         // 948
    int32_t m_racesFirst;            // 952
    int32_t m_racesSecond;           // 956
    int32_t m_racesThird;            // 960
    int32_t m_money;                 // 964
    int32_t m_careerTakedowns;       // 968
    int32_t m_careerWrecks;          // 972
    uint8_t m_shortcutFlags[kTrackCount][kShortcutsPerTrack]; // 976
    int32_t m_showroomLayout[18];    // 1036: (car id, stand) pairs
    uint8_t m_defaultsApplied;       // 1108: never saved
    uint8_t m_unused1109[3];
};

static_assert(std::is_standard_layout_v<ProfileRecord> && std::is_trivially_copyable_v<ProfileRecord>);
static_assert(sizeof(ProfileRecord) == 1112);
static_assert(offsetof(ProfileRecord, m_trackCount) == 4 && offsetof(ProfileRecord, m_decalCount) == 28);
static_assert(offsetof(ProfileRecord, m_selectedCarId) == 32 && offsetof(ProfileRecord, m_lastUnlockedEventId) == 36);
static_assert(offsetof(ProfileRecord, m_playerName) == 40 && offsetof(ProfileRecord, m_voicePlayed) == 56);
static_assert(offsetof(ProfileRecord, m_raceTypeTutorialSeen) == 222);
static_assert(offsetof(ProfileRecord, m_controlTutorialSeen) == 232);
static_assert(offsetof(ProfileRecord, m_completionMessageShown) == 236 && offsetof(ProfileRecord, m_language) == 240);
static_assert(offsetof(ProfileRecord, m_unitsKmh) == 244 && offsetof(ProfileRecord, m_cameraType) == 248);
static_assert(offsetof(ProfileRecord, m_controlType) == 252 && offsetof(ProfileRecord, m_hudButtonPositions) == 256);
static_assert(offsetof(ProfileRecord, m_reservedFloats) == 296 && offsetof(ProfileRecord, m_controlSensitivity) == 336);
static_assert(offsetof(ProfileRecord, m_masterVolume) == 340 && offsetof(ProfileRecord, m_musicVolume) == 344);
static_assert(offsetof(ProfileRecord, m_coDriverVolume) == 348 && offsetof(ProfileRecord, m_effectsVolume) == 352);
static_assert(offsetof(ProfileRecord, m_engineVolume) == 356 && offsetof(ProfileRecord, m_miniMapOption) == 360);
static_assert(offsetof(ProfileRecord, m_graphicsDetail) == 361);
static_assert(offsetof(ProfileRecord, m_extraStars) == 364 && offsetof(ProfileRecord, m_updateNoticePending) == 368);
static_assert(offsetof(ProfileRecord, m_announcedVersion) == 369 && offsetof(ProfileRecord, m_lastRunVersion) == 375);
static_assert(offsetof(ProfileRecord, m_deviceId) == 381 && offsetof(ProfileRecord, m_rateCounter) == 512);
static_assert(offsetof(ProfileRecord, m_reserved516) == 516 && offsetof(ProfileRecord, m_pendingItemId) == 520);
static_assert(offsetof(ProfileRecord, m_secondCameraType) == 648 && offsetof(ProfileRecord, m_timeSpent) == 652);
static_assert(offsetof(ProfileRecord, m_accountText1) == 656 && offsetof(ProfileRecord, m_accountText2) == 688);
static_assert(offsetof(ProfileRecord, m_accountText3) == 720 && offsetof(ProfileRecord, m_reserved736) == 736);
static_assert(offsetof(ProfileRecord, m_longestDrift) == 748 && offsetof(ProfileRecord, m_longestJump) == 752);
static_assert(offsetof(ProfileRecord, m_mostActionMoney) == 756 && offsetof(ProfileRecord, m_mostTakedowns) == 760);
static_assert(offsetof(ProfileRecord, m_mostWrecks) == 764 && offsetof(ProfileRecord, m_trophies) == 768);
static_assert(offsetof(ProfileRecord, m_winRun) == 772 && offsetof(ProfileRecord, m_trackRecords) == 776);
static_assert(offsetof(ProfileRecord, m_arraySlots) == 920 && offsetof(ProfileRecord, m_racesFinished) == 948);
static_assert(offsetof(ProfileRecord, m_racesFirst) == 952 && offsetof(ProfileRecord, m_racesSecond) == 956);
static_assert(offsetof(ProfileRecord, m_racesThird) == 960 && offsetof(ProfileRecord, m_money) == 964);
static_assert(offsetof(ProfileRecord, m_careerTakedowns) == 968 && offsetof(ProfileRecord, m_careerWrecks) == 972);
static_assert(offsetof(ProfileRecord, m_shortcutFlags) == 976 && offsetof(ProfileRecord, m_showroomLayout) == 1036);
static_assert(offsetof(ProfileRecord, m_defaultsApplied) == 1108);

// The save arrays' elements, as the save files store them.
struct TrackSaveEntry {
    int32_t m_trackId;
    int16_t m_state;
    uint8_t m_unused[2];
};
struct CarSaveEntry {
    int32_t m_carId;
    int16_t m_state;
    uint8_t m_unused6[2];
    int16_t m_param42;
    uint8_t m_unused10[2];
    int32_t m_colours[3];
    uint32_t m_colourAndKits;  // bits 0-15 selected colour, 16-23 kit value 0, 24-31 kit value 1
    uint8_t m_kitValues2to5[4];
    uint8_t m_kitValues6to9[4];
};
struct EventSaveEntry {
    int32_t m_eventId;
    int16_t m_state;
    uint8_t m_unused6[2];
    int16_t m_stars;
    uint8_t m_unused10[2];
};
struct CupSaveEntry {
    int32_t m_cupId;
    int16_t m_state;
    uint8_t m_unused[2];
};
struct ItemSaveEntry {
    int32_t m_itemIndex;
    int16_t m_state;
    uint8_t m_unused[2];
};
static_assert(sizeof(TrackSaveEntry) == 8 && sizeof(CarSaveEntry) == 36 && sizeof(EventSaveEntry) == 12);
static_assert(sizeof(CupSaveEntry) == 8 && sizeof(ItemSaveEntry) == 8);
static_assert(offsetof(CarSaveEntry, m_param42) == 8 && offsetof(CarSaveEntry, m_colourAndKits) == 24);
static_assert(offsetof(EventSaveEntry, m_stars) == 8);

class Profile : public ProfileRecord {
public:
    // Zero-filled, version 39, defaults not applied, no arrays.
    Profile();

    // The record's bytes as the save files hold them.
    ProfileRecord& Record() { return *this; }
    const ProfileRecord& Record() const { return *this; }

    const char* GetPlayerName() const { return m_playerName; }
    // Longer names keep their first 15 characters.
    void SetPlayerName(const char* name);
    int32_t GetTimeSpent() const { return m_timeSpent; }
    void SetTimeSpent(int32_t seconds) { m_timeSpent = seconds; }
    // The launch statistic: launches of the game with this profile (saved with it).
    int32_t GetLaunchCount() const { return m_reserved736[0]; }
    // One more launch; the count stays at its largest value rather than wrap.
    int32_t CountLaunch() {
        if (m_reserved736[0] < INT32_MAX) ++m_reserved736[0];
        return m_reserved736[0];
    }
    int32_t GetLanguage() const { return m_language; }
    void SetLanguage(int32_t language) { m_language = language; }
    int32_t GetUnitsKmh() const { return m_unitsKmh; }
    void SetUnitsKmh(int32_t kmh) { m_unitsKmh = kmh; }
    int32_t GetCameraType() const { return m_cameraType; }
    void SetCameraType(int32_t type) { m_cameraType = type; }
    int32_t GetSecondCameraType() const { return m_secondCameraType; }
    void SetSecondCameraType(int32_t type) { m_secondCameraType = type; }
    int32_t GetControlType() const { return m_controlType; }
    void SetControlType(int32_t type) { m_controlType = type; }
    float GetControlSensitivity() const { return m_controlSensitivity; }
    void SetControlSensitivity(float sensitivity) { m_controlSensitivity = sensitivity; }

    // 1 for ids outside 90..255, whose flags are never set.
    uint8_t IsVoicePlayed(int32_t soundId) const;
    void SetVoicePlayed(int32_t soundId);
    // Race types 0..9 and control schemes 0..3; other values read 0 and are never set.
    uint8_t IsRaceTypeTutorialSeen(int32_t raceType) const;
    void SetRaceTypeTutorialSeen(int32_t raceType);
    uint8_t IsControlTutorialSeen(int32_t scheme) const;
    void SetControlTutorialSeen(int32_t scheme);
    // 1 for a track index outside 0..11 or a shortcut outside 0..4, which are never set.
    uint8_t IsShortcutFound(int32_t trackIndex, int32_t shortcut) const;
    void SetShortcutFound(int32_t trackIndex, int32_t shortcut);
    // The stored best time of the track (0 none; 0 for an id the table lacks), replaced by the
    // given time when it is none or slower.
    uint32_t UpdateTrackRecord(int32_t trackId, uint32_t time);

    // Money and extra stars change with saturation at the 32-bit limits.
    void AddMoney(int64_t amount);
    void AddExtraStars(int64_t amount);

    // Defaults for a new record, or a reset of the player's progress (keeping settings) with
    // tracking event 20837. Without the reset flag a record that has its defaults is left alone.
    void SetDefaults(bool reset);

    // The save arrays, sized from their managers by SetDefaults.
    std::vector<TrackSaveEntry> m_trackArray;
    std::vector<CarSaveEntry> m_carArray;
    std::vector<EventSaveEntry> m_eventArray;
    std::vector<CupSaveEntry> m_cupArray;
    std::vector<ItemSaveEntry> m_sponsorArray;
    std::vector<ItemSaveEntry> m_tuningKitArray;
    std::vector<ItemSaveEntry> m_decalArray;
};

// The profile of the current save slot, null when there is none. The profile manager installs
// its source; the career's star total reads the extra stars through it.
using CurrentProfileSource = std::function<Profile*()>;
void SetCurrentProfileSource(CurrentProfileSource source);
Profile* GetCurrentProfile();
