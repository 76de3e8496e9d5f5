// One race frame of the track scene (TrackScene::Update) in the headless game, on the sample track
// and on the large benchmark track (content/tracks/Benchmark.json, generated for the run into the
// sample track's file names and laid over the content's file index): six racers driven by their AI
// drivers and the seven traffic cars of the game, or twenty traffic cars (thirteen more placed on
// the traffic lines for the benchmark). Reported per frame: p50 and p99 in microseconds against the
// budget of 1000 us CPU, and the shares of the AI step, the traffic step, the pair collisions and
// the race flow, timed phase by phase in the frame's own order. The whole frame is also given as
// the thread's CPU time (p50_cpu_us, p99_cpu_us), which a loaded machine disturbs less.
#include "core/Game.h"
#include "core/GameAccessors.h"
#include "core/StateStack.h"
#include "race/DeviceDetailSettings.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "race/RaceSeeds.h"
#include "track/NavLineManager.h"
#include "track/TrackScene.h"
#include "track/TrafficCar.h"
#include "track/TrackList.h"
#include "track/TrafficManager.h"

#include "RaceBenchSupport.h"

#include "FileIndexFormat.h"
#include "FileIndexWriter.h"
#include "IDevice.h"
#include "IFileSystem.h"
#include "track/TrackGenerator.h"
#include "zorvikTask.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <time.h>
#include <vector>

namespace {

constexpr int kStepMs = 33;
constexpr uint32_t kSeed = 20261218u;
// The tracks raced: the sample track (track list entry 0) and the benchmark track in its place.
enum Track : int { kSampleTrack = 0, kBenchmarkTrack = 1 };
// The sample track's id: both tracks draw their traffic from its pool.
constexpr int32_t kSampleTrackId = 1;

using Clock = std::chrono::steady_clock;

double micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// The thread's own CPU time in microseconds: on a loaded machine the wall clock also counts the
// time the thread waited for a core.
double threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The benchmark track generated under the sample track's base name into a folder of the build, with
// a file index of its own; false with the error when it cannot be made.
bool WriteBenchmarkTrack(const std::string& folder, std::string& error, uint32_t& centrePoints) {
    qxtools::track::TrackDescription description;
    if (!qxtools::track::readTrackDescription(std::string(QX_TRACKS_DIR) + "/Benchmark.json", description, &error))
        return false;
    description.BaseName = "Alps";
    description.Header[::track::WORD_TRACK_ID] = kSampleTrackId;
    qxtools::track::GeneratedTrack generated;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (!qxtools::track::generateTrack(description, generated, &error)) return false;
    centrePoints = generated.Stats.CentrePoints;
    return qxtools::track::writeGeneratedTrack(generated, folder + "/files", &error) &&
           qxtools::writeIndexedFolder(folder + "/files", folder + "/data", zorvik::io::kDefaultFileIndexFormat.key,
                                       zorvik::io::kDefaultFileIndexFormat, nullptr, &error);
}

// The headless game with a race of six on one track, run into its first minute so that the traffic
// has spawned.
struct RaceSetup {
    int track = kSampleTrack;
    Game* game = nullptr;
    TrackScene* scene = nullptr;
    std::string error;
    std::vector<TrafficCar*> extra;
    std::filesystem::path startDir = std::filesystem::current_path();

