/*
 * Judges the counters that race code writes into the manager and turns them into trophies.
 * CheckRaceTrophies looks at m_bRaceEnded and runs either the checks for a race under way or those
 * for its end; both give trophies through AwardTrophy, which drops the ones already held, so the
 * checks may run again and again. Reset has to come between races, because the counters add up.
 * Trophies whose save failed outlive Reset in m_unsaved, and the alert about them is held back
 * while m_bRaceRunning is set.
 */
#include "profile/TrophyManager.h"

#include "profile/EventManager.h"
#include "profile/Profile.h"

#include "core/Game.h"
#include "core/GameShell.h"

#include "os.h"

#include <algorithm>

namespace {

int32_t RaceType() {
    Game* game = Game::GetInstance();
    return game ? game->m_nRaceType : 0;
}

// The upper bound is the length of m_lapJump and m_lapPosition, which the end checks index by lap.
// In a race of 5 laps the first 3 are judged.
int32_t LapCount() {
    Game* game = Game::GetInstance();
    return game ? std::clamp(game->m_nLapCount, 0, 3) : 0;
}

bool IsCareerEvent() {
    Game* game = Game::GetInstance();
    return game && game->m_bEventRace;
}

} // namespace

TrophyRaceHooks& GetTrophyRaceHooks() {
    static TrophyRaceHooks hooks;
    return hooks;
}

// Also runs from the constructor; the member initialisers have cleared m_bAlertPending by then, so
// no alert is raised there. For a race that was left before its end, this is where the held-back
// alert comes out.
void TrophyManager::Reset() {
    m_bRaceRunning = false;
    ShowPendingAlert();
    std::fill(std::begin(m_lapJump), std::end(m_lapJump), 0.f);
    std::fill(std::begin(m_lapPosition), std::end(m_lapPosition), 0);
    m_position = m_raceStars = m_takedowns = m_wrecks = 0;
    m_jumpDistance = m_driftDistance = 0.f;
    m_nitroPickups = 0;
    m_bWallHit = m_bCarContact = m_bControlledTakedown = false;
    m_reservedValue = 0.f;
    // In seconds, and far above the 10 that trophy 21 asks for, so fewer than three takedowns
    // can't win it.
    m_shortestThreeTakedowns = 3600.f;
    m_raceScore = m_winRun = 0;
    m_bRaceEnded = false;
    m_longestDrift = 0.f;
    m_takedownTimes.clear();
    m_takedownsPerVictim.clear();
    m_takedownsPerEffect.clear();
    m_contactTimes.clear();
    m_announcements.clear();
    m_raceTrophies.clear();
}

void TrophyManager::AwardTrophy(int32_t trophy) {
    if (trophy < 0 || trophy >= kTrophyCount) return;
    Profile* profile = GetCurrentProfile();
    if (!profile) return;
    // The range check above keeps the shift below 30, inside the 32-bit word; trophy 5 gives the
    // value 32.
    const uint32_t bit = 1u << trophy;
    if (profile->m_trophies & bit) return;
    // The bit is set before the send, so a failed write neither takes the trophy away nor has it
    // announced twice.
    profile->m_trophies |= bit;
    m_announcements.push_back(trophy);
    m_raceTrophies.push_back(trophy);
    // The social portal hears of it through the shell; trophies whose write failed before go
    // again, oldest first, so that its file catches up.
    m_unsaved.push_back(trophy);
    // Stops at the first failure with that trophy still at the front. If 5 failed earlier and 8 is
    // won now, 5 goes first, and 8 waits behind it should 5 fail again. The next try comes with
    // the next newly won trophy.
    while (!m_unsaved.empty()) {
        std::string error;
        if (!GetGameShell().SendTrophyToPortal(m_unsaved.front(), error)) {
            ReportSaveFailure(m_unsaved.front(), error);
            return;
        }
        m_unsaved.erase(m_unsaved.begin());
    }
    // Reached once the queue is empty, so the error text is out of date and a later failure may
    // alert the player again.
    m_saveError.clear();
    m_bSaveFailureShown = false;
}

