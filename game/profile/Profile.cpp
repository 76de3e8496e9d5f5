/*
 * Fills and changes the player's record. A new Profile starts zeroed and gets its content from
 * SetDefaults, which writes the default values, labels the track table and sizes the save arrays
 * from the managers that exist at that moment. The other methods change single fields, mostly
 * behind range checks or saturation. The active profile is found through GetCurrentProfile, which
 * asks the installed source on each call.
 */
#include "profile/Profile.h"

#include "profile/CareerManager.h"
#include "profile/EventManager.h"
#include "profile/GameTracking.h"

#include "core/GameShell.h"
#include "core/ItemManagers.h"
#include "platform/device/Documents.h"
#include "race/CarManager.h"
#include "track/TrackList.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Copies at most capacity - 1 bytes and terminates.
void CopyText(char* field, std::size_t capacity, const char* text) {
    // Clearing the whole field first leaves no bytes of a longer earlier text in the stored
    // record. The six-byte version fields keep five characters, so a text such as 1.2.10 is stored
    // as 1.2.1.
    std::memset(field, 0, capacity);
    if (!text) return;
    std::strncpy(field, text, capacity - 1);
}

std::string ApplicationVersion() {
    const char* version = GetGameShell().Version();
    return *version ? std::string(version) : platform::device::bundleVersion();
}

template <typename Entry>
void FreshArray(std::vector<Entry>& array, int32_t count) {
    array.assign(static_cast<std::size_t>(std::max(count, 0)), Entry{});
}

template <typename Manager>
int32_t ItemCount() {
    Manager* manager = Manager::FindInstance();
    return manager ? manager->GetItemCount() : 0;
}

CurrentProfileSource& currentProfile() {
    static CurrentProfileSource source;
    return source;
}

} // namespace

Profile::Profile() : ProfileRecord{} {
    m_version = kVersion;
    m_defaultsApplied = 0;
}

void Profile::SetPlayerName(const char* name) { CopyText(m_playerName, sizeof(m_playerName), name); }

uint8_t Profile::IsVoicePlayed(int32_t soundId) const {
    if (soundId < kFirstVoiceId || soundId > kLastVoiceId) return 1;
    return m_voicePlayed[soundId - kFirstVoiceId];
}

void Profile::SetVoicePlayed(int32_t soundId) {
    if (soundId >= kFirstVoiceId && soundId <= kLastVoiceId) m_voicePlayed[soundId - kFirstVoiceId] = 1;
}

uint8_t Profile::IsRaceTypeTutorialSeen(int32_t raceType) const {
    // The 10 here and the 4 in the control scheme methods are the array lengths in ProfileRecord
    // and must change with them.
    return raceType >= 0 && raceType < 10 ? m_raceTypeTutorialSeen[raceType] : 0;
}

void Profile::SetRaceTypeTutorialSeen(int32_t raceType) {
    if (raceType >= 0 && raceType < 10) m_raceTypeTutorialSeen[raceType] = 1;
}

uint8_t Profile::IsControlTutorialSeen(int32_t scheme) const {
    return scheme >= 0 && scheme < 4 ? m_controlTutorialSeen[scheme] : 0;
}

void Profile::SetControlTutorialSeen(int32_t scheme) {
    if (scheme >= 0 && scheme < 4) m_controlTutorialSeen[scheme] = 1;
}

uint8_t Profile::IsShortcutFound(int32_t trackIndex, int32_t shortcut) const {
    if (trackIndex < 0 || trackIndex >= kTrackCount || shortcut < 0 || shortcut >= kShortcutsPerTrack) return 1;
    return m_shortcutFlags[trackIndex][shortcut];
}

void Profile::SetShortcutFound(int32_t trackIndex, int32_t shortcut) {
    if (trackIndex < 0 || trackIndex >= kTrackCount || shortcut < 0 || shortcut >= kShortcutsPerTrack) return;
    m_shortcutFlags[trackIndex][shortcut] = 1;
}

// Returns the time held before the call, so the caller can tell a new record: with 90000 stored,
// 85000 returns 90000 and replaces it, while 95000 returns 90000 and changes nothing.
uint32_t Profile::UpdateTrackRecord(int32_t trackId, uint32_t time) {
    for (TrackRecordEntry& entry : m_trackRecords) {
        if (entry.m_trackId != trackId) continue;
        const uint32_t old = entry.m_bestTime;
        if (old == 0 || old > time) entry.m_bestTime = time;
        return old;
    }
    return 0;
}

namespace {

// The sum is formed in 64 bits and then clamped, so 2147483600 plus 100 gives 2147483647 instead
// of wrapping. Negative amounts subtract and can take the value below zero.
int32_t SaturatedAdd(int32_t value, int64_t amount) {
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(value) + amount, INT32_MIN, INT32_MAX));
}

} // namespace

