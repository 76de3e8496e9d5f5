// The race frame of the track scene: the car loop with the pair collisions and the crush rule,
// the race flow, the live order and the ranking.
#include "track/TrackScene.h"

#include "track/CollisionWorld.h"
#include "track/SceneCamera.h"
#include "track/SceneState.h"

#include "race/CarManager.h"
#include "race/CarRaceHooks.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "render/WeatherManager.h"

#include "core/Game.h"
#include "core/StateStack.h"

#include "scene/ICameraSceneNode.h"
#include "scene/ISceneNode.h"

#include <algorithm>

namespace {

// The current game state's race kind (first column of the state table); 0 without one.
int32_t stateMode() { return carenv::RaceKind(); }

bool sharedViewFlag() {
    Game* game = Game::GetInstance();
    return game && game->m_bSharedView;
}

bool isTraffic(const DrivingModel* car) { return car && car->IsTraffic(); }

// A null pointer, or a driving model that is not a LogicCar, counts as not local.
bool localPlayer(const DrivingModel* car) {
    const auto* logic = dynamic_cast<const LogicCar*>(car);
    return logic && logic->IsLocalPlayer();
}

// Traffic cars are handed to the despawn hook and never enter the wreck state here; without the
// hook they stay as they are.
void crash(DrivingModel* car) {
    if (!car) return;
    if (isTraffic(car)) {
        const TrackSceneHooks& hooks = GetTrackSceneHooks();
        if (hooks.trafficStartDespawn) hooks.trafficStartDespawn(dynamic_cast<LogicCar*>(car));
        return;
    }
    car->SetState(DrivingModel::kCrashWreck, false);
}

// With three laps a car on lap 3 is still racing, and one on lap 4 has finished.
bool finished(const RaceCar* car, int laps) { return car->m_lap > laps; }

constexpr int kCarParamDriver = 18;
constexpr int32_t kSharedViewTransitionMs = 1000;

} // namespace

void TrackScene::Update(int32_t dt) {
    // The track look first: the sun materials, the flare's line of sight, the weather meshes and
    // the track-wide fade.
    UpdateSunMaterials();
    UpdateLensFlare();
    UpdateMeshesForWeather();
    m_colorFades[0].Step(dt, true);
    // Cars step by a share of the frame while the rest of the race uses the full dt: 33 ms with a
    // divisor of 2 gives steps of 16, the remainder being dropped. A divisor of 0 gives a step of
    // 0.
    UpdateCars(dt, m_nStepDivisor != 0 ? dt / m_nStepDivisor : 0);
    HideOutCars();
}

void TrackScene::UpdateCars(int32_t dt, int32_t stepDt) {
    const TrackSceneHooks& hooks = GetTrackSceneHooks();
    const size_t count = m_drivenCars.size();
    // Navigation runs for all active cars before one of them moves. Merged into the loop below,
    // later cars would navigate with earlier ones already moved.
    for (LogicCar* car : m_drivenCars)
        if (!car->IsInactive() && car->IsActive()) car->UpdateNavigation(stepDt);
    for (LogicCar* car : m_drivenCars) {
        if (car->IsInactive() || !car->IsActive()) continue;
        // Saved right before the step, so it holds the place where this step began.
        car->m_previousPosition = car->m_position;
        // Race cars read their controls right before their step; traffic cars only step.
        if (!car->IsTraffic()) car->UpdateControls(stepDt);
        car->Update(stepDt);
    }

    // Pair collisions; the first touching pair restarts the scan once, from the second car.
    bool retried = false;
    for (size_t i = 0; i < count; ++i) {
        LogicCar* a = m_drivenCars[i];
        if (a->IsInactive()) continue;
        for (size_t j = i + 1; j < count; ++j) {
            LogicCar* b = m_drivenCars[j];
            if (b->IsInactive() || !a->IsActive() || !b->IsActive()) continue;
            if (a->m_respawnMarker != -1 || b->m_respawnMarker != -1) continue;
            // Two race cars are always tested. A pair with traffic in it needs both cars hittable,
            // or both already in a crash state.
            const bool tested = (!a->IsTraffic() && !b->IsTraffic()) || (a->CanBeHit() && b->CanBeHit()) ||
                                (a->m_crashState != 0 && b->m_crashState != 0);
            if (!tested) continue;
            // Collide stands first in the condition, so it still runs for each tested pair after
            // the restart; the flag only prevents a second restart.
            if (a->Collide(b) && !retried) {
                retried = true;
                // The break leaves the inner loop and the outer ++i makes this 1, so the first
                // car's remaining pairs are not tested this frame.
                i = 0;
                break;
            }
        }
    }

    RaceCar* player = GetRaceCar(0);
    // With a shared view neither the traffic hook nor the weather is advanced here.
    if (!sharedViewFlag()) {
        if (hooks.trafficUpdate) hooks.trafficUpdate(dt);
        if (CWeatherManager* weather = CWeatherManager::FindInstance())
            weather->Update(dt, player ? player->GetSpeed(false) : 0.f);
    }
    // Comes after the collisions, so progress and order are taken from the positions they leave
    // behind.
    UpdateRaceFlow(dt);

    if (stateMode() == 1) {
        for (LogicCar* car : m_drivenCars)
            if (car->m_crashState == 0) car->ClearInputs();
    } else {
        for (LogicCar* car : m_drivenCars) car->RaceEventStep(dt);
    }
    if (hooks.networkUpdateRace) hooks.networkUpdateRace(dt, player);

    // The crush rule, in driven-car order: a car squeezed by two or more crashes, except the
    // local player, for whom the first squeezing car that is not a player crashes.
    const DrivingModel* first = player;
    for (LogicCar* car : m_drivenCars) {
        if (car->CountTouched() >= 2) {
            // Matters only for a local player: if the car from GetRaceCar(0) is among those
            // touching it, it crashes itself instead of one of the others.
            const bool playerTouched = first && car->IsTouched(first);
            for (DrivingModel* other : car->Touched()) {
                if (playerTouched || !car->IsLocalPlayer()) {
                    crash(car);
                    break;
                }
                // Local players are passed over. If all the squeezing cars are local players,
                // nobody crashes.
                if (!localPlayer(other)) {
                    crash(other);
                    break;
                }
            }
        }
    }
    // Cleared only after all cars have been judged, so touches do not add up from frame to frame.
    for (LogicCar* car : m_drivenCars) car->ClearTouched();
}