    explicit RaceSetup(int raced) : track(raced) {
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
        sScreenWidth = 64;
        sScreenHeight = 48;
        sDriverType = 1;
        const std::string benchTrack = QX_BENCH_TRACK_DIR;
        uint32_t centrePoints = 0;
        if (track == kBenchmarkTrack && !WriteBenchmarkTrack(benchTrack, error, centrePoints)) return;
        SetResourcePath(QX_CONTENT_DIR);
        Game::Create();
        game = Game::GetInstance();
        if (!game || !game->GetDevice()) {
            error = "no headless game";
            return;
        }
        game->Init();
        if (track == kBenchmarkTrack) {
            // The later index wins for the names both list; the track list reads the new header.
            zorvik::io::IFileSystem* fs = game->GetDevice()->getFileSystem();
            if (!fs || !fs->loadFileIndex((benchTrack + "/data/file000000.dat").c_str(),
                                          zorvik::io::kDefaultFileIndexFormat.key, (benchTrack + "/data/").c_str())) {
                error = "the benchmark track's file index does not load";
                return;
            }
            TrackList::GetInstance()->Load();
        }
        ApplyDeviceDetailSettings(false);
        benchsupport::StartSampleRace(game, kSeed);
        for (int f = 0; f < 1000 && Id() != GS_Race::kStateRace; ++f) Frame();
        GS_Race* race = GS_Race::FindInstance();
        scene = race ? race->GetTrackScene() : nullptr;
        if (Id() != GS_Race::kStateRace || !scene) {
            error = "the race did not start";
            scene = nullptr;
            return;
        }
        const int points = NavLineManager::ManageInstance()->GetPointCount(NavLineManager::kCentreRoute);
        if (track == kBenchmarkTrack && points != static_cast<int>(centrePoints)) {
            error = "the race runs on a centre route of " + std::to_string(points) + " points, not the benchmark track's " +
                    std::to_string(centrePoints);
            return;
        }
        for (int f = 0; f < 1800; ++f) Frame();
    }
    int Id() { return game->GetStateStack()->GetCurrentId(); }
    // The traffic count of the benchmark's argument (the game's seven and extra ones); false, with
    // the error given to the state, when the race did not start.
    bool UseTraffic(benchmark::State& state) {
        if (!scene || !error.empty()) {
            state.SkipWithError(error.c_str());
            return false;
        }
        const int count = static_cast<int>(state.range(1)) - TrafficManager::kCarCount;
        if (count > static_cast<int>(extra.size())) AddTraffic(count - static_cast<int>(extra.size()));
        for (size_t k = 0; k < extra.size(); ++k) extra[k]->SetEnabled(static_cast<int>(k) < count);
        return true;
    }
    void Frame() {
        game->GetStateStack()->Update();
        game->Update(kStepMs);
    }
    // Ends the race and the game (the extra traffic first), as a new game for another track needs.
    ~RaceSetup() {
        if (scene) {
            for (TrafficCar* car : extra)
                scene->m_drivenCars.erase(std::remove(scene->m_drivenCars.begin(), scene->m_drivenCars.end(),
                                                      static_cast<LogicCar*>(car)),
                                          scene->m_drivenCars.end());
            for (size_t i = 0; i < scene->m_drivenCars.size(); ++i)
                scene->m_drivenCars[i]->m_drivenIndex = static_cast<int32_t>(i);
            for (TrafficCar* car : extra) delete car;
            GetRaceLaunch() = RaceLaunch();
            game->ChangeState(4, true, true);
            Frame();
        }
        if (game) Game::Destroy();
        zorvik::task::CTaskQueue::instance().reset();
        std::filesystem::current_path(startDir);
        SetResourcePath("");
    }
    // Traffic cars beyond the game's seven, placed along the traffic lines ahead of the player.
    void AddTraffic(int count) {
        NavLineManager& nav = *NavLineManager::ManageInstance();
        std::vector<NavLine*> lines = nav.GetLinesOfType(NAV_TRAFFIC);
        if (lines.empty()) return;
        for (int k = 0; k < count; ++k) {
            NavLine* line = lines[static_cast<size_t>(k) % lines.size()];
            const int n = nav.GetPointCount(line->index);
            if (n < 2) continue;
            const int point = (k * 7 + 3) % n;
            auto* car = new TrafficCar(1 + k % 8, scene, TrafficManager::kCarCount + static_cast<int>(extra.size()));
            car->Place(false, false, line->index, point, nav.GetPoint(line->index, point));
            scene->AddDrivenCar(car);
            extra.push_back(car);
        }
    }
};

// The race of the benchmark's track argument: one game at a time, made again for another track.
// The last one is left to the process's exit (the engine's statics go before a static's destructor).
RaceSetup& Setup(const benchmark::State& state) {
    static RaceSetup* setup = nullptr;
    const int track = static_cast<int>(state.range(0));
    if (!setup || setup->track != track) {
        delete setup;
        setup = nullptr;
        setup = new RaceSetup(track);
    }
    return *setup;
}

void Report(benchmark::State& state, std::vector<double>& frames, std::vector<double>* cpuFrames = nullptr) {
    if (frames.empty()) return;
    auto percentile = [](std::vector<double>& v, size_t permille) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, v.size() * permille / 1000)];
    };
    state.counters["p50_us"] = percentile(frames, 500);
    state.counters["p99_us"] = percentile(frames, 990);
    if (cpuFrames && !cpuFrames->empty()) {
        state.counters["p50_cpu_us"] = percentile(*cpuFrames, 500);
        state.counters["p99_cpu_us"] = percentile(*cpuFrames, 990);
    }
    state.counters["budget_us"] = 1000.0;
}

