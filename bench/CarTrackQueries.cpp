// The cars' track queries of one race frame on a loop of 2000 navigation points: 13 cars each
// measuring the distance along the track to the 13 others (with and without laps) and each
// computing its look-ahead target. The race's game-side budget for every car of a frame is 1 ms;
// these queries are a small part of it.
#include "game/race/NavLoopSupport.h"

#include "race/DrivingModel.h"
#include "race/LogicCar.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class BenchCar : public LogicCar {
public:
    explicit BenchCar(int index) : LogicCar(false, 0, nullptr, index, kModeAI, nullptr, -1) {}
    void SetMorphWeight(int, float) override {}
    float GetMorphWeight(int) override { return 0.f; }
};

struct Field {
    std::vector<std::unique_ptr<BenchCar>> Cars;
    bool Ready = false;

    Field() {
        DrivingModel::SetCatalogues(nullptr, nullptr);
        DrivingModel::SetNetworkGameQuery([] { return false; });
        const std::vector<navloop::vector3df> loop = navloop::Circle(2000, 100000.f);
        if (!navloop::LoadCentreRoute(loop)) return;
        for (int i = 0; i < 13; ++i) {
            auto car = std::make_unique<BenchCar>(i);
            // spread round the loop, a little off the line, at racing speed
            car->SetPosition(loop[(i * 151) % loop.size()] * 0.995f);
            car->SetNavLine(NavLineManager::kCentreRoute, true);
            car->UpdateProgressOnLine();
            car->m_driveVelocity.Z = 50.f;
            car->SetLap(1 + i % 3);
            Cars.push_back(std::move(car));
        }
        Ready = true;
    }
};

// The field, or null (with the error given to the benchmark) when the loop did not load.
Field* ReadyField(benchmark::State& state) {
    static Field field;
    if (field.Ready) return &field;
    state.SkipWithError("the loop did not load");
    return nullptr;
}

void BM_TrackDistances13x13(benchmark::State& state) {
    Field* field = ReadyField(state);
    if (!field) return;
    const bool laps = state.range(0) != 0;
    for (auto _ : state) {
        float sum = 0.f;
        for (const auto& a : field->Cars)
            for (const auto& b : field->Cars) sum += a->GetTrackDistanceToCar(b.get(), laps);
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel(laps ? "with laps" : "along the loop");
}
BENCHMARK(BM_TrackDistances13x13)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LookAheadTargets13(benchmark::State& state) {
    Field* field = ReadyField(state);
    if (!field) return;
    for (auto _ : state) {
        float sum = 0.f;
        for (const auto& car : field->Cars) sum += car->ComputeLookAheadTarget(false);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LookAheadTargets13)->Unit(benchmark::kMicrosecond);

// Both, as one race frame asks them.
void BM_CarTrackQueriesPerFrame(benchmark::State& state) {
    Field* field = ReadyField(state);
    if (!field) return;
    for (auto _ : state) {
        float sum = 0.f;
        for (const auto& a : field->Cars) {
            sum += a->ComputeLookAheadTarget(false);
            for (const auto& b : field->Cars) sum += a->GetTrackDistanceToCar(b.get(), false);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CarTrackQueriesPerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
