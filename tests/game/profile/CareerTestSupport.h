// Small career tables for the profile tests: records made in code, written with the game's table
// writer and loaded into the event and career managers.
#pragma once

#include "profile/CareerManager.h"
#include "profile/CareerTables.h"
#include "profile/EventManager.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace careertest {

// An event with the given id and state, its lists empty.
inline EventRecord event(int32_t id, int32_t state = 0) {
    EventRecord e;
    e.m_id = id;
    e.m_state = state;
    e.m_tableState = state;
    return e;
}

// A counted list as the tables hold it (count first); empty for none.
inline std::vector<int32_t> counted(std::initializer_list<int32_t> values) {
    if (values.size() == 0) return {};
    std::vector<int32_t> out{static_cast<int32_t>(values.size())};
    out.insert(out.end(), values);
    return out;
}

inline CupRecord cup(int32_t id, int32_t state, int32_t starsNeeded, std::initializer_list<int32_t> events) {
    CupRecord c;
    c.m_id = id;
    c.m_state = state;
    c.m_starsNeeded = starsNeeded;
    c.m_nameText = 3 << 16 | id;
    c.m_events = counted(events);
    if (c.m_events.empty()) c.m_events = {0};
    return c;
}

inline bool loadEvents(EventManager& manager, const std::vector<EventRecord>& events) {
    const std::string bytes = career::WriteEventTable(events);
    return manager.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

inline bool loadCups(CareerManager& manager, const std::vector<CupRecord>& cups) {
    const std::string bytes = career::WriteCupTable(cups);
    return manager.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace careertest
