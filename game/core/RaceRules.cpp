/*
 * Turns a race type and an optional event into the coming race's laps, limits, targets and rule.
 * SetRaceType writes defaults, lets the type's case override them and copies the lap count into
 * the settings last. Event numbers come through a replaceable source, which must be set before an
 * event race is chosen, as parameters otherwise read 0.
 */
#include "core/RaceRules.h"

#include "core/Game.h"

#include <utility>

int32_t g_nRaceRule = 5;

namespace {
EventParamSource& eventParams() {
    static EventParamSource source;
    return source;
}
} // namespace

void SetEventParamSource(EventParamSource source) { eventParams() = std::move(source); }

int32_t GetEventParam(int32_t eventIndex, int32_t k) {
    const EventParamSource& source = eventParams();
    return source ? source(eventIndex, k) : 0;
}

void Game::SetRaceType(int32_t raceType, int32_t eventIndex) {
    // The registered game is the one changed, even when the call is made on another object.
    Game* game = s_pGame ? s_pGame : this;
    RaceSettings& settings = game->m_raceSettings;
    game->m_nRaceType = raceType;
    game->m_nLapCount = 3;
    game->m_nGroupALimit = 5;
    game->m_nGroupBLimit = 1;
    game->m_bEventRace = eventIndex != -1;
    // Targets B and C are not cleared and keep their values until a type 9 or type 8 race writes
    // them.
    settings.TargetA() = 0;
    settings.TimeLimit() = 0;

    const bool event = game->m_bEventRace;
    // The meaning of k depends on the race type: parameter 2 is the rule in type 2 but the time
    // limit in type 5.
    auto param = [eventIndex](int32_t k) { return GetEventParam(eventIndex, k); };
    auto groups = [game](int32_t a, int32_t b) {
        game->m_nGroupAValue = a;
        game->m_nGroupBValue = b;
    };

    switch (raceType) {
    case 0:
        if (event) game->m_nLapCount = param(1);
        groups(1, 1);
        g_nRaceRule = 5;
        break;
    case 1:
        groups(2, 2);
        g_nRaceRule = 5;
        break;
    case 2:
        if (event) game->m_nLapCount = param(1);
        groups(1, 1);
        g_nRaceRule = event ? param(2) : 0;
        break;
    case 3:
        if (event) game->m_nLapCount = param(1);
        groups(1, 1);
        g_nRaceRule = 1;
        break;
    case 4:
        if (event) {
            game->m_nLapCount = param(1);
            game->m_nGroupALimit = param(2);
        }
        groups(0, 1);
        g_nRaceRule = 5;
        break;
    case 5:
        groups(1, 1);
        // Outside an event this is a target of 3 within 180 seconds.
        settings.TargetA() = event ? param(1) : 3;
        settings.TimeLimit() = event ? param(2) : 180;
        g_nRaceRule = 5;
        break;
    case 6:
    case 7:
        // Group values and the rule stay those of the race before.
        break;
    case 8:
        groups(1, 1);
        settings.TargetC() = event ? param(1) : 10;
        settings.TimeLimit() = event ? param(2) : 210;
        g_nRaceRule = 5;
        break;
    case 9:
        game->m_nLapCount = event ? param(1) : 1;
        groups(1, 1);
        settings.TargetB() = event ? param(3) : 100;
        settings.TimeLimit() = event ? param(4) : 180;
        g_nRaceRule = event ? param(2) : 0;
        break;
    default:
        break;
    }
    // Copied after the switch, so an event's lap count of 5 reaches both fields.
    settings.LapCount() = game->m_nLapCount;
}

void RaceStatistics::Reset() {
    goals.clear();
    for (int32_t& c : counters) c = 0;
    for (bool& f : flags) f = false;
    texts[0] = "";
    texts[1] = "";
}

RaceStatistics& GetRaceStatistics() {
    static RaceStatistics stats;
    return stats;
}
