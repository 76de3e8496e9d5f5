/*
 * Holds the events with their changing states and stars, and serves them by index. Other tables
 * name events by id, so callers translate with FindEvent first; its -1 can be passed straight on,
 * since the methods that take an index treat one outside the table as an absent event. The goal
 * methods set the table's goals against the player's live race values. A load replaces the whole
 * vector, which discards states and stars and invalidates list pointers handed out before.
 */
#include "profile/EventManager.h"

#include "profile/CareerFile.h"
#include "profile/PlayerRaceValues.h"

#include "menus/TextManager.h"

#include "os.h"

#include <algorithm>
#include <ctime>

namespace {

// The intro texts' generator, started from the clock.
uint32_t s_introSeed = static_cast<uint32_t>(std::time(nullptr));

// Null means the event has no such list; otherwise the pointer starts at the count, with the ids
// behind it. It points into the record itself, so it does not outlive a reload.
const int32_t* ListOrNull(const std::vector<int32_t>& list) { return list.empty() ? nullptr : list.data(); }

} // namespace

bool EventManager::Load(zorvik::io::IFileSystem* fileSystem) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!career::ReadTableFile(fileSystem, career::kEventFileName, bytes, error)) {
        // Events from an earlier load must not survive a failed one, and this path returns before
        // the table reader could clear them.
        m_events.clear();
        zorvik::os::Log::writef(3, "EventManager: %s refused: %s; no events", career::kEventFileName, error.c_str());
        return false;
    }
    return LoadFromBytes(bytes.data(), bytes.size());
}

bool EventManager::LoadFromBytes(const uint8_t* data, std::size_t size) {
    std::string error;
    if (!career::ReadEventTable(data, size, m_events, error)) {
        zorvik::os::Log::writef(3, "EventManager: %s refused: %s; no events", career::kEventFileName, error.c_str());
        return false;
    }
    return true;
}

const EventRecord* EventManager::GetEvent(int32_t index) const {
    return index >= 0 && index < GetEventCount() ? &m_events[static_cast<std::size_t>(index)] : nullptr;
}

// The writable counterpart of GetEvent. Changes by index go through it, so a bad index is silently
// ignored.
EventRecord* EventManager::At(int32_t index) {
    return index >= 0 && index < GetEventCount() ? &m_events[static_cast<std::size_t>(index)] : nullptr;
}

int32_t EventManager::GetEventId(int32_t index) const {
    const EventRecord* e = GetEvent(index);
    return e ? e->m_id : -1;
}

// A linear search; when ids repeat, the lowest index wins.
int32_t EventManager::FindEvent(int32_t id) const {
    for (int32_t i = 0; i < GetEventCount(); ++i)
        if (m_events[static_cast<std::size_t>(i)].m_id == id) return i;
    return -1;
}

int32_t EventManager::GetEventState(int32_t index) const {
    const EventRecord* e = GetEvent(index);
    // Only the low 16 bits count, taken as signed: the word 0x00010004 reads as 4. An absent event
    // gives -1, which matches none of the states 0 to 4.
    return e ? static_cast<int16_t>(static_cast<uint32_t>(e->m_state) & 0xFFFFu) : -1;
}

void EventManager::SetEventState(int32_t index, int32_t state) {
    if (EventRecord* e = At(index)) e->m_state = state;
}

bool EventManager::IsEventState(int32_t index, int32_t state) const {
    const EventRecord* e = GetEvent(index);
    return e && e->m_state == state;
}

// Compares the state from the file, which SetEventState leaves alone, so the answer stays the same
// as the career advances.
bool EventManager::IsEventTableState(int32_t index, int32_t state) const {
    const EventRecord* e = GetEvent(index);
    return e && e->m_tableState == state;
}

int32_t EventManager::GetEventStars(int32_t index) const {
    const EventRecord* e = GetEvent(index);
    return e ? e->m_stars : 0;
}

void EventManager::SetEventStars(int32_t index, int32_t stars) {
    if (EventRecord* e = At(index)) e->m_stars = static_cast<int16_t>(stars);
}

int32_t EventManager::GetEventTrackId(int32_t index) const {
    const EventRecord* e = GetEvent(index);
    return e ? e->m_track : -1;
}

int32_t EventManager::GetEventRaceType(int32_t index) const {
    const EventRecord* e = GetEvent(index);
    return e ? e->m_raceType : -1;
}

const char* EventManager::GetEventRaceTypeName(int32_t index) const {
    const EventRecord* e = GetEvent(index);
    return e ? GetRaceTypeText(static_cast<uint32_t>(e->m_raceType)) : "";
}

