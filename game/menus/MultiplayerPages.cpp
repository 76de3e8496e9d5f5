/*
 * Chooses the page the multiplayer menu movie opens on and runs the results screen after a
 * multiplayer race. The two screens are linked by the request flags in Game::m_netFlags: Lobby and
 * MainMenu on the results screen set them and pop back to the menu state, and the menu's Activate
 * picks the page from them, clearing each one it acts on. The session mode decides what happens to
 * the connection on the way, from a fresh online login to reopening the local room. All pages are
 * shown by calling methods on the movie's root.
 */
#include "menus/MultiplayerPages.h"

#include "menus/FlashDataBase.h"
#include "menus/GS_MenuMain.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"

#include "core/Game.h"
#include "core/GameShell.h"
#include "core/DebugKeys.h"
#include "core/KeyState.h"
#include "core/StateStack.h"
#include "net/AcademyLeaderboard.h"
#include "net/COnlineSession.h"
#include "net/NetworkManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "sound/SoundManager.h"
#include "track/TrackList.h"

#include "swfplayer/as_value.h"
#include "swfplayer/character.h"

#include <cstring>

namespace {

constexpr uint32_t kKeyF3 = 0x10000u;
constexpr uint32_t kKeyOne = 0x8000000u;
// These are bits of the game's key word; the F keys follow kKeyF3 one bit apart, so F5 is 0x10000
// << 2 = 0x40000 and selects entry 2 of the table, test 0.
constexpr uint32_t kKeyTwo = 0x10000000u;
// F3 to F8 in key-bit order and the test each selects.
constexpr int32_t kTestSelections[6] = {8, 10, 0, 2, 4, 6};

NetworkManager& net() { return NetworkManager::GetInstance(); }
bool onlineMode() { return NetworkManager::SessionMode() == NET_SESSION_MODE_ONLINE; }

namespace multiplayer_pages {
// Does nothing when there is no movie manager, so callers need no check of their own.
void callRoot(int32_t movie, const char* method, const swfplayer::as_value* args = nullptr, int32_t count = 0) {
    if (T_SWFManager* movies = T_SWFManager::FindInstance()) movies->CallMethod(movie, "_root", method, args, count);
}
} // namespace multiplayer_pages

void setRequest(Game& game, Game::NetRequest request, bool on) { game.m_netFlags[request] = on; }

// Reading also clears the flag, so a request is acted on once and does not come back at the next
// activation.
bool takeRequest(Game& game, Game::NetRequest request) {
    const bool set = game.m_netFlags[request];
    game.m_netFlags[request] = false;
    return set;
}

void popToMultiplayerMenu(Game& game) { game.GetStateStack()->RequestPopTo(GP_MultiplayerResults::kMultiplayerMenuState); }

namespace multiplayer_pages {
// Never returns null: a missing manager or text gives an empty string, which can go straight into
// an alert.
const char* text(int32_t id) {
    TextManager* texts = TextManager::GetInstance();
    const char* t = texts ? texts->GetText(id) : nullptr;
    return t ? t : "";
}
} // namespace multiplayer_pages

void drawNothing(const swfplayer::display_info&, void*) {}

void requestAcademyChallenge() {
    COnlineSession* session = COnlineSession::Find();
    if (AcademyLeaderboard* academy = session ? session->GetAcademy() : nullptr) academy->SendGetChallenge();
}

} // namespace

// Steps past numbers the track list does not know: going up from 12 tries 1, then 2 if 1 is
// missing, and so on. After 12 failed tries the given track is returned unchanged. Without a track
// list the first candidate is taken.
int32_t StepAcademyChallengeTrack(int32_t track, bool up) {
    const TrackList* tracks = TrackList::FindInstance();
    int32_t value = track;
    for (int tries = 0; tries < 12; ++tries) {
        if (up)
            value = value >= 12 ? 1 : value + 1;
        else
            value = value - 1 < 3 ? 12 : value - 1;
        if (!tracks || tracks->FindTrack(value) != -1) return value;
    }
    return track;
}

