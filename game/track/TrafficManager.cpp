/*
 * Keeps a fixed set of traffic cars and reuses them for the whole race instead of creating new
 * ones. CreateCars chooses the models and builds the cars disabled; StartRace turns traffic on;
 * each Update then retires cars that are out of range or marked, tries at intervals to spawn one
 * ahead of the player, and moves the looping car sounds. m_lineCarCount follows how many cars a
 * line carries and has to change together with spawning and retiring. The car list, the sound
 * array and m_random are shared by these steps, so the order of draws decides which traffic
 * appears.
 */
#include "track/TrafficManager.h"

#include "track/NavLineManager.h"
#include "track/TrackList.h"
#include "track/TrackScene.h"

#include "race/RaceCar.h"
#include "race/RaceCarRaceHooks.h"

#include "core/Game.h"

#include <algorithm>

using zorvik::core::vector3df;

namespace {

constexpr int kHeaderTrackId = 0;
constexpr int kHeaderTrafficInterval = 35;

namespace traffic_manager {
NavLineManager& Nav() { return *NavLineManager::ManageInstance(); }
} // namespace traffic_manager

} // namespace

// Row id - 1 belongs to track id. A model listed twice in a row is drawn twice as often, as 2 is
// in {2, 4, 2, 8}. A 0 stands for model 0, the special car.
const int32_t TrafficManager::kPools[kPoolTracks][kPoolSize] = {
    {0, 4, 5, 6}, {0, 8, 2, 7}, {2, 8, 5, 7}, {3, 4, 5, 6}, {3, 2, 5, 7}, {2, 4, 5, 6}, {2, 4, 2, 8},
    {3, 4, 5, 6}, {3, 2, 5, 2}, {3, 4, 5, 6}, {2, 8, 2, 7}, {3, 8, 2, 6}, {0, 0, 0, 0},
};

TrafficManager::TrafficManager() : m_random{TrafficStartupSeed()} {}

TrafficManager::~TrafficManager() {
    // The cars stay with whoever still holds them: the track scene releases them before this.
    std::vector<TrafficCar*>().swap(m_cars);
    delete[] m_carSound;
    m_carSound = nullptr;
}

// Null outside the list, so loops that run to kCarCount must test the result; the list can be
// shorter when the pool is empty.
TrafficCar* TrafficManager::GetCar(int i) const {
    return i >= 0 && i < GetTrafficCarCount() ? m_cars[static_cast<size_t>(i)] : nullptr;
}

// The hook wins over the game's track list. With neither available the id is 0, for which
// PoolForTrack falls back to the catalogue.
int32_t TrafficManager::CurrentTrackId() const {
    if (trackId) return trackId();
    Game* game = Game::GetInstance();
    TrackList* tracks = TrackList::FindInstance();
    return game && tracks ? tracks->GetHeaderWord(game->m_nCurrentTrack, kHeaderTrackId) : 0;
}

int32_t TrafficManager::CurrentInterval() const {
    if (trafficIntervalMs) return trafficIntervalMs();
    Game* game = Game::GetInstance();
    TrackList* tracks = TrackList::FindInstance();
    return game && tracks ? tracks->GetHeaderWord(game->m_nCurrentTrack, kHeaderTrafficInterval) : 0;
}

LogicCar* TrafficManager::Player() const {
    if (raceCar0) return raceCar0();
    if (m_pScene) return m_pScene->GetRaceCar(0);
    Game* game = Game::GetInstance();
    Scene* current = game ? game->GetScene() : nullptr;
    return current ? current->GetRaceCar(0) : nullptr;
}

// An id without a row gets each catalogue model except 0, so no special car is drawn there. A
// catalogue with fewer than two cars gives an empty pool.
std::vector<int32_t> TrafficManager::PoolForTrack(int32_t id) const {
    if (id >= 1 && id <= kPoolTracks) return {std::begin(kPools[id - 1]), std::end(kPools[id - 1])};
    std::vector<int32_t> pool;
    for (int i = 1; i < GetCarCount(); ++i) pool.push_back(i);
    return pool;
}

