#include "race/GS_Race.h"

#include "core/AirplayHud.h"
#include "core/AirplayManager.h"

#include "race/DeviceDetailSettings.h"
#include "race/DrivingModel.h"
#include "race/PlayerControl.h"
#include "race/RaceCar.h"
#include "race/RaceCarRaceHooks.h"
#include "race/RaceManager.h"
#include "race/ScriptManager.h"
#include "track/NavLineManager.h"
#include "track/SceneCamera.h"
#include "track/SceneObjectManager.h"
#include "track/TrackList.h"
#include "track/TrackScene.h"
#include "track/TrafficManager.h"

#include "core/FrameDrawing.h"
#include "core/Game.h"
#include "core/GameAccessors.h"
#include "core/GamePage.h"
#include "core/LoadingScreen.h"
#include "core/RaceRules.h"
#include "core/StateFactory.h"
#include "core/StateStack.h"

#include "render/GameSceneManager.h"
#include "render/PostEffectManager.h"
#include "render/WeatherManager.h"
#include "sound/SoundGameHooks.h"
#include "sound/SoundManager.h"

#include "swfplayer/character.h"

#include "os.h"

#include <algorithm>
#include <cmath>

using namespace zorvik;
using zorvik::core::vector3df;

namespace {

int32_t currentRaceKind() {
    StateStack* stack = StateStack::FindInstance();
    const StateInfo* row = stack ? GetStateInfo(stack->GetCurrentId()) : nullptr;
    return row ? row->raceKind : 0;
}

int32_t currentId() {
    StateStack* stack = StateStack::FindInstance();
    return stack ? stack->GetCurrentId() : -1;
}

} // namespace

GS_Race::Services& GS_Race::GetServices() {
    static Services services;
    return services;
}

namespace {

bool networkGame() {
    const GS_Race::Services& services = GS_Race::GetServices();
    return services.networkGame ? services.networkGame() : DrivingModel::IsNetworkGame();
}

} // namespace

RaceLaunch& GetRaceLaunch() {
    static RaceLaunch launch;
    return launch;
}

GS_Race* GS_Race::FindInstance() { return dynamic_cast<GS_Race*>(sGameStates[4].state); }

int GS_Race::RacerCountFromSlots(const int32_t slots[6]) {
    int count = 1;
    for (int k = 1; k < 6; ++k)
        if (slots[k] != kAbsentRacer) ++count;
    return ClampRacerCount(count);
}

int GS_Race::ClampRacerCount(int count) { return count < 1 ? 1 : (count > kMaxRacers ? kMaxRacers : count); }

int32_t GS_Race::SlowMotionStep(int32_t dtMs, int32_t factor) {
    if (factor <= 0) return 0;
    const int32_t step = dtMs / factor;
    return step == 0 ? 1 : step;
}

void GS_Race::Enter() {
    BaseState::Enter();
    m_loadStep = kLoadScene;
    m_pScene = nullptr;
    m_bCarCountSet = false;
    m_bCameraEventPending = false;
    ResetRaceState();
    m_menuMode = kMenuNone;
    m_bConnectionLostShown = false;
    m_bDialogShown = false;
    m_bHudEditorOpen = false;
    m_playerLeftName.clear();
    m_playerLeftQueue.clear();
    m_bEndConnectionLossLogged = false;
    m_playerLeftMs = 0;
    m_finalRank = 0;
    m_hudInput = GetLastInputKind();
    if (m_hudInput == InputKind::Touch && !HasTouchScreen()) m_hudInput = InputKind::Keyboard;
    m_hudInputSerial = GetInputKindSerial();
    RaceManager::ManageInstance();
    // Set-up duties: detail settings, the locked orientation, the race flag, motion updates.
    Services& services = GetServices();
    if (services.multiplayerFlag && services.multiplayerFlag()) ApplyDeviceDetailSettings(true);
    if (Game* game = Game::GetInstance()) {
        if (GetRaceLaunch().laps > 0) game->m_nLapCount = GetRaceLaunch().laps;
        game->m_bOrientationLock = true;
        game->m_bRaceFlag = true;
        game->m_bRaceSuccess = false;
    }
    if (services.motionUpdates) services.motionUpdates(true);
    if (networkGame() && services.startCarStream) services.startCarStream();
    // Small and far nodes stay out of the draw lists while racing.
    if (GameSceneManager* manager = GetGameSceneManager()) manager->setSmallObjectThreshold(kRaceSmallObjectThreshold);
    InstallRecordHooks(true);
    GetRaceCarRaceHooks().raceLeadCounter = [] {
        GS_Race* race = FindInstance();
        return race ? race->m_raceLeadCounter : 0;
    };
    // The frame draws no 3D while the connection-lost message shows.
    GetFrameDrawHooks().connectionLostShown = [] {
        GS_Race* race = FindInstance();
        return race && race->m_bConnectionLostShown;
    };
}

