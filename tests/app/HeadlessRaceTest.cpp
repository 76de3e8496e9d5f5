// The deterministic headless race: three laps of the sample track with six racers driven by their AI
// drivers (the player's car by its own) and seven traffic cars, at a fixed 33 ms step with every seed
// of the track world set. The per-frame state digests of the whole race repeat in the same process
// and in a second one, match the golden checkpoints, and every frame keeps the race world's
// invariants (every traffic car on its road, the per-line limits and their counters, the race
// camera behind car 0). With limits set on the sample track's traffic lines, two minutes of the
// race keep them and both lines get their cars.
//
// The golden list is tests/data/headless_race_hashes.txt; it is written again only on purpose:
//   QX_UPDATE_RACE_HASHES=1 build/test/tests/app_tests --gtest_filter=HeadlessRace.*Golden*
#include "game/core/HeadlessGame.h"

#include "core/GameAccessors.h"
#include "core/StateStack.h"
#include "scene/ICameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "race/DeviceDetailSettings.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "race/RaceCarRandom.h"
#include "race/RaceSeeds.h"
#include "track/AIBehaviour.h"
#include "track/AIDriver.h"
#include "track/CollisionWorld.h"
#include "track/NavLineManager.h"
#include "track/RaceStateHash.h"
#include "track/SceneCamera.h"
#include "track/TrackScene.h"
#include "track/TrafficCar.h"
#include "track/TrafficManager.h"
#include "support/HelperProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

// Everything below stays inside this file when unity builds join test files.
namespace headless_race_test {

constexpr int kStepMs = 33;
constexpr int kLaps = 3;
constexpr int kRacers = 6;
constexpr uint32_t kSeed = 20261218u;
constexpr uint32_t kOtherSeed = 77u;
// A race that has not ended by then has gone wrong (three laps take about 15000 frames).
constexpr int kMaxRaceFrames = 40000;
constexpr int kCheckpointEvery = 250;
// A car's body may sink this far into its floor (units) on a hard landing.
constexpr float kFloorTolerance = 150.f;
// The sample track's road half width around a traffic line.
constexpr float kRoadHalfWidth = 1100.f;
// The chase camera stays this close to the car it follows (its view sits about 540 units behind).
constexpr float kChaseReach = 1500.f;
// The running race and its crash views (wreck, takedown, camera cut, slow motion).
constexpr int kLastCrashView = 46;
constexpr const char* kHashFileEnv = "QX_RACE_HASH_FILE";
constexpr const char* kUpdateEnv = "QX_UPDATE_RACE_HASHES";

std::string GoldenPath() { return qxtest::sourceDir() + "/tests/data/headless_race_hashes.txt"; }

struct RaceRun {
    std::vector<uint64_t> hashes; // one per frame of the running race
    bool finished = false;
    int finalRank = 0;
    int maxActiveTraffic = 0;
    int trafficSpawns = 0;
    float worstTrafficOffset = 0.f;
    std::vector<std::string> breaches;
    std::vector<int> ranking;      // car indices in race order at the end
    std::vector<int> laps, timesMs; // by car index
    std::vector<float> finalX;     // by car index
    std::map<int, int> spawnsOnLine, mostOnLine; // by traffic line slot
};

class HeadlessRace : public HeadlessGameTest {
protected:
    void SetUp() override {
        HeadlessGameTest::SetUp();
        GS_Race::GetServices() = GS_Race::Services();
    }
    // Every race in a game of its own, made as the launcher makes it.
    void NewGame() {
        if (game) {
            m_game.Release();
            m_game.Prepare();
        }
        Game::Create();
        game = Game::GetInstance();
        ASSERT_TRUE(game && game->GetDevice());
        game->Init();
        ApplyDeviceDetailSettings(false);
    }
    void TearDown() override {
        GetRaceLaunch() = RaceLaunch();
        GS_Race::GetServices() = GS_Race::Services();
        game = nullptr;
        HeadlessGameTest::TearDown();
    }
    void Frame() {
        game->GetStateStack()->Update();
        game->Update(kStepMs);
    }
    int StateId() { return game->GetStateStack()->GetCurrentId(); }