void TrafficManager::ReleaseSound() {
    delete[] m_carSound;
    m_carSound = nullptr;
    const TrafficHooks& hooks = GetTrafficHooks();
    if (hooks.stopAndReleaseSound) hooks.stopAndReleaseSound(kCarSound);
}

// The manager owns the cars and deletes them here. The line counts go to 0 with them, or lines
// would stay full without any cars on them.
void TrafficManager::DeleteCars() {
    while (!m_cars.empty()) {
        delete m_cars.back();
        m_cars.pop_back();
    }
    std::fill(std::begin(m_lineCarCount), std::end(m_lineCarCount), 0);
}

// Everything from the previous track is released before the new cars are built, so it can be
// called again without ReleaseCars.
void TrafficManager::CreateCars(TrackScene* scene) {
    // 1.
    ReleaseSound();
    m_bTrafficOn = false;
    DeleteCars();
    m_pScene = scene;
    // 2.
    std::vector<int32_t> models;
    for (NavLine* line : traffic_manager::Nav().GetLinesOfType(NAV_TRAFFIC)) {
        // Lines that name a model get their cars first, trafficCount of each, until kCarCount is
        // reached. This way Spawn can find a matching car for them later.
        if (line->trafficModel == -1) continue;
        for (int k = 0; k < line->trafficCount && static_cast<int>(models.size()) < kCarCount; ++k)
            models.push_back(line->trafficModel);
    }
    // 3. and 4. An empty pool adds nothing.
    const std::vector<int32_t> pool = PoolForTrack(CurrentTrackId());
    const int fixed = static_cast<int>(models.size());
    // Only the places left over are drawn from the pool. If the lines filled them all, no draw is
    // taken.
    for (int k = fixed; k < kCarCount && !pool.empty(); ++k)
        models.push_back(pool[m_random.First() % pool.size()]);
    // 5.
    int index = 0;
    // Built from the back of the model list, so the last model becomes car 0. The index passed to
    // each car equals its place in m_cars, which GetCar relies on.
    for (auto it = models.rbegin(); it != models.rend(); ++it) m_cars.push_back(new TrafficCar(*it, scene, index++));
    // 6.
    const TrafficHooks& hooks = GetTrafficHooks();
    if (hooks.loadSound) hooks.loadSound(kCarSound);
    m_carSound = new int32_t[m_cars.size()];
    // One loop handle for each car, with -1 meaning that no sound is playing.
    std::fill(m_carSound, m_carSound + m_cars.size(), -1);
}

void TrafficManager::ReleaseCars() {
    ReleaseSound();
    m_bTrafficOn = false;
    DeleteCars();
    m_pScene = nullptr;
}

// Cars are only disabled, not deleted, and stay ready for the next spawn.
void TrafficManager::Reset() {
    for (TrafficCar* car : m_cars)
        if (car->IsActive()) car->SetEnabled(false);
    std::fill(std::begin(m_lineCarCount), std::end(m_lineCarCount), 0);
}

void TrafficManager::StartRace() {
    Reset();
    // Network races run without traffic. With the switch off, Update spawns nothing and retires
    // any car still active.
    m_bTrafficOn = !(networkGame ? networkGame() : DrivingModel::IsNetworkGame());
}

int TrafficManager::PickFreeCar(bool allowSpecial, int model) {
    // A random start with wrap-around varies which free car is taken: from 5 of 7 the order is 5,
    // 6, 0, 1 and so on. The draw is taken even when no car fits.
    const int start = static_cast<int>(m_random.First() % kCarCount);
    for (int k = 0; k < kCarCount; ++k) {
        TrafficCar* car = GetCar((start + k) % kCarCount);
        if (!car || car->IsActive()) continue;
        if (model != -1 && car->GetModel() != model) continue;
        if (!allowSpecial && car->IsSpecial()) continue;
        return (start + k) % kCarCount;
    }
    return -1;
}

