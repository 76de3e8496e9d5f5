// The career's two data tables as the game reads them: "file01c.bin" (the cups) and "file01e.bin"
// (the events), little-endian 32-bit words with counted lists (a count, then that many words).
// The layouts are in docs/career-tables.md. Every count is checked against the bytes left before
// anything is made, so a damaged table is refused whole with the reason, never half read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace career {

inline constexpr const char* kCupFileName = "file01c.bin";
inline constexpr const char* kEventFileName = "file01e.bin";

inline constexpr int32_t kRaceTypeCount = 10;
// How many values of its race parameter list each race type reads (the race set-up reads list
// elements 1..n; element 0 is the count).
inline constexpr int32_t kRaceParametersRead[kRaceTypeCount] = {1, 0, 2, 1, 2, 2, 0, 0, 2, 4};
// 0 for a type outside 0..9.
int32_t RaceParametersRead(int32_t raceType);

// Words of a cup without its events and of an event with every list empty.
inline constexpr std::size_t kCupFixedWords = 5;
inline constexpr std::size_t kEventFixedWords = 24;

} // namespace career

// One cup of the career.
struct CupRecord {
    int32_t m_id = 0;
    int32_t m_nameText = 0;
    // The count, then the cup's event ids in playing order (always present, count 0 for none).
    std::vector<int32_t> m_events;
    // 0 locked, 1 open and seen, 2 open and new.
    int32_t m_state = 0;
    int32_t m_starsNeeded = 0;
};

// One event of the career. The lists hold their count first and are empty (none) when the table
// gives a count of 0.
struct EventRecord {
    int32_t m_id = 0;
    int32_t m_track = 0;
    int32_t m_raceType = 0;
    int32_t m_threshold3 = -1;
    int32_t m_threshold2 = -1;
    int32_t m_threshold1 = -1;
    int32_t m_goals[4] = {-1, -1, -1, -1};
    float m_moneyMultiplier = 1.f;
    int32_t m_nextEvent = -1;
    int32_t m_value = 0;
    int32_t m_opponentClassMin = 0;
    int32_t m_opponentClassMax = 0;
    int32_t m_firstIntroText = -1;
    int32_t m_lastIntroText = -1;
    std::vector<int32_t> m_listA;
    std::vector<int32_t> m_cars;
    std::vector<int32_t> m_tuningKits;
    std::vector<int32_t> m_decals;
    std::vector<int32_t> m_raceParameters;
    int32_t m_sponsor = -1;
    // 0 locked, 1 open and seen, 2 open and new, 3 waiting for its cup, 4 completed; read as the
    // low 16 bits of the word.
    int32_t m_state = 0;
    // The state as the table gives it; never changed.
    int32_t m_tableState = 0;
    int16_t m_stars = 0;
};

namespace career {

// Reads a whole table. On failure out is emptied and error names the place and the reason.
bool ReadCupTable(const uint8_t* data, std::size_t size, std::vector<CupRecord>& out, std::string& error);
bool ReadEventTable(const uint8_t* data, std::size_t size, std::vector<EventRecord>& out, std::string& error);

// The table bytes of records (the content tool's writer and the tests use them).
std::string WriteCupTable(const std::vector<CupRecord>& cups);
std::string WriteEventTable(const std::vector<EventRecord>& events);

} // namespace career
