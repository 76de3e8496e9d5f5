// The unlock processing of the event manager: what a completed event and the player's stars open.
#include "profile/EventManager.h"

#include "profile/CareerManager.h"
#include "profile/GameTracking.h"
#include "profile/ProfileManager.h"
#include "profile/UnlockManager.h"

#include "core/Game.h"
#include "core/ItemManagers.h"
#include "race/CarManager.h"
#include "track/TrackList.h"

namespace {

// State 0 means closed, and cups, cars, list items, sponsors and the next event are opened only
// from it, getting 2. States 3 and 4 are used here for events alone, while tracks get 1 when
// opened.
constexpr int32_t kEventCompleted = 4;
constexpr int32_t kEventWaiting = 3;
constexpr int32_t kOpenNew = 2;
constexpr int kParamStarsNeeded = 57;

UnlockManager* Unlocks() { return UnlockManager::ManageInstance(); }

// The game's current cup (a cup id) as a cup index; -1 none.
int32_t CurrentCupIndex(const CareerManager* career) {
    Game* game = Game::GetInstance();
    return game && career ? career->FindCup(game->m_nCurrentCup) : -1;
}

// Items of a count-prefixed list in state 0 become 2, each queued as the kind.
template <typename Manager>
bool OpenItems(const int32_t* list, int32_t kind, int trackingEvent, int32_t trackingBase) {
    Manager* manager = Manager::FindInstance();
    if (!list || !manager || !manager->HasStates()) return false;
    bool opened = false;
    // The first number is the count and the items follow, so a list of 2, 5, 9 tries items 5 and
    // 9.
    for (int32_t n = 0; n < list[0]; ++n) {
        const int32_t item = list[1 + n];
        // The range test comes first, so the state is asked only for items the manager has. An
        // opened item is no longer in state 0, so a repeat in the list or a later race does not
        // queue it again.
        if (item < 0 || item >= manager->GetItemCount() || manager->GetItemState(item) != 0) continue;
        manager->SetItemState(item, kOpenNew);
        Unlocks()->AddPending(kind, item);
        if (trackingEvent) TrackEvent(trackingEvent, 0, item + trackingBase);
        opened = true;
    }
    return opened;
}

} // namespace

// Track ids start at 1, hence the shift by one: id 1 gives 1664 and id 12 gives 1668.
int32_t EventManager::TrackTrackingCode(int32_t trackId) {
    static constexpr int32_t kCodes[12] = {1664, 1662, 1663, 1665, 1670, 1669, 1672, 1667, 1666, 1671, 1673, 1668};
    return trackId >= 1 && trackId <= 12 ? kCodes[trackId - 1] : 0;
}

// Types 6 and 7 have no code and give 0, as does the -1 that UnlockTrack passes when there is no
// game.
int32_t EventManager::RaceTypeTrackingCode(int32_t raceType) {
    static constexpr int32_t kCodes[10] = {1674, 1675, 1681, 1678, 1676, 1677, 0, 0, 1680, 1679};
    return raceType >= 0 && raceType < 10 ? kCodes[raceType] : 0;
}

void EventManager::UnlockTrack(int32_t trackId) {
    // Only the state change depends on the track list; the queue entry and the tracking event are
    // made either way.
    if (TrackList* tracks = TrackList::FindInstance()) {
        const int32_t index = tracks->FindTrack(trackId);
        if (index >= 0) tracks->SetTrackState(index, 1);
    }
    Unlocks()->AddPending(UnlockManager::kTrack, trackId);
    Game* game = Game::GetInstance();
    TrackEvent(14538, 0, TrackTrackingCode(trackId), RaceTypeTrackingCode(game ? game->m_nRaceType : -1));
}

void EventManager::UnlockCupTracks(int32_t cupNumber) {
    // Rows are indexed by cup number, so rows 0 and 1 are padding, and a 0 inside a row is an
    // empty slot. Cup 2 opens track 4 and then track 2; cup 3 opens track 8 alone.
    static constexpr int32_t kTracks[][2] = {{0, 0}, {0, 0}, {4, 2}, {8, 0}, {9, 0}, {5, 0}, {7, 0}, {12, 0}, {11, 0}, {10, 0}};
    if (cupNumber < 2 || cupNumber > 9) return;
    for (int32_t track : kTracks[cupNumber])
        if (track) UnlockTrack(track);
}