bool TrafficManager::Spawn(bool openFlag, int line, const vector3df& position, int model) {
    // Special cars are allowed only when the line names a model, so a line open to any model never
    // gets one.
    const int i = PickFreeCar(model != -1, model);
    if (i < 0) return false;
    NavLineManager& nav = traffic_manager::Nav();
    // position only selects the segment; the exact place is drawn afresh below. Both failures
    // return before the car or the line count is touched.
    int32_t b = nav.FindNearestSegment(line, position).end;
    if (b < 0) return false;
    const int32_t next = nav.GetNextPointIndex(line, b);
    const float along = nav.GetSpanLength(line, b, next) * m_random.Second();
    vector3df spawn = nav.GetPoint(line, b);
    int32_t point = b;
    // The walk moves its own copy of the index. It is no longer than the span that starts at b, so
    // b is still the right point to hand to Place.
    nav.AdvanceAlongLine(line, point, spawn, along, 0.f);
    TrafficCar* car = m_cars[static_cast<size_t>(i)];
    car->Place(false, openFlag, line, b, spawn);
    car->SetShadowVisible(true);
    return true;
}

void TrafficManager::Update(int dtMs) {
    LogicCar* player = Player();
    // Without race car 0 there is no distance to retire by and no point to spawn at.
    if (!player) return;
    // 1.
    for (int i = 0; i < kCarCount; ++i) {
        TrafficCar* car = GetCar(i);
        if (!car || !car->IsActive()) continue;
        const float d = car->GetTrackDistanceToCar(player, false);
        // A marked car goes even while it is in view. Any other car stays while it is visible or
        // its distance lies within the two limits, so cars don't disappear in front of the camera.
        const bool stays = m_bTrafficOn && !car->IsMarkedForRemoval() &&
                           (car->IsVisibleToCamera() || (d >= kRetireBehind && d <= kRetireAhead));
        if (stays) continue;
        car->SetEnabled(false);
        const int slot = car->m_navLine;
        // Gives the line its place back, which lets a later spawn pass the limit test.
        if (slot >= kFirstCountedLine && slot < kLineSlots) --m_lineCarCount[slot];
    }
    // 2.
    if (m_bTrafficOn) {
        m_spawnTimerMs -= dtMs;
        if (m_spawnTimerMs < 0) {
            // The faster the player, the sooner the next try: a speed of 100 takes 750 ms off the
            // interval. If that makes it negative, the next update tries again. The timer restarts
            // even when no car gets spawned below.
            m_spawnTimerMs = CurrentInterval() - static_cast<int32_t>(player->GetSpeed(false) / 20.f * 0.15f * 1000.f);
            NavLineManager& nav = traffic_manager::Nav();
            const NavLine* centre = nav.GetLine(NavLineManager::kCentreRoute);
            int32_t index = nav.FindNearestSegment(NavLineManager::kCentreRoute, player->m_position).end;
            if (centre && index >= 0) {
                vector3df p = player->m_position;
                // Walks from the player along the centre route to the spawn distance. index is
                // moved along and then selects the traffic points that lie beside that place.
                nav.AdvanceAlongLine(NavLineManager::kCentreRoute, index, p, kSpawnAhead, 0.f);
                const auto& projections = centre->trafficProjections;
                if (index >= 0 && static_cast<size_t>(index) < projections.size() && !projections[index].empty()) {
                    const auto& candidates = projections[static_cast<size_t>(index)];
                    const sTrafficPointProjection pick = candidates[m_random.First() % candidates.size()];
                    const NavLine* line = nav.GetLine(pick.lineIndex);
                    if (line) {
                        // A traffic count below 1 sets no limit of its own; the number of cars is
                        // then the only bound.
                        const int32_t limit = line->trafficCount < 1 ? kCarCount : line->trafficCount;
                        const int slot = pick.lineIndex;
                        const int32_t count = slot >= 0 && slot < kLineSlots ? m_lineCarCount[slot] : 0;
                        if (count < limit) {
                            int32_t point = pick.pointIndex;
                            vector3df at = nav.GetPoint(slot, point);
                            // Shifts the point by -5000 to +5000 units along the line, up to 50
                            // metres either way, so cars don't always appear at the same spots.
                            nav.AdvanceAlongLine(slot, point, at, m_random.Second() * 10000.f - 5000.f, 0.f);
                            // Counted only when Spawn succeeds. It fails when no suitable car is
                            // free, and counting that would fill the line with cars that don't
                            // exist.
                            if (Spawn(line->openLine != 0, slot, at, line->trafficModel) && slot >= 0 &&
                                slot < kLineSlots)
                                ++m_lineCarCount[slot];
                        }
                    }
                }
            }
        }
    }
    // 3.
    const TrafficHooks& hooks = GetTrafficHooks();
    if (!hooks.soundOn || !hooks.soundOn() || !m_carSound) return;
    for (int i = 0; i < kCarCount; ++i) {
        TrafficCar* car = GetCar(i);
        if (!car) continue;
        int32_t& handle = m_carSound[i];
        const bool near = car->IsActive() && !car->IsInactive() &&
                          (car->m_position - player->m_position).getLength() < kSoundDistance;
        // A near car's loop is started once and then only moved. When the car leaves the range or
        // is disabled, the loop fades out and its handle returns to -1, so coming near again
        // starts a new one.
        if (near) {
            if (handle != -1) {
                if (hooks.setSoundPosition) hooks.setSoundPosition(handle, car->m_position);
            } else if (hooks.playSound3D) {
                handle = hooks.playSound3D(kCarSound, car->m_position, true, 1.f);
            }
        } else if (handle != -1) {
            if (hooks.stopSound) hooks.stopSound(handle, kSoundFadeMs);
            handle = -1;
        }
    }
}

