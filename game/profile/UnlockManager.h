// What the last unlock processing opened, waiting for the unlocked-items screen, in a fixed order
// of kinds once sorted: cup, event, track, car, tuning kit, decal, sponsor.
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <map>
#include <vector>

struct UnlockInfos {
    int32_t type; // 0 car, 1 tuning kit, 2 decal, 3 event, 4 cup, 5 sponsor, 6 track
    int32_t id;
};
static_assert(sizeof(UnlockInfos) == 8);

class UnlockManager : public Singleton<UnlockManager> {
public:
    enum Type { kCar = 0, kTuningKit = 1, kDecal = 2, kEvent = 3, kCup = 4, kSponsor = 5, kTrack = 6 };

    // The first entry; null when the list is empty.
    UnlockInfos* GetFirstPending();
    void PopFirstPending();
    void ClearPending() { m_pending.clear(); }
    void AddPending(int32_t type, int32_t id) { m_pending.push_back({type, id}); }
    // Stable by the kinds' priorities.
    void SortPending();
    // The first call fills the priorities and empties the list; later calls do nothing.
    void InitPriorities();

    const std::vector<UnlockInfos>& Pending() const { return m_pending; }

private:
    int32_t Priority(int32_t type) const;

    std::vector<UnlockInfos> m_pending;
    std::map<int32_t, int32_t> m_priorities;
    bool m_bPrioritiesSet = false;
};
