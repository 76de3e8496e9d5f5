/*
 * Spreads the reports of the player's car over three places: the keeper's own race totals, the
 * current profile and the trophy manager. The last two are looked up on each call and skipped when
 * absent, while the keeper's totals still count. Reset clears the keeper's totals alone and leaves
 * the profile and the trophy manager as they are.
 */
#include "race/RaceRecordKeeper.h"

#include "profile/Profile.h"
#include "profile/TrophyManager.h"
#include "race/RaceCar.h"
#include "track/Scene.h"
#include "track/TrackList.h"

#include "core/Game.h"

#include <algorithm>

namespace {

TrophyManager* trophies() { return TrophyManager::FindInstance(); }

// The lap the player's car runs now (1 the first), 0 without one.
int playerLap() {
    Game* game = Game::GetInstance();
    Scene* scene = game ? game->GetScene() : nullptr;
    RaceCar* player = scene ? scene->GetRaceCar(0) : nullptr;
    return player ? player->m_lap : 0;
}

} // namespace

void RaceRecordKeeper::Reset() {
    m_wrecks = 0;
    m_jumpDistance = 0.f;
    m_bestLapMs = 0;
}

void RaceRecordKeeper::BestLap(int track, int lapMs) {
    if (lapMs <= 0) return;
    // 0 stands for no lap yet and needs its own test, as no valid time is below it. Laps of 62000,
    // 60500 and 61000 ms leave 60500.
    if (m_bestLapMs == 0 || lapMs < m_bestLapMs) m_bestLapMs = lapMs;
    Profile* profile = GetCurrentProfile();
    TrackList* tracks = TrackList::FindInstance();
    // Every valid lap is passed on, not only a new best of this race. The record goes under the
    // track id from the header, not under the list index.
    if (profile && tracks && track >= 0 && track < tracks->GetTrackCount())
        profile->UpdateTrackRecord(tracks->GetHeaderWord(track, track::WORD_TRACK_ID), static_cast<uint32_t>(lapMs));
}

void RaceRecordKeeper::LapPosition(int lap, int position) {
    // The car reports the lap it starts: the lap completed is the one before.
    const int completed = lap - 1;
    // A report of lap 2 stores the position at index 0; a report of lap 1 gives 0 completed laps
    // and is dropped, as is any lap past the third.
    if (TrophyManager* t = trophies(); t && completed >= 1 && completed <= 3) t->m_lapPosition[completed - 1] = position;
}

void RaceRecordKeeper::AddWreck() {
    ++m_wrecks;
    if (Profile* profile = GetCurrentProfile()) ++profile->m_careerWrecks;
}

void RaceRecordKeeper::AddTakedown() {
    if (Profile* profile = GetCurrentProfile()) ++profile->m_careerTakedowns;
}

void RaceRecordKeeper::TakedownRecord(int gameTimeMs, int carIndex) {
    TrophyManager* t = trophies();
    if (!t) return;
    t->AddTakedown(gameTimeMs, carIndex);
    // Counted under the current activation of the track's pause look, when it is on.
    t->AddEffectTakedown();
}

void RaceRecordKeeper::DriftTakedown() {
    if (TrophyManager* t = trophies()) t->m_bControlledTakedown = true;
}

void RaceRecordKeeper::CarContact() {
    if (TrophyManager* t = trophies()) t->m_bCarContact = true;
}

void RaceRecordKeeper::HitRecord(int carIndex, int gameTimeMs) {
    if (TrophyManager* t = trophies()) t->AddContactTime(carIndex, gameTimeMs);
}

// Keeps the greatest height for each of the first three laps, filed under the lap being run,
// whereas LapPosition files under the lap just completed.
void RaceRecordKeeper::JumpHeight(float metres) {
    const int lap = playerLap();
    TrophyManager* t = trophies();
    if (t && lap >= 1 && lap <= 3) t->m_lapJump[lap - 1] = std::max(t->m_lapJump[lap - 1], metres);
}

void RaceRecordKeeper::DriftDistance(float metres) {
    if (TrophyManager* t = trophies()) t->m_longestDrift = std::max(t->m_longestDrift, metres);
}

void RaceRecordKeeper::BestDrift(float metres) {
    Profile* profile = GetCurrentProfile();
    if (profile && metres > profile->m_longestDrift) profile->m_longestDrift = metres;
}

void RaceRecordKeeper::BestAir(float metres) {
    if (metres <= 0.f) return;
    // The race total sums all jumps while the profile keeps the longest: jumps of 20 and 35 m add
    // 55 here and offer 35 as the record.
    m_jumpDistance += metres;
    Profile* profile = GetCurrentProfile();
    if (profile && metres > profile->m_longestJump) profile->m_longestJump = metres;
}

bool RaceRecordKeeper::IsShortcutKnown(int track, int typeIndex) {
    Profile* profile = GetCurrentProfile();
    // Without a profile every shortcut counts as unknown.
    return profile && profile->IsShortcutFound(track, typeIndex) != 0;
}

void RaceRecordKeeper::RecordShortcut(int track, int typeIndex) {
    if (Profile* profile = GetCurrentProfile()) profile->SetShortcutFound(track, typeIndex);
}