// The functions look the manager up on each call, so they can be installed before it exists.
// Without a manager the count is 0, a car is null and the other calls do nothing.
void InstallTrafficManagerHooks() {
    auto manager = [] { return TrafficManager::FindInstance(); };
    auto traffic = [](const LogicCar& car) { return dynamic_cast<const TrafficCar*>(&car); };
    TrackSceneHooks& scene = GetTrackSceneHooks();
    scene.trafficCreateCars = [manager](TrackScene* s) {
        if (TrafficManager* m = manager()) m->CreateCars(s);
    };
    scene.trafficCarCount = [manager] { return manager() ? manager()->GetTrafficCarCount() : 0; };
    scene.trafficCar = [manager](int i) -> LogicCar* { return manager() ? manager()->GetCar(i) : nullptr; };
    scene.trafficUpdate = [manager](int dtMs) {
        if (TrafficManager* m = manager()) m->Update(dtMs);
    };
    scene.trafficReset = [manager] {
        if (TrafficManager* m = manager()) m->Reset();
    };
    scene.trafficReleaseCars = [manager] {
        if (TrafficManager* m = manager()) m->ReleaseCars();
    };
    scene.trafficStartDespawn = [](LogicCar* car) {
        if (auto* t = dynamic_cast<TrafficCar*>(car)) t->StartDespawn();
    };

    RaceCarRaceHooks& race = GetRaceCarRaceHooks();
    // Copies the functions set above, so the scene's part has to be filled in first.
    race.trafficCount = scene.trafficCarCount;
    race.trafficCar = scene.trafficCar;
    race.startDespawn = [](LogicCar& car) {
        if (auto* t = dynamic_cast<TrafficCar*>(&car)) t->StartDespawn();
    };
    race.despawnCountdown = [traffic](const LogicCar& car) {
        // The cast gives null for a car that isn't traffic, and the countdown is then 0, the same
        // as for a traffic car that isn't despawning.
        const TrafficCar* t = traffic(car);
        return t ? t->GetDespawnCountdown() : 0;
    };
    race.trafficScored = [traffic](const LogicCar& car) {
        const TrafficCar* t = traffic(car);
        return t && t->m_bScored;
    };
    race.markTrafficScored = [](LogicCar& car) {
        if (auto* t = dynamic_cast<TrafficCar*>(&car)) t->m_bScored = true;
    };
}