    // Every random state of the track world.
    static void Seed(uint32_t seed) {
        TrafficManager::ManageInstance();
        SeedRaceWorld(seed);
    }

    void Breach(RaceRun& run, int frame, const std::string& what) {
        if (run.breaches.size() < 12) run.breaches.push_back("frame " + std::to_string(frame) + ": " + what);
    }

    void CheckFrame(RaceRun& run, int frame, TrackScene& scene, std::vector<int>& lastLaps, int& lastActive,
                    std::vector<bool>& wasActive) {
        CollisionWorld* world = CollisionWorld::GetInstance();
        NavLineManager& nav = *NavLineManager::ManageInstance();
        auto finite = [](const zorvik::core::vector3df& v) {
            return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
        };
        for (int i = 0; i < scene.GetRaceCarCount(); ++i) {
            RaceCar* car = scene.GetRaceCar(i);
            const std::string who = "car " + std::to_string(i);
            if (!finite(car->m_position) || !finite(car->m_velocity) || !finite(car->m_angles) ||
                !std::isfinite(car->m_aiSteer))
                Breach(run, frame, who + " not finite");
            // A car that left the road falls until the fall wrecks it, never longer.
            if (car->m_noFloorMs > DrivingModel::kNoFloorCrashMs + kStepMs)
                Breach(run, frame, who + " without a floor for " + std::to_string(car->m_noFloorMs) + " ms");
            zorvik::core::vector3df floor = car->m_position;
            if (car->m_noFloorMs == 0 && world && world->FindFloorNear(floor, 5000.f, 5000.f, true, nullptr, true) &&
                car->m_position.Y < floor.Y - kFloorTolerance)
                Breach(run, frame, who + " below its floor by " + std::to_string(floor.Y - car->m_position.Y));
            const int lap = car->m_lap;
            if (std::abs(lap - lastLaps[static_cast<size_t>(i)]) > 1)
                Breach(run, frame, who + " lap " + std::to_string(lastLaps[static_cast<size_t>(i)]) + " to " +
                                       std::to_string(lap));
            lastLaps[static_cast<size_t>(i)] = lap;
        }
        // The engine draws through the active view's camera, which follows car 0 the whole race.
        const int id = StateId();
        if (id >= GS_Race::kStateRace && id <= kLastCrashView) {
            const SceneCamera* camera = scene.GetActiveCamera();
            const zorvik::scene::ICameraSceneNode* node = camera ? camera->GetCameraNode() : nullptr;
            const auto* manager = dynamic_cast<const zorvik::scene::CSceneManager*>(game->GetSceneManager());
            if (!node || !manager || manager->getActiveCamera() != node)
                Breach(run, frame, "state " + std::to_string(id) + ": the engine draws through another camera");
            else if (node->getAbsolutePosition().getDistanceFrom(scene.GetRaceCar(0)->m_position) > kChaseReach)
                Breach(run, frame, "state " + std::to_string(id) + ": the race camera left car 0");
        }
        TrafficManager* traffic = TrafficManager::FindInstance();
        if (!traffic) return;
        int active = 0;
        std::vector<int> onLine(NavLineManager::kMaxLines, 0);
        wasActive.resize(static_cast<size_t>(traffic->GetTrafficCarCount()), false);
        for (int i = 0; i < traffic->GetTrafficCarCount(); ++i) {
            TrafficCar* car = traffic->GetCar(i);
            const bool isActive = car && car->IsActive();
            const bool spawned = isActive && !wasActive[static_cast<size_t>(i)];
            wasActive[static_cast<size_t>(i)] = isActive;
            if (!isActive) continue;
            ++active;
            if (spawned) ++run.spawnsOnLine[car->m_navLine];
            // A car knocked away by a racer leaves its road on its way out.
            const bool knocked = car->m_crashState != 0 || car->m_bDespawn;
            if (car->m_navLine >= 0 && car->m_navLine < NavLineManager::kMaxLines) ++onLine[static_cast<size_t>(car->m_navLine)];
            if (!finite(car->m_position) || !finite(car->m_velocity)) Breach(run, frame, "traffic not finite");
            const int segment = nav.FindNearestSegment(car->m_navLine, car->m_position).end;
            const float offset = std::fabs(nav.GetLateralOffset(car->m_navLine, segment, car->m_position));
            // Every traffic car that no racer knocked keeps to its road the whole race.
            if (knocked) continue;
            run.worstTrafficOffset = std::max(run.worstTrafficOffset, offset);
            if (!(offset < kRoadHalfWidth))
                Breach(run, frame, "traffic car " + std::to_string(i) + " off its road by " + std::to_string(offset));
        }
        if (active > TrafficManager::kCarCount) Breach(run, frame, std::to_string(active) + " traffic cars");
        for (NavLine* line : nav.GetLinesOfType(NAV_TRAFFIC)) {
            const int limit = line->trafficCount < 1 ? TrafficManager::kCarCount : line->trafficCount;
            const int n = onLine[static_cast<size_t>(line->index)];
            if (n > limit) Breach(run, frame, "line " + std::to_string(line->index) + " over its limit");
            // The manager's own count of the line is the cars on it.
            if (line->index >= TrafficManager::kFirstCountedLine && line->index < TrafficManager::kLineSlots &&
                traffic->m_lineCarCount[line->index] != n)
                Breach(run, frame, "line " + std::to_string(line->index) + " counted " +
                                       std::to_string(traffic->m_lineCarCount[line->index]) + " for " +
                                       std::to_string(n) + " cars");
            run.mostOnLine[line->index] = std::max(run.mostOnLine[line->index], n);
        }
        run.maxActiveTraffic = std::max(run.maxActiveTraffic, active);
        run.trafficSpawns += std::max(0, active - lastActive);
        lastActive = active;
    }