void TrackScene::UpdateRaceFlow(int32_t dt) {
    // Progress is brought up to date for all cars first, so the order below compares laps and
    // distances of the same moment.
    for (LogicCar* car : m_drivenCars)
        if (!car->IsInactive()) car->UpdateProgress(dt);
    GS_Race* race = GS_Race::FindInstance();
    // While the positions are frozen, m_liveOrder and the race positions keep their last values.
    // Without a race state the order is still updated.
    if (!race || !race->m_bPositionsFrozen) UpdateLiveOrder();
    for (size_t i = 0; i < m_drivenCars.size(); ++i)
        if (!m_drivenCars[i]->IsInactive()) m_drivenCars[i]->UpdateFrame(dt, static_cast<int>(i));
    UpdateCarEffectSounds(dt);
}

void TrackScene::UpdateLiveOrder() {
    const bool network = NetworkActive();
    // Network races keep inactive cars in the order; other races leave them out.
    m_liveOrder.clear();
    for (RaceCar* car : m_racers)
        if (network || !car->IsInactive()) m_liveOrder.push_back(car);

    const TrackSceneHooks& hooks = GetTrackSceneHooks();
    const int mode = network && hooks.networkConnectionMode ? hooks.networkConnectionMode() : 0;
    // In connection modes 1 and 2 finished cars are ranked by their chronometer instead of the
    // recorded finish time.
    const bool totalTimes = network && (mode == 1 || mode == 2);
    const int laps = carenv::LapCount();
    // Equal cars keep racer order.
    std::stable_sort(m_liveOrder.begin(), m_liveOrder.end(), [&](const RaceCar* a, const RaceCar* b) {
        if (finished(a, laps) && finished(b, laps)) {
            if (totalTimes) {
                const int32_t ta = a->m_chrono.GetTime(), tb = b->m_chrono.GetTime();
                if (ta != tb) return ta < tb;
            } else if (a->m_finishTimeMs >= 0 && b->m_finishTimeMs >= 0 && a->m_finishTimeMs != b->m_finishTimeMs) {
                // Cars drive on past the line: the one that crossed first keeps its place.
                return a->m_finishTimeMs < b->m_finishTimeMs;
            }
        }
        // Equal finish times fall through to here. A higher lap wins outright: lap 3 at distance
        // 1000 is ahead of lap 2 at distance 300.
        if (a->m_lap != b->m_lap) return a->m_lap > b->m_lap;
        // The smaller distance is ahead, so m_lapDistance has to shrink as a car moves forward: on
        // the same lap 300 beats 900.
        return a->m_lapDistance < b->m_lapDistance;
    });
    for (size_t i = 0; i < m_liveOrder.size(); ++i) m_liveOrder[i]->SetRacePosition(static_cast<int>(i) + 1);
}

// More progress ranks first. Equal progress is settled by the position that UpdateLiveOrder last
// set.
bool TrackScene::CompareRacePosition(const RaceCar* a, const RaceCar* b) {
    if (a->m_raceProgress != b->m_raceProgress) return a->m_raceProgress > b->m_raceProgress;
    return a->m_racePosition < b->m_racePosition;
}