// Here n = 0 is the count and the parameters start at 1. With {2, 5, 8}, n = 2 gives 8 and n = 3
// gives 0, which a caller cannot tell from a stored 0.
int32_t EventManager::GetEventListEntry(int32_t index, int32_t n) const {
    const EventRecord* e = GetEvent(index);
    if (!e || n < 0 || static_cast<std::size_t>(n) >= e->m_raceParameters.size()) return 0;
    return e->m_raceParameters[static_cast<std::size_t>(n)];
}

int32_t EventManager::GetOpponentClassMin(int32_t index) const {
    const EventRecord* e = GetEvent(index);
    return e ? e->m_opponentClassMin : 0;
}

int32_t EventManager::GetOpponentClassMax(int32_t index) const {
    const EventRecord* e = GetEvent(index);
    return e ? e->m_opponentClassMax : 0;
}

float EventManager::GetMoneyMultiplier(int32_t index) const {
    const EventRecord* e = GetEvent(index);
    // An absent event gives 0, not the record's default of 1, so a reward multiplied by it comes
    // to nothing.
    return e ? e->m_moneyMultiplier : 0.f;
}

int32_t EventManager::GetNextEventId(int32_t index) const {
    const EventRecord* e = GetEvent(index);
    return e ? e->m_nextEvent : -1;
}

int32_t EventManager::GetSponsor(int32_t index) const {
    const EventRecord* e = GetEvent(index);
    return e ? e->m_sponsor : -1;
}

const int32_t* EventManager::GetCarList(int32_t index) const {
    const EventRecord* e = GetEvent(index);
    return e ? ListOrNull(e->m_cars) : nullptr;
}

const int32_t* EventManager::GetTuningKitList(int32_t index) const {
    const EventRecord* e = GetEvent(index);
    return e ? ListOrNull(e->m_tuningKits) : nullptr;
}

const int32_t* EventManager::GetDecalList(int32_t index) const {
    const EventRecord* e = GetEvent(index);
    return e ? ListOrNull(e->m_decals) : nullptr;
}

// The seed is one value for the whole program; setting it makes the picks that follow repeatable.
void EventManager::SetIntroSeed(uint32_t seed) { s_introSeed = seed; }

uint32_t EventManager::GetIntroSeed() { return s_introSeed; }

int32_t EventManager::PickIntroTextId(int32_t index) {
    const EventRecord* e = GetEvent(index);
    if (!e) return -1;
    // A linear congruential step that relies on unsigned wrap-around. It runs for every event
    // found, even when there is just one text to choose, so each such call moves the sequence on.
    s_introSeed = s_introSeed * 389569705u + 1196435762u;
    // Both ends are included, so 100 to 103 is a range of 4. The 64-bit arithmetic keeps the
    // difference from overflowing.
    const int64_t range = static_cast<int64_t>(e->m_lastIntroText) - e->m_firstIntroText + 1;
    // Without this, a last text just before the first would make the modulo below divide by zero.
    if (range <= 0) return e->m_firstIntroText;
    // The high half is used because the low bits of such a generator repeat after short periods.
    // For texts 100 to 103, a high half of 10 gives 10 % 4 = 2, so text 102.
    return static_cast<int32_t>(e->m_firstIntroText + static_cast<int64_t>(s_introSeed >> 16) % range);
}

int32_t EventManager::GetPlaceReward(int32_t index, int32_t n) const {
    const EventRecord* e = GetEvent(index);
    if (!e) return -1;
    switch (n) {
    case 1: return e->m_threshold1;
    case 2: return e->m_threshold2;
    case 3: return e->m_threshold3;
    default: return -1;
    }
}

int32_t EventManager::GetResultStars(int32_t index, int32_t value) const {
    const EventRecord* e = GetEvent(index);
    if (!e) return 0;
    // Tested from the top so the best result wins: thresholds 10, 20 and 30 give 2 stars for 25
    // and 3 for 30. The -1 test is needed because any value from 0 up would pass an unset
    // threshold.
    if (e->m_threshold3 != -1 && value >= e->m_threshold3) return 3;
    if (e->m_threshold2 != -1 && value >= e->m_threshold2) return 2;
    if (e->m_threshold1 != -1 && value >= e->m_threshold1) return 1;
    return 0;
}

int32_t EventManager::GetGoalThreshold(int32_t index, int32_t type) const {
    const EventRecord* e = GetEvent(index);
    // An absent event or type gives 0, while an unset goal gives its stored -1.
    return e && type >= 0 && type < GOAL_COUNT ? e->m_goals[type] : 0;
}