void Profile::AddMoney(int64_t amount) { m_money = SaturatedAdd(m_money, amount); }

void Profile::AddExtraStars(int64_t amount) { m_extraStars = SaturatedAdd(m_extraStars, amount); }

void Profile::SetDefaults(bool reset) {
    if (!reset && m_defaultsApplied) return;
    if (reset) TrackEvent(20837, 0, 0, 0);
    m_defaultsApplied = 1;

    m_trackCount = m_carCount = m_eventCount = m_cupCount = 0;
    m_sponsorCount = m_tuningKitCount = m_decalCount = 0;
    m_selectedCarId = -1;
    m_lastUnlockedEventId = 0;
    SetPlayerName("John_Doe");
    std::memset(m_voicePlayed, 0, sizeof(m_voicePlayed));
    m_completionMessageShown = 0;
    m_unitsKmh = 0;
    // These settings survive a reset of progress. m_unitsKmh and m_miniMapOption are set outside
    // the block and return to their defaults in both cases.
    if (!reset) {
        m_language = -1;
        m_cameraType = 1;
        m_controlType = 0;
        std::fill(std::begin(m_hudButtonPositions), std::end(m_hudButtonPositions), -1.f);
        std::fill(std::begin(m_reservedFloats), std::end(m_reservedFloats), -1.f);
        m_controlSensitivity = 50.f;
        m_masterVolume = 70.f;
        m_musicVolume = m_coDriverVolume = m_effectsVolume = m_engineVolume = 100.f;
        m_secondCameraType = 1;
        // The first launch chooses the step that fits the machine.
        m_graphicsDetail = 0;
    }
    m_miniMapOption = 1;
    m_extraStars = 0;
    m_updateNoticePending = 0;
    const std::string version = ApplicationVersion();
    CopyText(m_announcedVersion, sizeof(m_announcedVersion), version.c_str());
    CopyText(m_lastRunVersion, sizeof(m_lastRunVersion), version.c_str());
    char deviceId[256] = {};
    GetDeviceUniqueIdentifier(deviceId);
    CopyText(m_deviceId, sizeof(m_deviceId), deviceId);
    m_rateCounter = 0;
    m_reserved516 = 0;
    CopyText(m_pendingItemId, sizeof(m_pendingItemId), "0");
    m_timeSpent = 0;
    m_accountText1[0] = 0;
    m_accountText2[0] = 0;

    // Records, counters, trophies and the track table (736..919), then the counters, shortcut
    // flags and showroom after the array slots (948..1107).
    auto* bytes = reinterpret_cast<uint8_t*>(&Record());
    // Both ranges are cut by field position, so a field added inside one is zeroed as well. This
    // one includes the launch count.
    std::memset(bytes + offsetof(ProfileRecord, m_reserved736), 0,
                offsetof(ProfileRecord, m_arraySlots) - offsetof(ProfileRecord, m_reserved736));
    // Stops short of m_defaultsApplied, set to 1 above. Clearing it would let the next
    // SetDefaults(false) overwrite progress and settings again.
    std::memset(bytes + offsetof(ProfileRecord, m_racesFinished), 0,
                offsetof(ProfileRecord, m_defaultsApplied) - offsetof(ProfileRecord, m_racesFinished));
    TrackList* tracks = TrackList::FindInstance();
    // Has to follow the clearing, which zeroed the ids too; UpdateTrackRecord finds its entry by
    // them.
    for (int32_t i = 0; i < kTrackCount; ++i)
        m_trackRecords[i].m_trackId = tracks ? tracks->GetHeaderWord(i, track::WORD_TRACK_ID) : 0;

    CarManager* cars = CarManager::FindInstance();
    EventManager* events = EventManager::FindInstance();
    CareerManager* cups = CareerManager::FindInstance();
    // Old entries are dropped and each array gets zeroed entries. A missing manager gives an empty
    // array, except that tracks fall back to a fixed count, and a later SetDefaults(false) returns
    // early without resizing it, so the managers have to exist first.
    FreshArray(m_trackArray, tracks ? tracks->GetTrackCount() : track::kTrackCount);
    FreshArray(m_carArray, cars ? cars->GetCarCount() : 0);
    FreshArray(m_eventArray, events ? events->GetEventCount() : 0);
    FreshArray(m_cupArray, cups ? cups->GetCupCount() : 0);
    FreshArray(m_sponsorArray, ItemCount<SponsorMng>());
    FreshArray(m_tuningKitArray, ItemCount<TuningManager>());
    FreshArray(m_decalArray, ItemCount<DecalsManager>());
}

void SetCurrentProfileSource(CurrentProfileSource source) { currentProfile() = std::move(source); }

// Null without a source as well as when the source returns null, so callers must check.
Profile* GetCurrentProfile() { return currentProfile() ? currentProfile()() : nullptr; }
