// The multiplayer menu's page (state 11): where the menu movie starts after a race or an online
// launch; and the multiplayer results page (state 50): the players' table and the way back into
// the multiplayer menus.
#pragma once

#include "core/GamePage.h"

#include <cstdint>

// The academy challenge's track stepped by the '1' (down) and '2' (up) keys: down from 3 or less
// wraps to 12, up from 12 to 1; values whose track the track list lacks are skipped (unchanged
// when no value has a track).
int32_t StepAcademyChallengeTrack(int32_t track, bool up);

class GP_MultiplayerMenu : public GamePage {
public:
    static constexpr int32_t kMenuMovie = 5;
    static constexpr int32_t kTextNoConnection = 0x40052;
    static constexpr int32_t kTextOk = 0x40029;

    void Activate() override;
    void OnKey(int action, int key) override;
    bool LoginStarted() const { return m_bLoginStarted; }

private:
    bool m_bLoginStarted = false;
};

class GP_MultiplayerResults : public GamePage {
public:
    static constexpr int32_t kResultsMovie = 14;
    static constexpr int32_t kRefreshMs = 1000;
    static constexpr int32_t kMultiplayerMenuState = 11;

    void Activate() override;
    void Update(int dtMs) override;
    void OnFlashEvent(const char* name, swfplayer::as_object* arguments) override;
    int32_t RefreshTimer() const { return m_refreshMs; }
    // Whether the lobby button is offered for the race that just ended.
    static bool OffersLobby();

private:
    void ShowPlayers();
    void Lobby();
    void MainMenu();
    int32_t m_refreshMs = kRefreshMs;
};