// The log line is written at every failure, the alert is not. An empty error gets a text of its
// own, because GetSaveError tells failure by a text that is not empty.
void TrophyManager::ReportSaveFailure(int32_t trophy, const std::string& error) {
    m_saveError = error.empty() ? "the trophy file could not be written" : error;
    zorvik::os::Log::writef(3, "trophies: trophy %d not saved: %s; the trophy file keeps the trophies saved before",
                            trophy, m_saveError.c_str());
    // Once until a write goes through again: a full disk would otherwise alert at every trophy.
    if (m_bSaveFailureShown) return;
    m_bSaveFailureShown = true;
    // An alert takes the keys: a race under way tells it when it ends (or is left).
    m_bAlertPending = true;
    if (!m_bRaceRunning) ShowPendingAlert();
}

void TrophyManager::ShowPendingAlert() {
    if (!m_bAlertPending) return;
    m_bAlertPending = false;
    const std::string message = "Your new trophy could not be saved (" + m_saveError +
                                "). The trophy file on the disk keeps the trophies saved before; free some space "
                                "or make the folder writable to keep them safely.";
    GetGameShell().ShowAlert(message.c_str(), kSaveFailedTitle, "OK");
}

int32_t TrophyManager::PopPendingTrophy() {
    if (m_announcements.empty()) return -1;
    // The trophy stays in m_raceTrophies, which is a separate list.
    const int32_t trophy = m_announcements.front();
    m_announcements.pop_front();
    return trophy;
}

// Keeps a window of the last three times and the shortest span seen. Takedowns at 1000, 5000, 9000
// and 12000 ms give spans of 8 s and then 7 s, so 7 remains. Times must arrive in rising order, or
// the span comes out too small.
void TrophyManager::AddTakedown(int32_t timeMs, int32_t victim) {
    m_takedownTimes.push_back(timeMs);
    ++m_takedownsPerVictim[victim];
    if (m_takedownTimes.size() > 3) m_takedownTimes.pop_front();
    if (m_takedownTimes.size() == 3) {
        const float span = static_cast<float>(m_takedownTimes.back() - m_takedownTimes.front()) / 1000.f;
        m_shortestThreeTakedowns = std::min(m_shortestThreeTakedowns, span);
    }
}

void TrophyManager::AddEffectTakedown() {
    const TrophyRaceHooks& hooks = GetTrophyRaceHooks();
    if (!hooks.pauseEffectOn || !hooks.pauseEffectOn()) return;
    // Counted under the number of the activation, so that takedowns from two separate activations
    // don't add up to one trophy 22.
    ++m_takedownsPerEffect[hooks.pauseEffectActivations ? hooks.pauseEffectActivations() : 0];
}

void TrophyManager::AddContactTime(int32_t car, int32_t timeMs) {
    std::list<int32_t>& times = m_contactTimes[car];
    times.push_back(timeMs);
    while (times.size() > 3) times.pop_front();
}

void TrophyManager::CheckRaceTrophies() {
    const int32_t raceType = RaceType();
    // Set before the checks, because AwardTrophy may fail to save inside them: during the race the
    // alert then waits, at the end it shows at once.
    m_bRaceRunning = !m_bRaceEnded;
    if (!m_bRaceEnded) {
        CheckRunning(raceType);
    } else {
        CheckRaceEnd(raceType);
        ShowPendingAlert();
    }
}

void TrophyManager::CheckRunning(int32_t /*raceType*/) {
    // The steps start at 15, 25 and 35 pickups. With 25, trophies 2 and 3 are given and 4 is not;
    // the takedown steps below work the same way at 5, 10 and 15.
    if (m_nitroPickups > 14) {
        AwardTrophy(2);
        if (m_nitroPickups > 24) {
            AwardTrophy(3);
            if (m_nitroPickups > 34) AwardTrophy(4);
        }
    }
    if (m_takedowns > 4) {
        AwardTrophy(5);
        if (m_takedowns > 9) {
            AwardTrophy(6);
            if (m_takedowns > 14) AwardTrophy(7);
        }
    }
    if (m_jumpDistance >= 500.f) AwardTrophy(11);
    if (m_jumpDistance >= 1000.f) AwardTrophy(12);
    if (m_jumpDistance >= 1500.f) AwardTrophy(13);
    if (m_bControlledTakedown) AwardTrophy(19);
    if (m_shortestThreeTakedowns <= 10.f) AwardTrophy(21);
    // Three takedowns within a single activation are needed; one such activation is enough, hence
    // the break.
    for (const auto& [activation, count] : m_takedownsPerEffect)
        if (count > 2) {
            AwardTrophy(22);
            break;
        }
    if (m_reservedValue >= 480.f) AwardTrophy(25);
    if (m_longestDrift >= 1000.f) AwardTrophy(27);
}

