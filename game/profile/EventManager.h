// The career's events, read from "file01e.bin": per event its track, race type, star thresholds,
// up to four goals, opponents, money multiplier and what completing it unlocks, with the state and
// stars the player reached (saved in the profile). Operations that take an event index check it:
// an index the table lacks reads as 0, -1 or nothing and is never written.
#pragma once

#include "core/Singleton.h"
#include "profile/CareerTables.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorvik::io {
class IFileSystem;
}

class EventManager : public Singleton<EventManager> {
public:
    enum GoalType : int32_t { GOAL_DRIFT = 0, GOAL_TAKEDOWNS = 1, GOAL_WRECKS = 2, GOAL_COLLECT = 3, GOAL_COUNT = 4 };
    // Text pack 6, entry 348 + goal type: the goal labels.
    static constexpr int32_t kGoalLabelText = (6 << 16) | 348;

    EventManager() = default;
    ~EventManager() override = default;

    // Reads "file01e.bin" through the file system (the game's when null). A missing or damaged
    // table leaves no events and logs why; false then.
    bool Load(zorvik::io::IFileSystem* fileSystem = nullptr);
    bool LoadFromBytes(const uint8_t* data, std::size_t size);

    int32_t GetEventCount() const { return static_cast<int32_t>(m_events.size()); }
    // Null for an index the table lacks.
    const EventRecord* GetEvent(int32_t index) const;

    int32_t GetEventId(int32_t index) const;
    int32_t FindEvent(int32_t id) const;
    // The low 16 bits of the state word; -1 for an index the table lacks.
    int32_t GetEventState(int32_t index) const;
    void SetEventState(int32_t index, int32_t state);
    bool IsEventState(int32_t index, int32_t state) const;
    bool IsEventTableState(int32_t index, int32_t state) const;
    int32_t GetEventStars(int32_t index) const;
    void SetEventStars(int32_t index, int32_t stars);
    int32_t GetEventTrackId(int32_t index) const;
    int32_t GetEventRaceType(int32_t index) const;
    // The localised name of the event's race type; "" for an index the table lacks.
    const char* GetEventRaceTypeName(int32_t index) const;
    // Element n of the race parameter list, element 0 its count; 0 when absent.
    int32_t GetEventListEntry(int32_t index, int32_t n) const;
    int32_t GetEventParam(int32_t index, int32_t n) const { return GetEventListEntry(index, n); }
    int32_t GetOpponentClassMin(int32_t index) const;
    int32_t GetOpponentClassMax(int32_t index) const;
    float GetMoneyMultiplier(int32_t index) const;
    int32_t GetNextEventId(int32_t index) const;
    int32_t GetSponsor(int32_t index) const;
    // The count-prefixed lists; null when the event has none.
    const int32_t* GetCarList(int32_t index) const;
    const int32_t* GetTuningKitList(int32_t index) const;
    const int32_t* GetDecalList(int32_t index) const;

    // A text id picked from the event's intro range with the module's generator; -1 for an index
    // the table lacks; the first text when the range is empty or reversed.
    int32_t PickIntroTextId(int32_t index);
    // The generator's seed (set from the clock at start-up).
    static void SetIntroSeed(uint32_t seed);
    static uint32_t GetIntroSeed();

    // n 1, 2, 3: threshold 1, 2, 3; otherwise -1.
    int32_t GetPlaceReward(int32_t index, int32_t n) const;
    // 0..3 stars for a result value.
    int32_t GetResultStars(int32_t index, int32_t value) const;
    // The goal of type 0..3; 0 for other types.
    int32_t GetGoalThreshold(int32_t index, int32_t type) const;
    // The first set goal after `from` (-1: from goal 0), or -1.
    int32_t GetNextGoalLevel(int32_t index, int32_t from) const;
    // Against the player's race values (PlayerRaceValues.h).
    bool IsGoalReached(int32_t index, int32_t type) const;
    // "<shown>/<goal> <label>"; empty for a type outside 0..3 or an index the table lacks.
    void FormatGoalProgress(int32_t index, int32_t type, std::string& out) const;

    // State 0 or 3 becomes 1.
    void MakeEventAvailable(int32_t index);
    void MakeAllEventsAvailable();
    // The cars of the events with ids 0..count - 1, each once, sorted, after the five cars that
    // always lead the order (42, 45, 38, 29, 44); the number of cars.
    int32_t CollectCarsToUnlock(std::vector<int32_t>& out) const;

    // The unlock processing after a race (docs/profile-saves.md): the event completed, the next
    // event, a cup by stars with its tracks and waiting events, cars by stars, the event's decals,
    // kits and sponsor; each opening queued with the unlock manager. Saves the profile. True when
    // something was unlocked.
    bool CompleteEvent(int32_t index, bool completed);
    // The same without completing an event and without saving (index -1: no event's rewards).
    bool CheckStarUnlocks(int32_t index, bool flag);
    // Opens a track (state 1), queues it and tracks it.
    void UnlockTrack(int32_t trackId);
    // The tracks a cup opens (cup number = cup index + 1).
    void UnlockCupTracks(int32_t cupNumber);
    // Tracking codes of the unlock events; 0 for values without one.
    static int32_t TrackTrackingCode(int32_t trackId);
    static int32_t RaceTypeTrackingCode(int32_t raceType);

    // Set when the unlock processing opened a cup or an event; the menus read and clear it.
    uint8_t NewUnlockFlag = 0;

private:
    bool UnlockByStars();
    bool UnlockEventRewards(int32_t index);
    EventRecord* At(int32_t index);
    // The player's value for a goal type, as a whole number.
    static int32_t PlayerValue(int32_t type);

    std::vector<EventRecord> m_events;
};