// The whole frame of the track scene.
void BM_RaceFrame(benchmark::State& state) {
    RaceSetup& s = Setup(state);
    if (!s.UseTraffic(state)) return;
    std::vector<double> frames, cpuFrames;
    for (auto _ : state) {
        const double cpu = threadCpuMicros();
        const auto a = Clock::now();
        s.scene->Update(kStepMs);
        const auto b = Clock::now();
        cpuFrames.push_back(threadCpuMicros() - cpu);
        frames.push_back(micros(a, b));
        state.PauseTiming();
        // The race state's own frame steps around the scene (clock, end rules) run untimed.
        s.game->GetStateStack()->Update();
        state.ResumeTiming();
    }
    Report(state, frames, &cpuFrames);
}

// The frame's phases in its order, each timed: the AI step (the racers' drivers), the traffic step
// (the traffic cars' own steps and the traffic manager), the pair collisions and the race flow.
void BM_RaceFramePhases(benchmark::State& state) {
    RaceSetup& s = Setup(state);
    if (!s.UseTraffic(state)) return;
    TrackScene& scene = *s.scene;
    double ai = 0, racers = 0, traffic = 0, pairs = 0, flow = 0;
    std::vector<double> frames;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (LogicCar* car : scene.m_drivenCars)
            if (!car->IsTraffic() && !car->IsInactive() && car->IsActive()) car->UpdateNavigation(kStepMs);
        const auto t1 = Clock::now();
        for (LogicCar* car : scene.m_drivenCars) {
            if (car->IsTraffic() || car->IsInactive() || !car->IsActive()) continue;
            car->m_previousPosition = car->m_position;
            car->UpdateControls(kStepMs);
            car->Update(kStepMs);
        }
        const auto t2 = Clock::now();
        for (LogicCar* car : scene.m_drivenCars) {
            if (!car->IsTraffic() || car->IsInactive() || !car->IsActive()) continue;
            car->UpdateNavigation(kStepMs);
            car->m_previousPosition = car->m_position;
            car->Update(kStepMs);
        }
        if (TrafficManager* manager = TrafficManager::FindInstance()) manager->Update(kStepMs);
        const auto t3 = Clock::now();
        const size_t n = scene.m_drivenCars.size();
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j) {
                LogicCar* a = scene.m_drivenCars[i];
                LogicCar* b = scene.m_drivenCars[j];
                if (a->IsInactive() || b->IsInactive() || !a->IsActive() || !b->IsActive()) continue;
                a->Collide(b);
            }
        const auto t4 = Clock::now();
        scene.UpdateRaceFlow(kStepMs);
        for (LogicCar* car : scene.m_drivenCars) car->RaceEventStep(kStepMs);
        for (LogicCar* car : scene.m_drivenCars) car->ClearTouched();
        const auto t5 = Clock::now();
        ai += micros(t0, t1);
        racers += micros(t1, t2);
        traffic += micros(t2, t3);
        pairs += micros(t3, t4);
        flow += micros(t4, t5);
        frames.push_back(micros(t0, t5));
        state.PauseTiming();
        s.game->GetStateStack()->Update();
        state.ResumeTiming();
    }
    const double total = ai + racers + traffic + pairs + flow;
    if (total > 0) {
        state.counters["ai_share"] = ai / total;
        state.counters["racer_physics_share"] = racers / total;
        state.counters["traffic_share"] = traffic / total;
        state.counters["pairs_share"] = pairs / total;
        state.counters["race_flow_share"] = flow / total;
    }
    Report(state, frames);
}

} // namespace

// Arguments: the track, the traffic car count. One track's benchmarks run together.
BENCHMARK(BM_RaceFrame)
    ->ArgNames({"track", "traffic"})
    ->Args({kSampleTrack, 7})
    ->Args({kSampleTrack, 20})
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaceFramePhases)
    ->ArgNames({"track", "traffic"})
    ->Args({kSampleTrack, 7})
    ->Args({kSampleTrack, 20})
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaceFrame)
    ->ArgNames({"track", "traffic"})
    ->Args({kBenchmarkTrack, 7})
    ->Args({kBenchmarkTrack, 20})
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaceFramePhases)
    ->ArgNames({"track", "traffic"})
    ->Args({kBenchmarkTrack, 7})
    ->Args({kBenchmarkTrack, 20})
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);