void TrophyManager::CheckRaceEnd(int32_t raceType) {
    if (m_position == 1 && raceType != 2) AwardTrophy(0);
    if (m_winRun > 2) AwardTrophy(1);
    if (m_position < 4 || m_raceStars > 0) {
        // Each limit is tested by itself: a distance of 2500 gives trophies 8 and 9 but not 10.
        if (m_driftDistance >= 1000.f) AwardTrophy(8);
        if (m_driftDistance >= 2000.f) AwardTrophy(9);
        if (m_driftDistance >= 3000.f) AwardTrophy(10);
    }
    // A career event must have earned a star before a clean race counts; outside career events the
    // result does not matter.
    if (m_raceStars > 0 || !IsCareerEvent()) {
        if (m_wrecks == 0) AwardTrophy(14);
        if (!m_bWallHit) AwardTrophy(15);
        if (!m_bCarContact && raceType != 2 && raceType != 9) AwardTrophy(16);
    }
    if (m_driftDistance >= 500.f && raceType == 5) AwardTrophy(17);
    if (m_wrecks == 0 && m_position == 1 && raceType == 4) AwardTrophy(18);

    const TrophyRaceHooks& hooks = GetTrophyRaceHooks();
    const int32_t cars = hooks.raceCarCount ? hooks.raceCarCount() : 0;
    if (raceType == 8 && m_raceStars > 0 && hooks.carScore && cars > 0) {
        int64_t sum = 0;
        for (int32_t car = 0; car < cars; ++car) sum += hooks.carScore(car);
        // Car 0 needs at least half of the total, its own score included. Scores of 300, 200 and
        // 100 pass, as 600 >= 600. Doubling in 64 bits avoids both the rounding of a division and
        // overflow.
        if (2 * static_cast<int64_t>(hooks.carScore(0)) >= sum) AwardTrophy(20);
    }
    const int32_t laps = LapCount();
    if (m_position < 4) {
        bool high = true;
        // One checked lap without a jump above 7 loses the trophy; exactly 7 is not enough.
        for (int32_t lap = 0; lap < laps; ++lap) high = high && m_lapJump[lap] > 7.f;
        if (high) AwardTrophy(23);
    }
    bool ledEveryLap = true;
    for (int32_t lap = 0; lap < laps; ++lap) ledEveryLap = ledEveryLap && m_lapPosition[lap] == 1;
    if (ledEveryLap && raceType != 2 && raceType != 8) AwardTrophy(24);
    if (EventManager* events = EventManager::FindInstance()) {
        bool all = true;
        for (int32_t i = 0; i < events->GetEventCount(); ++i) all = all && events->IsEventState(i, 4);
        if (all) AwardTrophy(26);
    } else {
        AwardTrophy(26);
    }
    // A race without opponents has nobody to take down.
    if (hooks.raceCarCount && cars > 1 && raceType != 2 && raceType != 3 && raceType != 9) {
        bool everyVictim = true;
        // Car 0 is left out, so with 4 cars the victims 1, 2 and 3 must each appear. The lookup
        // uses find because operator[] would add empty entries to the map.
        for (int32_t car = 1; car < cars; ++car) {
            const auto found = m_takedownsPerVictim.find(car);
            everyVictim = everyVictim && found != m_takedownsPerVictim.end() && found->second > 0;
        }
        if (everyVictim) AwardTrophy(28);
    }
    // The finished race has to be in m_racesFinished before this check runs, or the 50th race
    // gives the trophy one race late.
    if (Profile* profile = GetCurrentProfile(); profile && profile->m_racesFinished >= 50) AwardTrophy(29);
}