// Returns the member list itself, which the next call clears and refills, so a caller that needs
// it longer must copy it. The rank starts at 1 and is -1 when no active car is a local player; the
// pointer may be null.
const std::vector<RaceCar*>& TrackScene::SortRacePositions(int* outPlayerRank) {
    m_ranking.clear();
    int rank = -1;
    for (RaceCar* car : m_racers)
        if (!car->IsInactive()) m_ranking.push_back(car);
    // Equal cars keep racer order.
    std::stable_sort(m_ranking.begin(), m_ranking.end(), CompareRacePosition);
    for (size_t i = 0; i < m_ranking.size(); ++i)
        if (m_ranking[i]->IsLocalPlayer()) {
            rank = static_cast<int>(i) + 1;
            break;
        }
    if (outPlayerRank) *outPlayerRank = rank;
    return m_ranking;
}

void TrackScene::HideOutCars() {
    if (stateMode() != 2) return;
    for (RaceCar* car : m_racers) {
        if (car->IsInactive() || !car->IsOut() || car->IsLocalPlayer()) continue;
        // Set even for a car without a root node, which merely has nothing to hide.
        car->m_bDone = true;
        if (car->m_pRootNode) car->m_pRootNode->setVisible(false);
    }
}

// Refreshes frames and effects without controls, steps, collisions or ordering. Unlike
// UpdateRaceFlow it does not skip inactive cars.
void TrackScene::UpdateScene(int32_t dt) {
    for (size_t i = 0; i < m_drivenCars.size(); ++i) {
        m_drivenCars[i]->UpdateFrame(dt, static_cast<int>(i));
        m_drivenCars[i]->UpdateEffectsOnly(dt, static_cast<int>(i));
    }
    UpdateSharedViewCameras();
}

void TrackScene::UpdateSharedViewCameras() {
    Game* game = Game::GetInstance();
    const TrackSceneHooks& hooks = GetTrackSceneHooks();
    if (!game || !game->m_bSharedView || !NetworkActive() || !hooks.networkSharedView || !hooks.networkSharedView())
        return;
    // Wanted view mode by the racer's chosen view (rows) and whether the catalogue record shows a
    // driver (columns).
    constexpr int32_t kSharedViewModes[3][2] = {{6, 6}, {3, 32}, {4, 3}};
    CarManager* cars = CarManager::FindInstance();
    // View 0 is left alone, and no more than three others are handled: a view count of 2 updates
    // only view 1.
    for (int i = 1; i <= 3 && i < game->m_nViewCount; ++i) {
        RaceCar* racer = GetRaceCar(i);
        SceneCamera* camera = GetCamera(i);
        if (!racer || !camera) continue;
        const int view = racer->m_announcedView;
        // Other values have no row in the table, so that camera keeps its mode.
        if (view < 0 || view > 2) continue;
        // Without a car manager the column for no driver is used. View 1 then wants mode 3, and
        // with a driver mode 32.
        const int driver = cars && cars->GetCarParam(i, kCarParamDriver) != 0 ? 1 : 0;
        const int32_t wanted = kSharedViewModes[view][driver];
        const int32_t current = camera->m_nViewMode;
        // Without this test the transition would restart each frame and never finish.
        if (current == wanted) continue;
        // The current mode indexes two arrays, so it must lie inside both. Otherwise the camera
        // keeps its earlier transition start.
        if (current >= 0 && current < kCameraPresetCount && current < SceneCamera::kViewOffsetCount) {
            // A copy, so adding this camera's offset does not alter the shared preset.
            CameraViewMode start = sCameraPresets[current];
            const zorvik::core::vector3df& offset = camera->m_viewOffsets[current];
            start.posX += offset.X;
            start.posY += offset.Y;
            start.posZ += offset.Z;
            camera->m_transitionStart = start;
        }
        camera->m_nTransitionDuration = kSharedViewTransitionMs;
        camera->m_nTransitionElapsed = 0;
        camera->m_bTransitionCounting = true;
        camera->m_bTransitionFastTarget = false;
        // Called last, because the start point above depends on the mode being left.
        camera->SetViewMode(wanted);
    }
}

// Moves only the traffic cars, each navigating right before its own step and without an activity
// check. UpdateCars steps active traffic and calls the same hook, so running both in one frame
// would advance traffic twice.
void TrackScene::UpdateTrafficCars(int32_t dt, int32_t stepDt) {
    for (LogicCar* car : m_drivenCars) {
        if (!car->IsTraffic()) continue;
        car->UpdateNavigation(stepDt);
        car->m_previousPosition = car->m_position;
        car->Update(stepDt);
    }
    const TrackSceneHooks& hooks = GetTrackSceneHooks();
    if (hooks.trafficUpdate) hooks.trafficUpdate(dt);
}