void GS_Race::Exit(bool leaving) {
    BaseState::Exit(leaving);
    if (leaving) {
        if (CAirplayManager* airplay = CAirplayManager::FindInstance()) airplay->ReleaseRaceResources();
        m_pScene = nullptr;
        m_bPaused = false;
        m_hud = RaceHudCharacters();
        for (swfplayer::character*& field : m_hudValueFields) field = nullptr;
        m_pHudRoot = nullptr;
        m_pEndScreen = nullptr;
        m_pContinueButton = nullptr;
        m_bHudStale = true;
        GetCameraCarLinks() = CameraCarLinks();
        GetRaceCarRaceHooks().raceLeadCounter = nullptr;
        GetFrameDrawHooks().connectionLostShown = nullptr;
        InstallRecordHooks(false);
        if (GameSceneManager* manager = GetGameSceneManager()) manager->setSmallObjectThreshold(0);
        if (Game* game = Game::GetInstance()) {
            game->m_bOrientationLock = false;
            game->m_bRaceFlag = false;
            // The next race loads its track behind the loading screen again.
            game->m_bRaceLoaded = false;
        }
        if (GetServices().motionUpdates) GetServices().motionUpdates(false);
        if (GetServices().endCarStream) GetServices().endCarStream();
        SetSlowMotionFactor(1);
        StopAmbientSound();
        // No rain or snow outside the race.
        if (CWeatherManager* weather = CWeatherManager::FindInstance()) weather->SetWeather(0, 50, 1000, 90, 3);
    }
    DrivingModel::SetRaceKind(2);
}

namespace {

// Race car i, or traffic car i, of the current track scene; null when it does not exist.
LogicCar* CameraCar(int32_t index, bool traffic) {
    Game* game = Game::GetInstance();
    auto* scene = dynamic_cast<TrackScene*>(game ? game->GetScene() : nullptr);
    if (!scene) return nullptr;
    if (!traffic) return scene->GetRaceCar(index);
    const TrackSceneHooks& hooks = GetTrackSceneHooks();
    const int count = hooks.trafficCarCount ? hooks.trafficCarCount() : 0;
    return index >= 0 && index < count && hooks.trafficCar ? hooks.trafficCar(index) : nullptr;
}

} // namespace

void GS_Race::LinkCameraCars() {
    CameraCarLinks& links = GetCameraCarLinks();
    links.carPosition = [](int32_t index, bool traffic, vector3df& position) {
        const LogicCar* car = CameraCar(index, traffic);
        if (!car) return false;
        position = car->m_position;
        return true;
    };
    links.car = CameraCar;
    links.setPlayerCarVisible = [](bool visible) {
        Game* game = Game::GetInstance();
        Scene* scene = game ? game->GetScene() : nullptr;
        if (RaceCar* player = scene ? scene->GetRaceCar(0) : nullptr) player->SetNodeVisible(visible);
    };
}

