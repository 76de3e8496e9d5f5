#include "race/GS_Race.h"

#include "race/DrivingModel.h"
#include "race/RaceCar.h"
#include "track/SceneCamera.h"
#include "track/TrackList.h"
#include "track/TrackScene.h"
#include "track/TrafficManager.h"

#include "app/Game.h"
#include "app/StateFactory.h"
#include "app/StateStack.h"

#include "os.h"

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

RaceLaunch& GetRaceLaunch() {
    static RaceLaunch launch;
    return launch;
}

GS_Race* GS_Race::FindInstance() { return dynamic_cast<GS_Race*>(sGameStates[4].state); }

int GS_Race::RacerCountFromSlots(const int32_t slots[6]) {
    int count = 1;
    for (int k = 1; k < 6; ++k)
        if (slots[k] != kAbsentRacer) ++count;
    return count;
}

void GS_Race::Enter() {
    BaseState::Enter();
    m_loadStep = kLoadScene;
    m_pScene = nullptr;
    m_bCarCountSet = false;
    ResetRaceState();
}

void GS_Race::Exit(bool leaving) {
    BaseState::Exit(leaving);
    if (leaving) {
        m_pScene = nullptr;
        GetCameraCarLinks() = CameraCarLinks();
    }
    DrivingModel::SetRaceKind(2);
}

void GS_Race::LinkCameraCars() {
    CameraCarLinks& links = GetCameraCarLinks();
    links.carPosition = [](int32_t index, bool traffic, vector3df& position) {
        Game* game = Game::GetInstance();
        auto* scene = dynamic_cast<TrackScene*>(game ? game->GetScene() : nullptr);
        if (!scene) return false;
        LogicCar* car = nullptr;
        if (traffic) {
            const TrackSceneHooks& hooks = GetTrackSceneHooks();
            const int count = hooks.trafficCarCount ? hooks.trafficCarCount() : 0;
            if (index >= 0 && index < count && hooks.trafficCar) car = hooks.trafficCar(index);
        } else {
            car = scene->GetRaceCar(index);
        }
        if (!car) return false;
        position = car->m_position;
        return true;
    };
    links.setPlayerCarVisible = [](bool visible) {
        Game* game = Game::GetInstance();
        Scene* scene = game ? game->GetScene() : nullptr;
        if (RaceCar* player = scene ? scene->GetRaceCar(0) : nullptr) player->SetNodeVisible(visible);
    };
}

void GS_Race::ResetRaceState() {
    m_bPositionsFrozen = false;
    m_bPaused = false;
    m_countdownStep = 0;
    m_countdownMs = 0;
    m_bCountdownFinished = false;
    m_raceTimeMs = 0;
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
    case kLoadSettings:
        m_pScene->ApplyTrackSettings();
        ++m_loadStep;
        break;
    case kLoadCars:
        if (!m_bCarCountSet) {
            m_pScene->SetRaceCarCount(RacerCountFromSlots(game->m_carIndices));
            m_bCarCountSet = true;
        }
        if (m_pScene->CreateNextRaceCar()) ++m_loadStep;
        break;
    case kLoadRanks:
        m_pScene->LoadRankImages();
        ++m_loadStep;
        break;
    case kLoadCameras:
        // Camera 0 follows the player in chase mode, as the race's camera preset sets it up.
        m_pScene->CreateCameras();
        if (SceneCamera* camera = m_pScene->GetCamera(0))
            camera->Setup(kChaseCameraMode, kChaseCameraMode, nullptr, nullptr, nullptr, nullptr, nullptr, false);
        m_pScene->SetActiveCamera(0);
        m_loadStep = kLoadDone;
        os::Log::writef(1, "GS_Race: track %d loaded with %d racers", m_pScene->GetTrackIndex(),
                        m_pScene->GetRaceCarCount());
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
    BaseState::Update(dtMs);
    RunStartScript(dtMs);
}

void GS_Race::UpdateScene(int dtMs) {
    if (m_loadStep == kLoadDone) BaseState::UpdateScene(dtMs);
}

void GS_Race::Render() {
    if (m_loadStep != kLoadDone) {
        ClearToBlack();
        return;
    }
    BaseState::Render();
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
        m_countdownMs += dtMs;
        while (m_countdownMs >= kCountdownStepMs && m_countdownStep < kCountdownSteps) {
            m_countdownMs -= kCountdownStepMs;
            if (++m_countdownStep == kCountdownSteps) m_bCountdownFinished = true;
        }
        if (!m_bCountdownFinished) return;
        // The start: the flag cleared, the cars on the centre route, every clock running.
        m_bCountdownFinished = false;
        if (m_pScene) {
            for (int i = 0; i < m_pScene->GetRaceCarCount(); ++i) {
                RaceCar* car = m_pScene->GetRaceCar(i);
                car->SetNavLine(0, true);
                car->m_chrono.Start();
            }
            m_pScene->m_raceClock.Start();
        }
        if (TrafficManager* traffic = TrafficManager::FindInstance()) traffic->StartRace();
        ChangeState(kStateRace, false, true);
        return;
    }
    if (id == kStateRace) m_raceTimeMs += dtMs;
}
