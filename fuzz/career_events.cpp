// The event table over arbitrary bytes: the reader refuses or reads it whole, and every query
// stays inside the table and its lists.
#include "profile/EventManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Loads the input into a fresh local table, then asks each kind of query for each event index and
// traps on an answer outside its range. A refused input doesn't end the run: the queries then go
// over an empty table.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    EventManager events;
    const bool loaded = events.LoadFromBytes(data, size);
    if (!loaded && events.GetEventCount() != 0) __builtin_trap();
    std::string text;
    // With 3 events, i runs from -1 to 3, so both ends are overstepped by one.
    for (int32_t i = -1; i <= events.GetEventCount(); ++i) {
        events.FindEvent(events.GetEventId(i));
        for (int32_t n = -1; n < 8; ++n) events.GetEventListEntry(i, n);
        const int32_t pick = events.PickIntroTextId(i);
        if (const EventRecord* e = events.GetEvent(i)) {
            // An inverted range has no valid pick and isn't judged: 5 to 7 must give 5, 6 or 7,
            // while 7 to 5 accepts anything.
            if (e->m_firstIntroText <= e->m_lastIntroText && (pick < e->m_firstIntroText || pick > e->m_lastIntroText))
                __builtin_trap();
        }
        const int32_t stars = events.GetResultStars(i, 1500);
        if (stars < 0 || stars > 3) __builtin_trap();
        for (int32_t goal = -1; goal <= 4; ++goal) {
            events.GetNextGoalLevel(i, goal);
            events.IsGoalReached(i, goal);
            events.FormatGoalProgress(i, goal, text);
        }
        events.MakeEventAvailable(i);
    }
    std::vector<int32_t> cars;
    // Holds for a refused input too, so at least five cars must come back even from an empty
    // table.
    if (events.CollectCarsToUnlock(cars) != static_cast<int32_t>(cars.size()) || cars.size() < 5) __builtin_trap();
    return 0;
}
