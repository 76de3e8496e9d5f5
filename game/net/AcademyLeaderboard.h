// The academy's web component: race-time submission, weekly rank pages and the weekly challenge
// (the service's track and car with the best times) shown on the main menu. Requests are game
// functions ("g|"), so replies come back with 500 added. Chains run from the reply handlers:
// 532 → (614 from the second week on) → 530 → 531 → 612, and a short rank page 613 → 612.
// Neither success nor error replies reach the listener; the owner polls the fields.
#pragma once

#include "Online/KVXPlayerComponent.h"
#include "Online/XPlayerPayload.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace swfplayer {
class as_value;
}

// What the academy reaches of the rest of the game. The owner fills them from the game object,
// the track list, the car manager, the menu movie manager and the current game state.
struct AcademyHooks {
    // "%02d:%02d.%03d" of a non-negative time.
    std::function<std::string(int32_t ms)> formatRaceTime;
    std::function<int32_t()> trackCount;
    std::function<int32_t()> carCount;
    // -1 when no car has the id.
    std::function<int32_t(int32_t id)> carIndexById;
    std::function<int32_t(int32_t menuId, const char* path, const char* method, const swfplayer::as_value* args,
                          int32_t count)>
        callMethod;
    // The name of the game state on top, or null.
    std::function<const char*()> currentStateName;
    // The main menu's displayed car; -1 removes it.
    std::function<void(int32_t carIndex)> setShownCar;
};

class AcademyLeaderboard : public KVXPlayerWebComponent {
public:
    static constexpr int32_t kMenuId = 5;
    static constexpr const char* kNoTime = "--:--.---";
    // The menu's track order; a challenge track t is passed as the entry before position t.
    static constexpr int32_t kTrackOrder[12] = {0, 4, 1, 3, 7, 2, 8, 5, 6, 11, 10, 9};
    static int32_t MenuTrackNumber(int32_t track);

    explicit AcademyLeaderboard(AcademyHooks hooks);
    ~AcademyLeaderboard() override;

    int32_t SendSubmitScore(int32_t score, int32_t rl);
    // week -1: the current week.
    int32_t SendGetRankPage(int32_t week, int32_t page);
    int32_t SendGetRankPageFiltered(int32_t week, int32_t p, int32_t x);
    int32_t SendGetChallenge();

    int32_t OnSuccess(int32_t functionId) override;
    int32_t OnFailure(int32_t functionId) override;
    // The reply handlers proper (reported id and the payload after the status).
    void HandleReply(int32_t functionId, std::string_view payload);

    // "updateAcademyChallenge" with the held challenge values (and, on the main menu, its car).
    void ShowChallenge();

    // -1 while no names are held.
    int32_t GetEntryCount() const;
    const char* GetEntryName(int32_t index) const;
    int32_t GetEntryRank(int32_t index) const;
    int32_t GetEntryScore(int32_t index) const;

    int32_t m_submitStatus = 0;
    int32_t m_entryCount = kXPlayerNoData;
    std::vector<std::string> m_entryNames;
    std::vector<int32_t> m_entryRanks;
    std::vector<int32_t> m_entryScores;
    std::vector<std::vector<int32_t>> m_entryExtras;
    int32_t m_extraCount = 0;
    int32_t m_playerRank = kXPlayerNoData;
    int32_t m_playerScore = kXPlayerNoData;
    std::vector<int32_t> m_playerExtras;
    bool m_challengeMode = false;
    int32_t m_carIndex = -1;
    int32_t m_trackIndex = -1;
    int32_t m_challengeCar = -1;
    int32_t m_challengeTrack = -1;
    int32_t m_challengeValue = -1;
    int32_t m_challengeValueA = -1;
    int32_t m_challengeValueB = -1;
    int32_t m_valueA = -1;
    int32_t m_valueB = -1;
    int32_t m_previousWeekValue = -1;
    int32_t m_week = -1;
    bool m_pageRequest = true;
    bool m_listReady = false;

protected:
    // Sends a request text; the chained requests go through here too.
    virtual int32_t Dispatch(const std::string& text, bool post);

private:
    std::string Head(int32_t function) const;
    std::string AroundPlayerText(int32_t p, int32_t x) const;
    void FreeList();
    void ReadEntries(XPlayerFields& fields, int32_t count);
    void ReadAroundPlayer(std::string_view rest);

    AcademyHooks m_hooks;
};