    // One race from the load to its outro (or `raceFrames` frames of the running race); beforeStart
    // runs once the countdown shows, with the track loaded and its traffic cars made.
    RaceRun Race(uint32_t seed, int raceFrames = kMaxRaceFrames, const std::function<void()>& beforeStart = {}) {
        RaceRun run;
        NewGame();
        if (!game) return run;
        Seed(seed);
        game->SetRaceType(0, -1);
        game->m_nLapCount = kLaps;
        game->m_nCurrentTrack = 0;
        game->m_carIndices[0] = 0;
        for (int k = 1; k < 6; ++k) game->m_carIndices[k] = -1;
        GetRaceLaunch().autopilot = true;
        game->ChangeState(GS_Race::kStateLoad, true, true);
        bool started = false;
        for (int f = 0; f < 1000 && StateId() != GS_Race::kStateRace; ++f) {
            Frame();
            if (!started && StateId() == GS_Race::kStateCountdown && beforeStart) beforeStart();
            started = started || StateId() == GS_Race::kStateCountdown;
        }
        GS_Race* race = GS_Race::FindInstance();
        TrackScene* scene = race ? race->GetTrackScene() : nullptr;
        if (StateId() != GS_Race::kStateRace || !scene) {
            ADD_FAILURE() << "the race did not start";
            return run;
        }
        EXPECT_EQ(scene->GetRaceCarCount(), kRacers);
        std::vector<int> lastLaps(static_cast<size_t>(scene->GetRaceCarCount()), 0);
        for (int i = 0; i < scene->GetRaceCarCount(); ++i) lastLaps[static_cast<size_t>(i)] = scene->GetRaceCar(i)->m_lap;
        int lastActive = 0;
        std::vector<bool> wasActive;
        for (int frame = 0; frame < raceFrames && StateId() != GS_Race::kStateOutro; ++frame) {
            Frame();
            run.hashes.push_back(ComputeRaceStateHash(*scene));
            CheckFrame(run, frame, *scene, lastLaps, lastActive, wasActive);
        }
        run.finished = StateId() == GS_Race::kStateOutro;
        run.finalRank = race->m_finalRank;
        int playerRank = 0;
        for (RaceCar* car : scene->SortRacePositions(&playerRank)) run.ranking.push_back(car->GetCarIndex());
        if (run.finished) {
            EXPECT_EQ(playerRank, race->m_finalRank);
            EXPECT_EQ(scene->GetRaceCar(0)->m_racePosition, race->m_finalRank);
        }
        for (int i = 0; i < scene->GetRaceCarCount(); ++i) {
            RaceCar* car = scene->GetRaceCar(i);
            run.laps.push_back(car->m_lap);
            run.timesMs.push_back(car->m_chrono.GetTime());
            run.finalX.push_back(car->m_position.X);
        }
        GetRaceLaunch() = RaceLaunch();
        game->ChangeState(4, true, true);
        Frame();
        return run;
    }

