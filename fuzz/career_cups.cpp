// The cup table over arbitrary bytes: the reader refuses or reads it whole, and every query of the
// career over what it read stays inside the tables.
#include "profile/CareerManager.h"
#include "profile/EventManager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    EventManager* events = EventManager::ManageInstance();
    if (events->GetEventCount() == 0) {
        std::vector<EventRecord> table(6);
        for (int32_t i = 0; i < 6; ++i) {
            table[static_cast<std::size_t>(i)].m_id = i;
            table[static_cast<std::size_t>(i)].m_state = i % 5;
            table[static_cast<std::size_t>(i)].m_stars = static_cast<int16_t>(i % 4);
        }
        const std::string bytes = career::WriteEventTable(table);
        events->LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    CareerManager cups;
    const bool loaded = cups.LoadFromBytes(data, size);
    if (!loaded && cups.GetCupCount() != 0) __builtin_trap();
    for (int32_t i = -1; i <= cups.GetCupCount(); ++i) {
        const int32_t id = cups.GetCupId(i);
        if (i >= 0 && i < cups.GetCupCount() && cups.FindCup(id) > i) __builtin_trap();
        for (int32_t n = -1; n <= cups.GetCupEventCount(i) && n < 64; ++n) cups.GetCupEventId(i, n);
        cups.IsCupCompleted(i);
        cups.GetCupStarsNeeded(i);
        int32_t index = i;
        cups.FindNextEvent(index, true, id, i);
        cups.FindNextEvent(index, false, 0, i);
    }
    const int32_t percent = cups.GetCompletionPercent();
    if (percent < 0 || percent > 100) __builtin_trap();
    cups.GetReachedCupId();
    cups.FindCupToUnlock();
    cups.GetTotalStars();
    cups.UnlockAllCups();
    // The cups' writes reach the shared events: start the next input from the table as read.
    EventManager::ManageInstance(true);
    return 0;
}