// The order decides which page wins. A remote launch that can go online leaves the login and
// next-race requests untouched; otherwise login comes before the next race. The multiplayer menu
// and academy requests are checked afterwards in every case, so a page they open replaces an
// earlier one.
void GP_MultiplayerMenu::Activate() {
    NetworkManager& network = net();
    for (int slot = 0; slot < NetworkManager::kLobbySlots; ++slot) network.RefreshSlot(slot);
    m_bLoginStarted = false;
    Game* game = Game::GetInstance();
    if (!game) return;

    bool onlineLaunch = false;
    if (g_bRemoteLaunchPending) {
        if (GetGameShell().IsWifiConnected() && GetGameShell().HasInternetConnection()) {
            network.InitConnection(NET_SESSION_MODE_ONLINE);
            multiplayer_pages::callRoot(kMenuMovie, "gotoLoggin");
            m_bLoginStarted = true;
            onlineLaunch = true;
        } else if (!g_bRemoteLaunchAlertShown) {
            // The menu can be activated many times while the launch is still pending; the second
            // flag keeps the alert to one showing.
            GetGameShell().ShowAlert(multiplayer_pages::text(kTextNoConnection), "", multiplayer_pages::text(kTextOk));
            g_bRemoteLaunchAlertShown = true;
        }
    }

    if (!onlineLaunch) {
        // The login request is taken once: a later return to this menu starts where it is asked.
        if (takeRequest(*game, Game::kRequestLogin)) {
            multiplayer_pages::callRoot(kMenuMovie, "gotoLoggin");
            // The movie comes back from the race with empty fields: they show what the login
            // would send, so that typing a name does not add to one that cannot be seen.
            if (GS_MenuMain* menu = GS_MenuMain::GetCurrent()) {
                menu->SetLoginTextField("update_Username_txt", game->m_szLoginName, false);
                menu->SetLoginTextField("update_Password_txt", game->m_szLoginPassword, true);
            }
        } else if (takeRequest(*game, Game::kRequestNextRaceLobby)) {
            network.SetPlayerLevel(network.m_playerLevel);
            if (onlineMode()) {
                network.m_bPlayNowPending = false;
                // Online without a next room, the player is taken out of the lobby and matching
                // starts over. The flags change before SendLobbyUserInfo, so the call already
                // finds the new values.
                if (!network.m_bHasNextRoom) {
                    multiplayer_pages::callRoot(kMenuMovie, "nextRaceNotFound");
                    network.m_bSearchAgain = true;
                    network.m_bInLobby = false;
                    network.SendLobbyUserInfo();
                    network.RestartOnlineMatching();
                } else {
                    multiplayer_pages::callRoot(kMenuMovie, "nextRaceLobby");
                }
            } else {
                multiplayer_pages::callRoot(kMenuMovie, "nextRaceLobby");
            }
        }
    }

    // Tested outside the chain above, so it also runs after a login or next-race page was opened.
    if (game->m_netFlags[Game::kRequestMultiMenu]) {
        if (onlineMode()) {
            network.m_bPlayNowPending = false;
            network.m_bInLobby = false;
            network.SendLobbyUserInfo();
        }
        setRequest(*game, Game::kRequestMultiMenu, false);
        multiplayer_pages::callRoot(kMenuMovie, "gotoMultiMenu");
    }

    // Academy mode ends here, not on the results screen, which still needs it to choose between
    // the two menus.
    if (takeRequest(*game, Game::kRequestAcademyMenu)) {
        network.m_bAcademyMode = false;
        multiplayer_pages::callRoot(kMenuMovie, "go_to_academyMenu");
        requestAcademyChallenge();
        network.ResetAcademyWeek();
    }

    // The name field of the first page shows the profile's name.
    if (Profile* profile = GetCurrentProfile()) {
        const swfplayer::as_value name(profile->GetPlayerName());
        multiplayer_pages::callRoot(kMenuMovie, "update_ChangeName_txt", &name, 1);
    }

    T_SWFManager* movies = T_SWFManager::FindInstance();
    if (T_SWFMovie* movie = movies ? movies->GetMovie(kMenuMovie) : nullptr)
        for (const char* path : {"menu_9.RenderCar", "menu_15.RenderCar"})
            if (swfplayer::character* clip = movie->FindCharacter(path))
                movie->SetCharacterDisplayCallback(clip, drawNothing, this);
}

// Works only with debug keys enabled and for action 0. If several F keys go down in one frame, the
// highest wins, since each match overwrites the last.
void GP_MultiplayerMenu::OnKey(int action, int) {
    Game* game = Game::GetInstance();
    if (action != 0 || !game || !DebugKeysEnabled()) return;
    const uint32_t pressed = game->GetWord(KeyState::Pressed);
    for (int i = 0; i < 6; ++i)
        if (pressed & (kKeyF3 << i)) g_nTestSelection = kTestSelections[i];
    NetworkManager& network = net();
    // Key one steps the challenge down and key two up. The track is read again on each pass, so
    // with both pressed the second step starts from the result of the first. A negative track
    // means there is nothing to step.
    for (const bool up : {false, true}) {
        if (!(pressed & (up ? kKeyTwo : kKeyOne))) continue;
        const int32_t track = network.GetOnlineAcademyChallenge();
        if (track < 0) continue;
        network.SetAcademyChallenge(StepAcademyChallengeTrack(track, up));
    }
}

// The room must still hold all its players: with a capacity of 4, a count of 4 passes and 5 does
// not. Academy races never offer the lobby.
bool GP_MultiplayerResults::OffersLobby() {
    // The peer broker's Bluetooth keeps its room after the race as the local network does, so
    // its players go back to their lobby together too.
    const int32_t mode = NetworkManager::SessionMode();
    NetworkManager& network = net();
    return mode != NET_SESSION_MODE_ONLINE && network.GetPlayerCount() <= NetworkManager::RoomCapacity() &&
           !network.m_bAcademyMode;
}