    // The checkpoints of a run as the golden list holds them: "frame hash" lines, the last frame too.
    static std::string Checkpoints(const RaceRun& run) {
        std::ostringstream out;
        for (size_t f = 0; f < run.hashes.size(); ++f)
            if (f % kCheckpointEvery == 0 || f + 1 == run.hashes.size())
                out << f << ' ' << FormatRaceStateHash(run.hashes[f]) << '\n';
        return out.str();
    }

    static void ExpectValid(const RaceRun& run) {
        EXPECT_TRUE(run.finished) << run.hashes.size() << " frames";
        for (const std::string& b : run.breaches) ADD_FAILURE() << b;
        EXPECT_LE(run.maxActiveTraffic, TrafficManager::kCarCount);
        EXPECT_GT(run.trafficSpawns, 0);
        // The ranking: finished cars first, by their race times; then by laps.
        ASSERT_EQ(run.ranking.size(), static_cast<size_t>(kRacers));
        for (size_t k = 1; k < run.ranking.size(); ++k) {
            const auto a = static_cast<size_t>(run.ranking[k - 1]), b = static_cast<size_t>(run.ranking[k]);
            EXPECT_GE(run.laps[a], run.laps[b]) << "places " << k << " and " << k + 1;
            if (run.laps[a] > kLaps && run.laps[b] > kLaps)
                EXPECT_LE(run.timesMs[a], run.timesMs[b]) << "places " << k << " and " << k + 1;
        }
        EXPECT_GE(run.finalRank, 1);
        EXPECT_LE(run.finalRank, kRacers);
        std::printf("race: %zu frames, player rank %d, laps", run.hashes.size(), run.finalRank);
        for (int lap : run.laps) std::printf(" %d", lap);
        std::printf(", traffic: at most %d active, %d spawns, worst offset %.0f\n", run.maxActiveTraffic,
                    run.trafficSpawns, static_cast<double>(run.worstTrafficOffset));
    }