int32_t EventManager::GetNextGoalLevel(int32_t index, int32_t from) const {
    const EventRecord* e = GetEvent(index);
    if (!e) return -1;
    // The search begins after from, so -1 asks for the first goal and the last answer asks for the
    // following one. With goals {-1, 5, -1, 2}, -1 gives 1. The max keeps lower values of from
    // from indexing before the array.
    for (int32_t t = std::max(from + 1, 0); t < GOAL_COUNT; ++t)
        if (e->m_goals[t] != -1) return t;
    return -1;
}

int32_t EventManager::PlayerValue(int32_t type) {
    const PlayerRaceValues values = GetPlayerRaceValues();
    switch (type) {
    // The cast drops any fraction, so a distance of 99.9 counts as 99 and does not yet reach a
    // goal of 100.
    case GOAL_DRIFT: return static_cast<int32_t>(values.m_driftDistance);
    case GOAL_TAKEDOWNS: return values.m_takedowns;
    case GOAL_WRECKS: return values.m_timesWrecked;
    case GOAL_COLLECT: return static_cast<int32_t>(values.m_collectedAmount);
    default: return 0;
    }
}

bool EventManager::IsGoalReached(int32_t index, int32_t type) const {
    const EventRecord* e = GetEvent(index);
    if (!e || type < 0 || type >= GOAL_COUNT) return false;
    const int32_t value = PlayerValue(type);
    // Wrecks are a limit and the other types a minimum: a wreck goal of 3 holds at 3 and fails at
    // 4. Unset goals are not filtered here; GetNextGoalLevel steps over them.
    return type == GOAL_WRECKS ? e->m_goals[type] >= value : value >= e->m_goals[type];
}

void EventManager::FormatGoalProgress(int32_t index, int32_t type, std::string& out) const {
    out.clear();
    const EventRecord* e = GetEvent(index);
    if (!e || type < 0 || type >= GOAL_COUNT) return;
    const int32_t current = PlayerValue(type);
    const int32_t goal = e->m_goals[type];
    // Progress is capped at the goal, so 120 of 100 shows as 100/100. Wrecks stay uncapped, so
    // going over the limit shows, as in 5/3.
    const int32_t shown = type != GOAL_WRECKS && goal < current ? goal : current;
    std::string shownText, goalText;
    const char* label = "";
    if (TextManager* texts = TextManager::GetInstance()) {
        texts->FormatInt(shown, shownText, false);
        texts->FormatInt(goal, goalText, false);
        // A null text keeps the empty label, since appending a null pointer to a string is
        // undefined.
        if (const char* text = texts->GetText(kGoalLabelText + type)) label = text;
    } else {
        shownText = std::to_string(shown);
        goalText = std::to_string(goal);
    }
    out = shownText + "/" + goalText + " " + label;
}

void EventManager::MakeEventAvailable(int32_t index) {
    EventRecord* e = At(index);
    // Opens locked and waiting events as seen (1), not as new (2) the way
    // CareerManager::UnlockAllCups does. Open and completed events keep their state.
    if (e && (e->m_state == 0 || e->m_state == 3)) e->m_state = 1;
}

void EventManager::MakeAllEventsAvailable() {
    for (int32_t i = 0; i < GetEventCount(); ++i) MakeEventAvailable(i);
}

int32_t EventManager::CollectCarsToUnlock(std::vector<int32_t>& out) const {
    // Counts through ids, not positions, hence the lookup; an event whose id is not below the
    // event count adds no cars.
    for (int32_t id = 0; id < GetEventCount(); ++id) {
        const int32_t index = FindEvent(id);
        if (index < 0) {
            // The table lacks this id: nothing to take from it.
            zorvik::os::Log::writef(1, "Event ID %d: not in the table", id);
            continue;
        }
        const std::vector<int32_t>& cars = m_events[static_cast<std::size_t>(index)].m_cars;
        if (cars.empty()) {
            zorvik::os::Log::writef(1, "Event ID %d: no cars to unlock", id);
            continue;
        }
        zorvik::os::Log::writef(1, "Event ID %d: %d cars", id, cars[0]);
        for (std::size_t i = 1; i < cars.size(); ++i) {
            // Entries the caller left in out also count as duplicates, because the list is never
            // cleared here.
            if (std::find(out.begin(), out.end(), cars[i]) != out.end()) {
                zorvik::os::Log::writef(1, "Car ID %d: already in the list", cars[i]);
                continue;
            }
            out.push_back(cars[i]);
        }
    }
    std::sort(out.begin(), out.end());
    // Runs after the sort so that these cars stay in front. Each goes in before the last, which
    // reverses them: cars 7 and 3 end as 42, 45, 38, 29, 44, 3, 7, and 7 is returned.
    for (int32_t car : {44, 29, 38, 45, 42}) out.insert(out.begin(), car);
    return static_cast<int32_t>(out.size());
}