bool EventManager::UnlockByStars() {
    bool result = false;
    CareerManager* career = CareerManager::FindInstance();
    if (!career) return false;
    // Cup by stars, with its tracks and its waiting events.
    const int32_t cup = career->FindCupToUnlock();
    if (cup != -1) {
        if (career->GetCupState(cup) == 0) {
            UnlockCupTracks(cup + 1);
            career->SetCupState(cup, kOpenNew);
            NewUnlockFlag = 1;
            Unlocks()->AddPending(UnlockManager::kCup, career->GetCupId(cup));
            TrackEvent(20226, 0, career->GetCupId(cup) + 1760);
            result = true;
        }
        // This loop stands outside the state test, so waiting events of the found cup are released
        // even when the cup itself was opened earlier. Releasing them does not by itself make the
        // result true.
        for (int32_t n = 0; n < career->GetCupEventCount(cup); ++n) {
            const int32_t index = FindEvent(career->GetCupEventId(cup, n));
            if (index >= 0 && IsEventState(index, kEventWaiting)) SetEventState(index, kOpenNew);
        }
    }
    // Cars by stars, in car order.
    if (CarManager* cars = CarManager::FindInstance()) {
        const int32_t stars = career->GetTotalStars();
        for (int i = 0; i < cars->GetCarCount(); ++i) {
            // The limit is inclusive: a car needing 30 stars opens at a total of exactly 30.
            if (cars->GetCarState(i) != 0 || cars->GetCarParam(i, kParamStarsNeeded) > stars) continue;
            cars->SetCarState(i, kOpenNew);
            // The queue gets the car's parameter 0, while states and tracking codes go by its
            // position in the list.
            Unlocks()->AddPending(UnlockManager::kCar, cars->GetCarParam(i, 0));
            TrackEvent(14537, 0, i < CarManager::kCarTrackingCodeCount ? CarManager::kCarTrackingCodes[i] : 0);
            result = true;
        }
    }
    return result;
}

bool EventManager::UnlockEventRewards(int32_t index) {
    if (!GetEvent(index)) return false;
    bool result = OpenItems<DecalsManager>(GetDecalList(index), UnlockManager::kDecal, 0, 0);
    // The call must stay on the left of the "or": on the right it would be skipped once a decal
    // had opened, and the kits would stay closed.
    result = OpenItems<TuningManager>(GetTuningKitList(index), UnlockManager::kTuningKit, 14536, 1730) || result;
    const int32_t sponsor = GetSponsor(index);
    SponsorMng* sponsors = SponsorMng::FindInstance();
    if (sponsor != -1 && sponsors && sponsors->HasStates() && sponsor >= 0 && sponsor < sponsors->GetItemCount() &&
        sponsors->GetItemState(sponsor) == 0) {
        sponsors->SetItemState(sponsor, kOpenNew);
        Unlocks()->AddPending(UnlockManager::kSponsor, sponsor);
        result = true;
    }
    return result;
}

bool EventManager::CompleteEvent(int32_t index, bool completed) {
    Unlocks()->InitPriorities();
    bool result = false;
    if (completed && GetEvent(index)) {
        // The event is marked completed before the cup is checked below, so it does not hold back
        // its own successor.
        SetEventState(index, kEventCompleted);
        const int32_t nextId = GetNextEventId(index);
        if (nextId != -1) {
            bool cupDone = true;
            // This tests the state given by the table, not the one reached in play. If two such
            // events are in the current cup, finishing the first leaves the next event closed and
            // finishing the second opens it. Without a current cup the loop does not run and the
            // next event opens at once.
            if (IsEventTableState(index, kEventWaiting)) {
                // The next event waits until every waiting event of the current cup is completed.
                CareerManager* career = CareerManager::FindInstance();
                const int32_t cup = CurrentCupIndex(career);
                for (int32_t n = 0; cup >= 0 && n < career->GetCupEventCount(cup); ++n) {
                    const int32_t other = FindEvent(career->GetCupEventId(cup, n));
                    if (other >= 0 && IsEventTableState(other, kEventWaiting) && !IsEventState(other, kEventCompleted))
                        cupDone = false;
                }
            }
            if (cupDone) {
                const int32_t next = FindEvent(nextId);
                // A next event that was already opened or completed keeps its state, but its id is
                // still stored as the last unlocked one below.
                if (next >= 0 && IsEventState(next, 0)) {
                    SetEventState(next, kOpenNew);
                    NewUnlockFlag = 1;
                }
                if (Profile* profile = GetCurrentProfile()) profile->m_lastUnlockedEventId = nextId;
            }
        }
    }
    // Stars are checked even when the event was not completed. Both calls stand on the left of the
    // "or", so neither is skipped because of an earlier unlock.
    result = UnlockByStars() || result;
    if (completed) result = UnlockEventRewards(index) || result;
    if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
    return result;
}

// Saving is left to the caller; the star pack delivery calls this once per star and saves
// afterwards.
bool EventManager::CheckStarUnlocks(int32_t index, bool flag) {
    Unlocks()->InitPriorities();
    bool result = UnlockByStars();
    if (index != -1 && flag) result = UnlockEventRewards(index) || result;
    return result;
}