void GS_Race::StartRaceCamera() {
    SceneCamera* camera = m_pScene ? m_pScene->GetCamera(0) : nullptr;
    if (!camera) return;
    camera->Setup(kRaceCameraMode, kRaceCameraMode, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    camera->m_nFollowedCar = 0;
    camera->m_bFollowsTraffic = false;
    camera->Reset();
    m_pScene->SetActiveCamera(0);
}

void GS_Race::StartAmbientSound() {
    StopAmbientSound();
    const SceneObjectManager* objects = SceneObjectManager::FindInstance();
    const char* name = objects ? objects->GetAmbientSoundName() : nullptr;
    if (!name || !*name) return;
    const int32_t id = SoundManager::FindSoundId(name);
    if (id < 0) {
        os::Log::writef(2, "GS_Race: the track's ambient sound %s is not in the sound bank", name);
        return;
    }
    m_ambientSoundId = id;
    if (GetServices().playAmbient)
        GetServices().playAmbient(id);
    else
        SoundPlayLooped(id);
}

void GS_Race::StopAmbientSound() {
    if (m_ambientSoundId < 0) return;
    if (GetServices().stopAmbient)
        GetServices().stopAmbient(m_ambientSoundId);
    else
        SoundStop(m_ambientSoundId);
    m_ambientSoundId = -1;
}

void GS_Race::ResetRaceState() {
    m_bPositionsFrozen = false;
    m_bPaused = false;
    m_countdownStep = 0;
    m_countdownMs = 0;
    m_bCountdownFinished = false;
    m_bCountdownRunning = false;
    m_trophyShownMs = kTrophyAnnounceMs;
    m_bTrophyShown = false;
    m_positionFlashMs = 0;
    m_hudPosition = 0;
    m_raceTimeMs = 0;
    m_raceMode = 0;
    m_bSkipShown = false;
    m_bRaceOver = false;
    m_bContinue = false;
    m_obstacleHits = 0;
    m_bPauseRequested = false;
    m_raceLeadCounter = 0;
    m_bWaitingForOthers = false;
    m_networkWaitMs = 0;
    m_actionTotalSum = 0;
    m_raceAwardTotal = 0.f;
    m_finalRank = 0;
    m_bRaceSuccess = false;
    m_starMeasure = 0;
    m_eliminations = 0;
    if (Game* game = Game::GetInstance()) game->m_bRaceLoaded = false;
    StartRaceRecords();
}

void GS_Race::FailLoad(const char* why) {
    os::Log::writef(3, "GS_Race: the race cannot start: %s", why);
    m_loadStep = kLoadFailed;
    ChangeState(kStateAfterFailedLoad, true, true);
}

bool GS_Race::LoadStepOnce() {
    Game* game = Game::GetInstance();
    switch (m_loadStep) {
    case kLoadScene: {
        if (!game) {
            FailLoad("no game");
            return false;
        }
        if (game->GetScene()) game->DeleteScene();
        const int32_t track = game->m_nCurrentTrack >= 0 ? game->m_nCurrentTrack : 0;
        m_pScene = CreateTrackScene(track);
        game->SetScene(m_pScene);
        LinkCameraCars();
        ++m_loadStep;
        break;
    }
    case kLoadTextures:
        if (m_pScene->PreloadNextTexture()) ++m_loadStep;
        break;
    case kLoadModel:
        m_pScene->LoadTrackModel();
        ++m_loadStep;
        break;
    case kLoadCollision:
        if (!m_pScene->LoadCollisionAndNavigation()) {
            FailLoad("the track's collision world or its centre route is missing");
            return false;
        }
        ++m_loadStep;
        break;
    case kLoadNitroLine:
        m_pScene->LoadNitroLine();
        ++m_loadStep;
        break;
    case kLoadObjects:
        // Before the graphics: the level record names the sky texture.
        LoadTrackObjectsOfTrack(m_pScene->GetTrackIndex());
        ++m_loadStep;
        break;
    case kLoadGraphics:
        m_pScene->LoadTrackGraphics();
        ++m_loadStep;
        break;
    case kLoadTrails:
        m_pScene->CreateTrails();
        ++m_loadStep;
        break;
    case kLoadSettings:
        m_pScene->ApplyTrackSettings();
        ++m_loadStep;
        break;
    case kLoadCars:
        if (!m_bCarCountSet) {
            // At least the player's car: a count of 0 would never finish loading.
            m_pScene->SetRaceCarCount(RacerCountFromSlots(game->m_carIndices));
            m_bCarCountSet = true;
        }
        if (m_pScene->CreateNextRaceCar()) ++m_loadStep;
        break;
    case kLoadRanks:
        // The racers' engine sounds, once every racer exists, then the rank images.
        m_pScene->LoadEngineSounds();
        m_pScene->LoadRankImages();
        // A paint whose upload was deferred while the application was inactive.
        for (int32_t i = 0; RaceCar* car = m_pScene->GetRaceCar(i); ++i) car->RepaintIfDirty();
        ++m_loadStep;
        break;
    case kLoadCameras:
        // Camera 0 takes the state's camera preset (the track preview's camera script).
        m_pScene->CreateCameras();
        m_pScene->ApplyStateCamera(true, 0);
        m_pScene->SetActiveCamera(0);
        m_loadStep = kLoadDone;
        // The second screen's overlay textures, minimap material and overview feed.
        if (game) game->GetAirplayManager()->LoadRaceResources(m_pScene->GetTrackIndex());
        CAirplayHud::Get()->Refresh();
        os::Log::writef(1, "GS_Race: track %d loaded with %d racers", m_pScene->GetTrackIndex(),
                        m_pScene->GetRaceCarCount());
        if (PostEffectManager* effects = game ? game->GetPostEffectManager() : nullptr) effects->SetClearPending();
        StartAmbientSound();
        HideLoadingScreen();
        // The race pages start with the loaded track.
        if (UsesRacePages()) m_flags |= FlagReactivatePage;
        break;
    default:
        break;
    }
    return m_loadStep == kLoadDone;
}

void GS_Race::Update(int dtMs) {
    DrivingModel::SetRaceKind(currentRaceKind());
    if (m_loadStep == kLoadFailed) return;
    if (m_loadStep != kLoadDone) {
        LoadStepOnce();
        return;
    }
    CAirplayHud::Get()->Update();
    if (m_playerLeftMs > 0) {
        m_playerLeftMs = std::max(0, m_playerLeftMs - dtMs);
        // Players who left together are told one after the other.
        if (m_playerLeftMs == 0 && !m_playerLeftQueue.empty()) {
            m_playerLeftName = m_playerLeftQueue.front();
            m_playerLeftQueue.erase(m_playerLeftQueue.begin());
            m_playerLeftMs = kPlayerLeftMessageMs;
        }
    }
    if (GetServices().takeRacePauseRequest && GetServices().takeRacePauseRequest()) m_bPauseRequested = true;
    if (m_bPauseRequested) {
        m_bPauseRequested = false;
        SetPaused(true);
    }
    const int32_t step = SlowMotionStep(dtMs, sSlowMotionFactor);
    // A touch that just arrived finds the touch controls it shows.
    if (!m_bHudStale) ApplyHudVisibility();
    BaseState::Update(step);
    const int32_t id = currentId();
    // The values from the countdown on; after the finish the outro shows the final ones.
    if (id >= kStateCountdown && id <= kStateOutro) UpdateHud(step);
    UpdateControlsPage();
    Hud();
    ApplyHudVisibility();
    if (m_bPaused) return;
    UpdateCountdownDisplay(step);
    if (ScriptManager* scripts = ScriptManager::FindInstance()) scripts->Update(step);
    if (UsesRacePages()) RunPageDuties(step);
    else RunStartScript(step);
    UpdateTrackObjects(step);
    UpdateRunning(step);
}

void GS_Race::UpdateTrackObjects(int dtMs) {
    if (SceneObjectManager* objects = SceneObjectManager::FindInstance()) objects->Update(dtMs);
}

void GS_Race::UpdateRunning(int dtMs) {
    if (currentId() != kStateRace || !m_pScene) return;
    ++m_raceLeadCounter;
    if (m_bWaitingForOthers) {
        m_networkWaitMs += dtMs;
        const Services& services = GetServices();
        const bool done = !services.othersDone || services.othersDone();
        if (done || m_networkWaitMs >= kNetworkFinishWaitMs) {
            m_bWaitingForOthers = false;
            // The room's last word on the places: a finish sent at about the player's own came
            // in meanwhile.
            TakeNetworkPlaces();
            ChangeState(kStateResults, false, true);
        }
        return;
    }
    if (m_bRaceOver) return;
    FeedTrophies();
    CheckRaceEnd(false, true);
}

void GS_Race::SetPaused(bool paused, bool withSound) {
    if (paused == m_bPaused) return;
    m_bPaused = paused;
    SoundRacePause(paused, withSound);
    TrackScene* scene = m_pScene;
    if (!scene) return;
    scene->m_bPaused = paused;
    // Only the clocks that ran when the race paused run on.
    const int count = std::min(scene->GetRaceCarCount(), kMaxRacers);
    if (paused) {
        m_pausedClocks = 0;
        for (int i = 0; i < count; ++i) {
            Chronometer& clock = scene->GetRaceCar(i)->m_chrono;
            if (clock.IsRunning()) m_pausedClocks |= 1u << i;
            clock.Pause();
        }
        if (scene->m_raceClock.IsRunning()) m_pausedClocks |= 1u << kMaxRacers;
        scene->m_raceClock.Pause();
        return;
    }
    for (int i = 0; i < count; ++i)
        if (m_pausedClocks & (1u << i)) scene->GetRaceCar(i)->m_chrono.Resume();
    if (m_pausedClocks & (1u << kMaxRacers)) scene->m_raceClock.Resume();
    m_pausedClocks = 0;
}

void GS_Race::RestartRace(bool toCountdown) {
    if (CAirplayHud* hud = CAirplayHud::Find()) hud->Refresh();
    if (m_pScene) {
        // The scene's restart also resets this state's race data.
        m_pScene->RestartRace();
        // Every racer back on its start line at lap 0.
        for (int i = 0; i < m_pScene->GetRaceCarCount(); ++i) {
            RaceCar* car = m_pScene->GetRaceCar(i);
            car->PlaceOnStartLine(car->m_gridSlot, true, false);
        }
        // The race pages' countdown starts the race's statistics itself.
        if (!UsesRacePages()) m_pScene->ResetRaceStats();
        if (!toCountdown)
            for (int i = 0; i < m_pScene->GetRaceCarCount(); ++i) m_pScene->GetRaceCar(i)->m_chrono.Clear();
    } else {
        ResetRaceState();
    }
    if (Game* game = Game::GetInstance()) game->KeyState::Reset();
    if (m_pScene) m_pScene->m_bPaused = false;
    m_menuMode = kMenuNone;
    ChangeState(toCountdown ? kStateCountdown : kStateLoad, false, true);
}

void GS_Race::StepFrameCap() {
    if (!sFrameCapEnabled) {
        sFrameCapEnabled = true;
        sFrameCapFps = 35;
    } else if (sFrameCapFps > 29) {
        sFrameCapFps = 29;
    } else if (sFrameCapFps > 23) {
        sFrameCapFps = 23;
    } else {
        sFrameCapEnabled = false;
    }
}

bool GS_Race::IsNetworkRace() { return networkGame(); }

void GS_Race::ShowConnectionLost(int32_t reason, bool broadcast) {
    const bool lost = reason == kReasonConnectionLost || reason == kReasonConnectionTimeout;
    // Once the race is over its end pages hold the final results: a room that closes then (the
    // last other player gone with the race) takes nothing from them, and their continue leads on.
    if (lost && m_bRaceOver && currentId() >= kStateResults) {
        if (!m_bEndConnectionLossLogged)
            os::Log::writef(1, "GS_Race: the room closed after the race's end; the results stay");
        m_bEndConnectionLossLogged = true;
        return;
    }
    SetPaused(true);
    if (reason == kReasonPause) {
        StepFrameCap();
        const Services& services = GetServices();
        const bool shared = !services.sharedScreen || services.sharedScreen();
        if (broadcast && networkGame() && shared && services.sendPauseGame) services.sendPauseGame();
    } else if (lost) {
        if (!m_bConnectionLostShown)
            os::Log::writef(1, "GS_Race: %s", reason == kReasonConnectionLost ? "connection lost" : "connection timed out");
        m_bConnectionLostShown = true;
        // The race holds with its message over it: the player is told and has a way out.
        ShowConnectionLostMessage(true);
    }
    Game* game = Game::GetInstance();
    if (PostEffectManager* effects = game ? game->GetPostEffectManager() : nullptr) effects->Reset();
}

void GS_Race::ResumeWithCarControl(int32_t control, bool broadcast) {
    const Services& services = GetServices();
    if (broadcast && networkGame()) {
        if (control == 1 && services.sendCarControl) services.sendCarControl();
        if (services.sendResumeGame) services.sendResumeGame();
    }
    if (m_bConnectionLostShown) os::Log::writef(1, "GS_Race: the race goes on");
    m_bConnectionLostShown = false;
    if (m_menuMode == kMenuConnectionLost) ShowConnectionLostMessage(false);
    SetPaused(false);
}

void GS_Race::LeaveAfterConnectionLost() {
    os::Log::writef(1, "GS_Race: the player leaves the race after the connection was lost");
    ShowConnectionLostMessage(false);
    m_bConnectionLostShown = false;
    SetPaused(false);
    if (GetServices().leaveNetworkGame) GetServices().leaveNetworkGame();
    ChangeState(kMultiplayerMenuState, true, true);
}

void GS_Race::ShowPlayerLeftMessage(const char* name) {
    Game* game = Game::GetInstance();
    if (game) {
        ++game->m_nDepartedPlayers;
        if (game->m_nViewCount > 1) --game->m_nViewCount;
    }
    const std::string who = name ? name : "";
    os::Log::writef(1, "GS_Race: %s left the race", who.c_str());
    // While a departure shows, the next waits its turn.
    if (m_playerLeftMs > 0) {
        m_playerLeftQueue.push_back(who);
        return;
    }
    m_playerLeftName = who;
    m_playerLeftMs = kPlayerLeftMessageMs;
}

void GS_Race::UpdateScene(int dtMs) {
    if (m_loadStep != kLoadDone) return;
    BaseState::UpdateScene(dtMs);
    if (SceneObjectManager* objects = SceneObjectManager::FindInstance()) objects->UpdateForViewport(dtMs);
}

void GS_Race::Render() {
    if (m_loadStep != kLoadDone) {
        ClearToBlack();
        RenderLoadingScreen();
        return;
    }
    BaseState::Render();
}

void GS_Race::RespawnLostWreck(int dtMs) {
    // A wreck of the player's car that no wreck view took (it came while another crash view ran)
    // respawns after the wreck view's time all the same.
    RaceCar* player = m_pScene ? m_pScene->GetRaceCar(0) : nullptr;
    if (player && player->m_crashState != 0 && (player->m_stateWord & DrivingModel::kStateHalted)) {
        m_lostWreckMs += dtMs;
        if (m_lostWreckMs >= kCrashViewMs[0]) {
            player->m_stateWord |= DrivingModel::kStateRespawn;
            m_lostWreckMs = 0;
        }
    } else {
        m_lostWreckMs = 0;
    }
}

void GS_Race::StartCountdown() {
    m_countdownStep = 0;
    m_countdownMs = 0;
    m_bCountdownFinished = false;
    m_bCountdownRunning = true;
    // The loading music makes way for the race's own from the start grid on.
    SoundPlayRaceMusic();
}

void GS_Race::RunPageDuties(int dtMs) {
    if (m_bCameraEventPending) {
        m_bCameraEventPending = false;
        if (m_page) m_page->OnCameraEvent();
    }
    if (currentId() == kStateRace) RespawnLostWreck(dtMs);
    if (!m_bCountdownRunning) return;
    m_countdownMs += dtMs;
    while (m_countdownMs >= kCountdownStepMs && m_countdownStep < kCountdownSteps) {
        m_countdownMs -= kCountdownStepMs;
        if (++m_countdownStep == kCountdownSteps) {
            m_bCountdownFinished = true;
            m_bCountdownRunning = false;
        }
    }
}

void GS_Race::RunStartScript(int dtMs) {
    const int32_t id = currentId();
    if (id == kStateLoad) {
        if (m_pScene) m_pScene->ResetRaceStats();
        m_countdownStep = 0;
        m_countdownMs = 0;
        ChangeState(kStateCountdown, false, true);
        return;
    }
    if (id == kStateCountdown) {
        // The start's camera moves are the race page's: this start shows the race view at once.
        if (m_countdownStep == 0 && m_countdownMs == 0) {
            // A countdown entered during this update (a restart from the pause menu) takes its page
            // and the state's camera on the next update first: the race camera comes after them.
            if (m_flags & FlagReactivatePage) return;
            StartRaceCamera();
            SoundPlayRaceMusic();
        }
        m_countdownMs += dtMs;
        while (m_countdownMs >= kCountdownStepMs && m_countdownStep < kCountdownSteps) {
            m_countdownMs -= kCountdownStepMs;
            if (++m_countdownStep == kCountdownSteps) m_bCountdownFinished = true;
        }
        if (!m_bCountdownFinished) return;
        // The start: the flag cleared, the cars on the centre route with their particles on, every
        // clock running.
        m_bCountdownFinished = false;
        if (m_pScene) {
            for (int i = 0; i < m_pScene->GetRaceCarCount(); ++i) {
                RaceCar* car = m_pScene->GetRaceCar(i);
                car->SetNavLine(0, true);
                car->m_chrono.Start();
                // The race start switches every car's particles on.
                car->m_bEmitParticles = true;
            }
            if (GetRaceLaunch().autopilot)
                for (int i = 0; i < m_pScene->GetRaceCarCount(); ++i)
                    m_pScene->GetRaceCar(i)->SetControlMode(LogicCar::kModeAI);
            m_pScene->m_raceClock.Start();
        }
        if (TrafficManager* traffic = TrafficManager::FindInstance()) traffic->StartRace();
        ChangeState(kStateRace, false, true);
        return;
    }
    if (id == kStateRace) {
        m_raceTimeMs += dtMs;
        m_crashViewMs = 0;
        RespawnLostWreck(dtMs);
        return;
    }
    // The crash views (wreck, takedown, camera cut, slow motion) return to the race after their
    // time; the wreck view respawns the player's car.
    if (id >= kStateWreck && id <= kStateSlowMotion) {
        m_crashViewMs += dtMs;
        if (m_crashViewMs < kCrashViewMs[id - kStateWreck]) return;
        m_crashViewMs = 0;
        if (id == kStateWreck && m_pScene)
            if (RaceCar* player = m_pScene->GetRaceCar(0)) player->m_stateWord |= DrivingModel::kStateRespawn;
        SetSlowMotionFactor(1);
        ChangeState(kStateRace, false, true);
    }
}
