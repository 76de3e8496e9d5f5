// Where the race, the track scene, the cars and the menus reach the network manager.
#include "net/NetServices.h"

#include "net/CNetSession.h"
#include "net/NetworkManager.h"

#include "menus/T_SWFManager.h"
#include "race/CarRaceHooks.h"
#include "race/DeviceDetailSettings.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "race/RaceCarRaceHooks.h"
#include "track/TrackScene.h"

namespace {
NetworkManager& Manager() { return NetworkManager::GetInstance(); }
bool Active() { return NetworkManager::IsNetworkGameActive(); }
} // namespace

// Fills the hook tables of the race, the cars, the track scene and the menus, so that those parts
// need no direct call to the manager. The lambdas capture nothing and fetch the manager when they
// run, so they hold no pointer to it.
void NetInstallNetworkManager() {
    NetworkManager::GetInstance();
    GS_Race::Services& race = GS_Race::GetServices();
    race.multiplayerFlag = [] { return Manager().m_bMultiplayerRace; };
    race.sendResumeGame = [] { Manager().SendResumeGame(); };
    race.sendCarControl = [] { Manager().SendCarControl(); };
    race.sendTotalTime = [](int32_t totalMs) { Manager().SendTotalTime(totalMs); };
    race.othersDone = [] { return Manager().AreOthersDone(); };
    race.startCarStream = [] { Manager().RegisterCarStream(); };
    race.endCarStream = [] { Manager().UnregisterCarStream(); };
    race.sharedScreen = [] { return Manager().m_bSecondScreenMode; };
    // The pending connection-lost flag is dropped before closing, because leaving here is
    // deliberate and not a lost connection.
    race.leaveNetworkGame = [] {
        NetworkManager& manager = Manager();
        manager.m_bConnectionLostPending = false;
        manager.CloseConnection();
    };
    GetDeviceDetailHooks().multiplayerFlag = [] { return Manager().m_bMultiplayerRace; };

    CarRaceHooks& cars = GetCarRaceHooks();
    // Being race master counts only while a network game is active; a flag left set afterwards
    // gives false.
    cars.networkHost = [] { return Active() && Manager().m_bRaceMaster; };
    // The finish time comes from the bridge at the moment of the call, so the caller passes just
    // the car index.
    cars.announceAiFinish = [](int carIndex) {
        NetworkManager& manager = Manager();
        return manager.AnnounceAIFinish(carIndex, manager.Bridge().CarRaceTime(carIndex));
    };
    RaceCarRaceHooks& racers = GetRaceCarRaceHooks();
    racers.networkPlayerCount = [] { return Manager().GetPlayerCount(); };
    racers.networkFillsWithAI = [] { return Manager().m_bFillWithAI; };

    TrackSceneHooks& scene = GetTrackSceneHooks();
    scene.networkUpdateRace = [](int dtMs, RaceCar*) { Manager().UpdateCarStructs(dtMs, 0); };
    // Mode 0 stands for no active network game, whatever mode the session reports.
    scene.networkConnectionMode = [] { return Active() ? NetworkManager::SessionMode() : 0; };
    scene.networkPlayerCount = [] { return Manager().GetPlayerCount(); };
    scene.networkSharedView = [] { return Manager().m_bSecondScreenMode; };
    // True once the local player has a record, which networkLocalPlayer can then return.
    scene.networkRecordsAssigned = [] { return Active() && Manager().GetLocalPlayer() != nullptr; };
    scene.networkLocalPlayer = [] { return Manager().GetLocalPlayer(); };
    scene.networkLocalIndex = [] { return int(Manager().GetPlayerIndex(NetworkManager::OwnPeerId())); };
    // With 3 players, index 3 or more gives null instead of reaching GetPlayer.
    scene.networkPlayer = [](int i) { return i < Manager().GetPlayerCount() ? Manager().GetPlayer(i) : nullptr; };

    // Outside a network game the menus get -1 in place of a track id.
    GetSwfGameHooks().multiplayerTrack = [] { return Active() ? Manager().m_trackId : -1; };
}