    Game* game = nullptr;
};

std::vector<uint64_t> ReadHashes(const std::string& path) {
    std::vector<uint64_t> out;
    std::ifstream in(path);
    std::string word;
    while (in >> word) out.push_back(std::stoull(word, nullptr, 16));
    return out;
}

TEST_F(HeadlessRace, TwoRunsInOneProcessAndOneInAnotherGiveTheSameDigestsAndMatchTheGolden) {
    // In the second process (started below with the file to write): the race's digests only.
    if (const char* file = std::getenv(kHashFileEnv)) {
        const RaceRun run = Race(kSeed);
        std::ofstream out(file);
        for (uint64_t h : run.hashes) out << FormatRaceStateHash(h) << '\n';
        ASSERT_TRUE(out.good()) << file;
        return;
    }
    const RaceRun first = Race(kSeed);
    ExpectValid(first);

    // The same race in a second process (this test binary, asked to write its digests), which runs
    // beside the second race of this one.
    const std::string file = ::testing::TempDir() + "headless_race_hashes_child.txt";
    std::remove(file.c_str());
    qxtest::HelperOptions io;
    io.useEnv = true;
    for (char** e = environ; *e; ++e) io.env.emplace_back(*e);
    io.env.push_back(std::string(kHashFileEnv) + "=" + file);
    const pid_t pid = qxtest::startHelper(
            {"/proc/self/exe",
             "--gtest_filter=HeadlessRace.TwoRunsInOneProcessAndOneInAnotherGiveTheSameDigestsAndMatchTheGolden"},
            io);
    ASSERT_GT(pid, 0);
    const RaceRun second = Race(kSeed);
    const int status = qxtest::waitHelper(pid);

    auto expectSame = [&](const std::vector<uint64_t>& run, const char* which) {
        EXPECT_EQ(run.size(), first.hashes.size()) << which;
        for (size_t f = 0; f < std::min(run.size(), first.hashes.size()); ++f)
            if (run[f] != first.hashes[f]) {
                ADD_FAILURE() << which << " parts at race frame " << f;
                break;
            }
    };
    expectSame(second.hashes, "the second run");
    ASSERT_EQ(status, 0);
    const std::vector<uint64_t> child = ReadHashes(file);
    std::remove(file.c_str());
    expectSame(child, "the run in the second process");

    // The golden checkpoints, written again only when asked.
    const std::string checkpoints = Checkpoints(first);
    if (std::getenv(kUpdateEnv)) {
        std::ofstream(GoldenPath()) << checkpoints;
        std::printf("wrote %s\n", GoldenPath().c_str());
    }
    std::ifstream golden(GoldenPath());
    ASSERT_TRUE(golden.good()) << GoldenPath();
    std::stringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(checkpoints, expected.str()) << "digests moved: if on purpose, run again with " << kUpdateEnv << "=1";
}

// Six racers and traffic on the sample track for two simulated minutes, with limits set on its
// traffic lines directly (the closed line as its traffic-settings object asks, five; the open line
// one): never more than seven cars, no line over its limit or miscounted, every car that no racer
// knocked within the road's half width of its line, and cars spawned on both lines.
TEST_F(HeadlessRace, TwoMinutesOfTrafficKeepTheLineLimitsSetOnTheSampleTrack) {
    constexpr int kTwoMinutes = 120000 / kStepMs;
    const std::map<std::string, int> limits = {{"traffic_1", 5}, {"traffic_2", 1}};
    std::map<int, int> slotLimit;
    const RaceRun run = Race(kSeed, kTwoMinutes, [&] {
        NavLineManager& nav = *NavLineManager::ManageInstance();
        for (const auto& [name, limit] : limits) {
            const int slot = nav.FindLineByName(name.c_str());
            ASSERT_GE(slot, TrafficManager::kFirstCountedLine) << name;
            nav.GetLine(slot)->trafficCount = limit;
            slotLimit[slot] = limit;
        }
    });
    ASSERT_EQ(run.hashes.size(), static_cast<size_t>(kTwoMinutes));
    ASSERT_EQ(slotLimit.size(), limits.size());
    for (const std::string& b : run.breaches) ADD_FAILURE() << b;
    EXPECT_LE(run.maxActiveTraffic, TrafficManager::kCarCount);
    for (const auto& [slot, limit] : slotLimit) {
        EXPECT_GT(run.spawnsOnLine.count(slot) ? run.spawnsOnLine.at(slot) : 0, 0) << "line " << slot;
        EXPECT_LE(run.mostOnLine.at(slot), limit) << "line " << slot;
        std::printf("line %d: limit %d, %d spawns, at most %d at once\n", slot, limit,
                    run.spawnsOnLine.count(slot) ? run.spawnsOnLine.at(slot) : 0, run.mostOnLine.at(slot));
    }
    std::printf("traffic: at most %d active, %d spawns, worst offset %.0f\n", run.maxActiveTraffic, run.trafficSpawns,
                static_cast<double>(run.worstTrafficOffset));
}

class HeadlessRaceSeeds : public HeadlessRace {};

TEST_F(HeadlessRaceSeeds, AnotherSeedGivesAnotherValidRace) {
    const RaceRun run = Race(kOtherSeed);
    ExpectValid(run);
    ASSERT_FALSE(run.hashes.empty());
    std::ifstream golden(GoldenPath());
    std::stringstream seeded;
    seeded << golden.rdbuf();
    EXPECT_NE(Checkpoints(run), seeded.str());
}

} // namespace headless_race_test