void GP_MultiplayerResults::ShowPlayers() {
    // Online each player publishes the points its race earned: the table shows them.
    net().TakeOnlineMemberLevels();
    const swfplayer::as_value on(true);
    multiplayer_pages::callRoot(kResultsMovie, "SetPlayersInfos", &on, 1);
}

// The lobby button is decided once here; the later refreshes in Update renew only the player
// table.
void GP_MultiplayerResults::Activate() {
    ShowPlayers();
    const swfplayer::as_value lobby(OffersLobby());
    multiplayer_pages::callRoot(kResultsMovie, "ShowLobbyButton", &lobby, 1);
    m_refreshMs = kRefreshMs;
}

void GP_MultiplayerResults::Update(int dtMs) {
    Game* game = Game::GetInstance();
    // A pending remote launch cuts the results short: sounds are released, the game moves to state
    // 3 and the profile is saved.
    if (g_bRemoteLaunchPending && game) {
        if (SoundManager* sound = SoundManager::FindInstance()) sound->StopAllAndReleaseSounds();
        game->ChangeState(3, false, true);
        GetGameShell().HoldFrameClock(true);
        if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
    }
    m_refreshMs -= dtMs;
    if (m_refreshMs <= 0) {
        ShowPlayers();
        // Set to the full period instead of adding it, so one very long frame causes a single
        // refresh and not a burst to catch up.
        m_refreshMs = kRefreshMs;
    }
}

// The event only says that some button was clicked; which one is read from the flash database.
// Other events and buttons are ignored.
void GP_MultiplayerResults::OnFlashEvent(const char* name, swfplayer::as_object*) {
    if (!name || std::strcmp(name, "buttonClick") != 0) return;
    const char* button = FlashDataBase::ManageInstance()->GetString(FV_BUTTON_CLICK);
    if (!button) return;
    if (std::strcmp(button, "btnLobby") == 0)
        Lobby();
    else if (std::strcmp(button, "btnMainMenu") == 0)
        MainMenu();
}

void GP_MultiplayerResults::Lobby() {
    Game* game = Game::GetInstance();
    if (!game) return;
    NetworkManager& network = net();
    // Online the old connection is closed before a new one is opened, and the player starts again
    // at the login page. The other two requests are cleared, since a leftover one would open its
    // page over the login or at a later visit.
    if (onlineMode()) {
        network.CloseConnection();
        network.m_bSearchAgain = false;
        network.m_bInLobby = false;
        network.InitConnection(NET_SESSION_MODE_ONLINE);
        popToMultiplayerMenu(*game);
        setRequest(*game, Game::kRequestLogin, true);
        setRequest(*game, Game::kRequestNextRaceLobby, false);
        setRequest(*game, Game::kRequestMultiMenu, false);
        return;
    }
    popToMultiplayerMenu(*game);
    setRequest(*game, Game::kRequestNextRaceLobby, true);
    setRequest(*game, Game::kRequestMultiMenu, false);
    // Outside online mode the session is kept. The next-room flag is copied before the room is
    // reopened, and the remote players of the finished race are dropped last.
    network.m_bCameraAnnounceSuppressed = network.m_bHasNextRoom;
    if (network.m_bHasNextRoom) network.ReopenRoomForNextRace();
    network.DeleteRemotePlayers();
}

void GP_MultiplayerResults::MainMenu() {
    Game* game = Game::GetInstance();
    if (!game) return;
    NetworkManager& network = net();
    switch (NetworkManager::SessionMode()) {
    case NET_SESSION_MODE_ONLINE:
        // Lobby already sets the requests and pops the state, hence the return instead of a break
        // to the pop below.
        Lobby();
        return;
    case NET_SESSION_MODE_BLUETOOTH:
        network.RestartBluetoothSession();
        setRequest(*game, Game::kRequestMultiMenu, true);
        setRequest(*game, Game::kRequestNextRaceLobby, false);
        break;
    case NET_SESSION_MODE_LAN:
        // A local network session returns to choosing a room, then sets its requests like any
        // remaining mode.
        network.EnterRoomSelection();
        [[fallthrough]];
    default: {
        network.m_bCameraAnnounceSuppressed = network.m_bHasNextRoom;
        // The academy and multiplayer menu requests exclude each other; with both set, the menu's
        // Activate would open one page and then the other.
        const bool academy = network.m_bAcademyMode;
        if (academy) setRequest(*game, Game::kRequestAcademyMenu, true);
        setRequest(*game, Game::kRequestMultiMenu, !academy);
        setRequest(*game, Game::kRequestNextRaceLobby, false);
        break;
    }
    }
    popToMultiplayerMenu(*game);
}
