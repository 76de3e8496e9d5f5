// The race frame of the track scene with recording cars: the order of the cars' steps, which pairs
// meet the car contact, the restart of the pair scan, the crush rule, the live order and the
// ranking, and the restart of a race.
#include "game/race/CarTestSupport.h"

#include "race/CarRaceHooks.h"
#include "race/DrivingModel.h"
#include "race/LogicCar.h"
#include "race/RaceCar.h"
#include "race/RaceCarRaceHooks.h"
#include "track/TrackScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace track_scene_race_test {

using Log = std::vector<std::string>;

// A driven car that records the frame's calls on it into a shared log.
class RecordingCar : public cartest::TestCar {
public:
    // Index 0 makes the player's car only when the car is not traffic; a traffic car added with
    // index 0 still gets the AI mode.
    RecordingCar(std::string name, Log* log, bool traffic, int index)
        : TestCar(index == 0 && !traffic ? kModePlayer : kModeAI, index, traffic), m_name(std::move(name)),
          m_log(log) {}

    void UpdateNavigation(int dt) override { record("nav", dt); }
    void UpdateControls(int dt) override { record("controls", dt); }
    void Update(int dt) override { record("update", dt); }
    void UpdateProgress(int dt) override { record("progress", dt); }
    void UpdateFrame(int dt, int viewport) override { record("frame", dt, viewport); }
    void UpdateEffectsOnly(int dt, int viewport) override { record("effects", dt, viewport); }
    void RaceEventStep(int) override {}
    bool IsActive() override { return active; }
    // A car switched off through active also counts as inactive, while setting inactive alone
    // leaves IsActive true, so a test can pick either state.
    bool IsInactive() override { return inactive || !IsActive(); }
    bool CanBeHit() override { return canBeHit; }
    void SetState(int state, bool) override { states.push_back(state); }

    const std::string& name() const { return m_name; }

    bool active = true;
    bool inactive = false;
    bool canBeHit = true;
    std::vector<int> states;

private:
    // Builds lines such as "nav P 11" and "frame P 33/0". A negative number is left out, so the
    // default b of -1 drops the slash part for calls without a viewport.
    void record(const char* what, int a, int b = -1) {
        std::string line = std::string(what) + " " + m_name;
        if (a >= 0) line += " " + std::to_string(a);
        if (b >= 0) line += "/" + std::to_string(b);
        m_log->push_back(line);
    }

    std::string m_name;
    Log* m_log;
};

// The car contact as a test answers it: every tested pair is logged by name; the pairs listed
// touch.
class PairWorld : public cartest::FlatWorld {
public:
    // The pair is ordered: "A-B" in touching does not match a call with B first. It is logged
    // before the answer is looked up, so a pair tested twice in one frame appears twice.
    bool CollideCars(DrivingModel& a, DrivingModel& b) override {
        const std::string pair = nameOf(a) + "-" + nameOf(b);
        tested.push_back(pair);
        for (const std::string& t : touching)
            if (t == pair) return true;
        return false;
    }
    static std::string nameOf(DrivingModel& car) {
        auto* recording = dynamic_cast<RecordingCar*>(&car);
        return recording ? recording->name() : "?";
    }
    std::vector<std::string> tested;
    std::vector<std::string> touching;
};

// Puts a real TrackScene between hooks and a world that the fixture controls. Add gives cars that
// log their calls, for frame order and contacts; AddRacer gives real RaceCar objects, for ranking,
// laps and restart. Tests with a table of rows call TearDown and SetUp before each row to start
// from an empty scene.
class TrackSceneRace : public ::testing::Test {
protected:
    void SetUp() override {
        World.tested.clear();
        World.touching.clear();
        Calls.clear();
        Despawned.clear();
        GetCarRaceHooks() = CarRaceHooks();
        // The hooks read StateId and Network at each call, so a test can change either halfway.
        // SetUp does not reset these two members.
        GetCarRaceHooks().stateId = [this] { return StateId; };
        GetCarRaceHooks().networkGame = [this] { return Network; };
        GetTrackSceneHooks() = TrackSceneHooks();
        GetTrackSceneHooks().networkActive = [this] { return Network; };
        GetTrackSceneHooks().trafficStartDespawn = [this](LogicCar* car) {
            Despawned.push_back(static_cast<RecordingCar*>(car)->name());
        };
        DrivingModel::SetCatalogues(nullptr, nullptr);
        DrivingModel::SetNetworkGameQuery([this] { return Network; });
        DrivingModel::SetWorld(&World);
        Scene = std::make_unique<TrackScene>(0);
    }
    void TearDown() override {
        // The scene goes first because it holds plain pointers to the cars that Cars owns. The
        // hooks and the network query capture this fixture, so they must not outlive it.
        Scene.reset();
        Cars.clear();
        DrivingModel::SetWorld(nullptr);
        DrivingModel::SetNetworkGameQuery(nullptr);
        GetCarRaceHooks() = CarRaceHooks();
        GetTrackSceneHooks() = TrackSceneHooks();
    }

    // Cars keeps ownership and the scene gets a plain pointer. The returned reference stays valid
    // when Cars grows, since each car is its own heap object.
    RecordingCar& Add(const std::string& name, bool traffic = false, int index = 1) {
        Cars.push_back(std::make_unique<RecordingCar>(name, &Calls, traffic, index));
        Scene->AddDrivenCar(Cars.back().get());
        return *Cars.back();
    }
    // A race car without a model, owned by the scene.
    RaceCar& AddRacer(int lap = 1, float lapDistance = 0.f) {
        // The index is the number of racers so far, so the first call makes the player's car and
        // later calls make its opponents.
        const int index = Scene->GetRaceCarCount();
        auto* car = new RaceCar(1000, nullptr, index, index == 0, index == 0 ? 0 : 1, index != 0, index == 0, nullptr,
                                -1, nullptr, nullptr);
        car->m_lap = lap;
        car->m_lapDistance = lapDistance;
        Scene->m_racers.push_back(car);
        Scene->AddDrivenCar(car);
        return *car;
    }
    std::vector<int> LiveOrderIndices() const {
        std::vector<int> out;
        for (RaceCar* car : Scene->m_liveOrder) out.push_back(car->GetCarIndex());
        return out;
    }

    // HideOutCars acts under 42 and does nothing under 41.
    int StateId = 42;
    bool Network = false;
    Log Calls;
    std::vector<std::string> Despawned;
    PairWorld World;
    std::vector<std::unique_ptr<RecordingCar>> Cars;
    std::unique_ptr<TrackScene> Scene;
};

// The frame runs in passes over the driven cars: navigation for all, then controls and step car by
// car, then progress for all, then the frame call for all. So A reads its controls after P and T
// have stepped. Navigation, controls and step get the 11; progress and frame get the whole 33.
TEST_F(TrackSceneRace, RaceCarsReadTheirControlsRightBeforeTheirStepAndTrafficOnlySteps) {
    Add("P", false, 0);
    // T shares index 0 with P but gets no controls call. The frame calls carry 0, 1 and 2, the
    // places in the driven list, not the indices given here.
    Add("T", true, 0);
    Add("A", false, 1);
    Cars[0]->m_position = {10.f, 0.f, 20.f};
    Cars[0]->m_previousPosition = {0.f, 0.f, 0.f};
    Scene->UpdateCars(33, 11);
    const Log expected = {
        "nav P 11",     "nav T 11",     "nav A 11",     "controls P 11", "update P 11",   "update T 11",
        "controls A 11", "update A 11", "progress P 33", "progress T 33", "progress A 33", "frame P 33/0",
        "frame T 33/1", "frame A 33/2",
    };
    EXPECT_EQ(Calls, expected);
    // Update only records here, so the car stays at 10, 0, 20, and equality shows that the frame
    // copied the position over the zeros.
    EXPECT_EQ(Cars[0]->m_previousPosition, Cars[0]->m_position);
    // The scene's own slot divides the frame by the step divisor.
    Calls.clear();
    Scene->m_nStepDivisor = 3;
    Scene->Update(33);
    EXPECT_EQ(Calls.front(), "nav P 11");
}

// Only inactive is set and active stays true, so IsInactive is what keeps A out. UpdateCars skips
// A in its passes and pairs, while UpdateScene gives each car its frame call and then its effects
// call.
TEST_F(TrackSceneRace, AnInactiveRacerIsNeitherMovedNorCollidedButItsVisualStepRuns) {
    Add("P", false, 0);
    RecordingCar& out = Add("A", false, 1);
    Add("B", false, 2);
    out.inactive = true;
    Scene->UpdateCars(33, 33);
    for (const std::string& call : Calls) EXPECT_EQ(call.find(" A"), std::string::npos) << call;
    EXPECT_EQ(World.tested, (std::vector<std::string>{"P-B"}));
    Calls.clear();
    Scene->UpdateScene(16);
    EXPECT_EQ(Calls, (Log{"frame P 16/0", "effects P 16/0", "frame A 16/1", "effects A 16/1", "frame B 16/2", "effects B 16/2"}));
}

// When a race car meets traffic, canBeHit false refuses the contact unless both cars are crashed;
// one crashed car is not enough. A respawn marker of 2 or an inactive car refuses the pair even
// between two race cars.
TEST_F(TrackSceneRace, PairsMeetTheCarContactByKindHitStateCrashAndRespawn) {
    struct Side {
        bool traffic;
        bool canBeHit;
        int crash;
        int respawn;
        bool active;
    };
    struct Row {
        const char* what;
        Side a, b;
        bool tested;
    };
    const Side race{false, true, 0, -1, true};
    const Side traffic{true, true, 0, -1, true};
    const Side shy{true, false, 0, -1, true};
    const Row rows[] = {
        {"two race cars", race, race, true},
        {"race car and traffic that may be hit", race, traffic, true},
        {"race car and traffic that may not be hit", race, shy, false},
        {"both crashed", {false, true, 7, -1, true}, {true, false, 4, -1, true}, true},
        {"one crashed", {false, true, 7, -1, true}, shy, false},
        {"two traffic cars", traffic, traffic, true},
        {"respawning", {false, true, 0, 2, true}, race, false},
        {"disabled", race, {false, true, 0, -1, false}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        for (const Side* side : {&row.a, &row.b}) {
            RecordingCar& car = Add(side == &row.a ? "A" : "B", side->traffic, 1);
            car.canBeHit = side->canBeHit;
            car.m_crashState = side->crash;
            car.m_respawnMarker = side->respawn;
            car.active = side->active;
        }
        Scene->UpdateCars(33, 33);
        // Two cars give one pair, and with touching empty no restart tests it again, so the count
        // is 1 or 0.
        EXPECT_EQ(World.tested.size(), row.tested ? 1u : 0u);
    }
}

// When A-B touches, the scan starts again at B, and A-C and A-D drop out. When B-C touches, A's
// pairs are already done and the scan goes back to B, so B-C is tested twice. C-D then touches too
// but is tested once, because the restart is used up.
TEST_F(TrackSceneRace, TheFirstTouchingPairRestartsTheScanOnceFromTheSecondCar) {
    struct Row {
        std::vector<std::string> touching;
        std::vector<std::string> tested;
    };
    const Row rows[] = {
        // The first car's pairs after its partner are not tested in this frame.
        {{"A-B"}, {"A-B", "B-C", "B-D", "C-D"}},
        // Later touching pairs do not restart again; pairs already tested come again.
        {{"B-C", "C-D"}, {"A-B", "A-C", "A-D", "B-C", "B-C", "B-D", "C-D"}},
        {{}, {"A-B", "A-C", "A-D", "B-C", "B-D", "C-D"}},
    };
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        for (const char* name : {"A", "B", "C", "D"}) Add(name);
        World.touching = row.touching;
        Scene->UpdateCars(33, 33);
        EXPECT_EQ(World.tested, row.tested);
    }
}

// A car with two touches is squeezed. For the player, the first car touching it crashes instead,
// so P between X and Y wrecks X. Another race car crashes itself, and a traffic car goes to the
// despawn hook without a state change.
TEST_F(TrackSceneRace, CrushRuleCrashesTheSqueezedCarOrTheFirstCarSqueezingThePlayer) {
    struct Row {
        const char* what;
        bool trafficX;
        // Touched sets by name, as the pair contacts of the frame leave them.
        std::vector<std::pair<std::string, std::vector<std::string>>> touched;
        std::vector<std::string> crashed;
        std::vector<std::string> despawned;
    };
    const Row rows[] = {
        {"player squeezed by two", false, {{"P", {"X", "Y"}}, {"X", {"P"}}, {"Y", {"P"}}}, {"X"}, {}},
        {"car squeezed by the player and another", false, {{"X", {"P", "Y"}}, {"P", {"X"}}, {"Y", {"X"}}}, {"X"}, {}},
        {"traffic squeezed", true, {{"X", {"P", "Y"}}, {"P", {"X"}}, {"Y", {"X"}}}, {}, {"X"}},
        {"one touch each", false, {{"X", {"Y"}}, {"Y", {"X"}}}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        Add("P", false, 0);
        Add("X", row.trafficX, 1);
        Add("Y", false, 2);
        auto byName = [this](const std::string& name) -> RecordingCar* {
            for (auto& car : Cars)
                if (car->name() == name) return car.get();
            return nullptr;
        };
        for (const auto& [car, others] : row.touched)
            for (const std::string& other : others) byName(car)->AddTouched(byName(other));
        Scene->UpdateCars(33, 33);
        std::vector<std::string> crashed;
        for (auto& car : Cars) {
            if (!car->states.empty()) crashed.push_back(car->name());
            for (int state : car->states) EXPECT_EQ(state, DrivingModel::kCrashWreck);
            // The frame empties the touched sets, so its touches do not add up with those of the
            // next one.
            EXPECT_EQ(car->CountTouched(), 0);
        }
        EXPECT_EQ(crashed, row.crashed);
        EXPECT_EQ(Despawned, row.despawned);
    }
}

// The higher lap leads, and within a lap the smaller m_lapDistance is ahead: racer 2 with 300
// comes before racers 0 and 3 with 500, who tie. Racer 4 equals the leader's values but is done,
// so it takes no place.
TEST_F(TrackSceneRace, LiveOrderByLapThenDistanceWithTiesInRacerOrder) {
    AddRacer(2, 500.f);
    AddRacer(3, 900.f);
    AddRacer(2, 300.f);
    AddRacer(2, 500.f);
    AddRacer(3, 900.f).m_bDone = true;
    Scene->UpdateLiveOrder();
    EXPECT_EQ(LiveOrderIndices(), (std::vector<int>{1, 2, 0, 3}));
    for (size_t i = 0; i < Scene->m_liveOrder.size(); ++i)
        EXPECT_EQ(Scene->m_liveOrder[i]->m_racePosition, static_cast<int>(i) + 1);
    // The position change starts its display.
    EXPECT_EQ(Scene->GetRaceCar(1)->m_positionChangeMs, 3000);
    EXPECT_EQ(Scene->GetRaceCarAtPosition(3), Scene->GetRaceCar(0));
    EXPECT_EQ(Scene->GetRaceCarAtPosition(9), nullptr);
    // In a network game every racer takes a place.
    Network = true;
    Scene->UpdateLiveOrder();
    EXPECT_EQ(Scene->m_liveOrder.size(), 5u);
}

// Both cars are past the three laps and so count as finished. In modes 1 and 2 the shorter time
// wins, 90000 ms against 100000. In mode 3 the lap decides, 5 against 4, and racer 0 leads.
TEST_F(TrackSceneRace, TwoFinishedCarsOfALocalNetworkRaceRankByTotalTime) {
    struct Row {
        int mode;
        std::vector<int> order;
    };
    // Three laps: racer 0 finished on lap 5 in 100 s, racer 1 on lap 4 in 90 s.
    const Row rows[] = {{1, {1, 0}}, {2, {1, 0}}, {3, {0, 1}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        TearDown();
        SetUp();
        Network = true;
        GetTrackSceneHooks().networkConnectionMode = [&row] { return row.mode; };
        GetCarRaceHooks().lapCount = [] { return 3; };
        AddRacer(5).m_chrono.m_accumulatedMs = 100000;
        AddRacer(4).m_chrono.m_accumulatedMs = 90000;
        Scene->UpdateLiveOrder();
        EXPECT_EQ(LiveOrderIndices(), row.order);
    }
}

// With one lap, m_lap 2 means finished. Racer 2 would lead by distance, 700 against 800, and later
// by its lap of 3, but its finish time is the later one and keeps it second. Racer 0 has the
// smallest distance and is still last, as it has not finished.
TEST_F(TrackSceneRace, FinishedCarsOfASingleRaceKeepTheOrderTheyCrossedTheLineIn) {
    GetCarRaceHooks().lapCount = [] { return 1; };
    // Racer 1 crossed first (96.50 s) and slowed down after the line; racer 2 (96.59 s) drove past it.
    AddRacer(1, 300.f);
    AddRacer(2, 800.f).m_finishTimeMs = 96500;
    AddRacer(2, 700.f).m_finishTimeMs = 96590;
    Scene->UpdateLiveOrder();
    EXPECT_EQ(LiveOrderIndices(), (std::vector<int>{1, 2, 0}));
    // Driving on over the line again changes nothing either.
    Scene->GetRaceCar(2)->m_lap = 3;
    Scene->UpdateLiveOrder();
    EXPECT_EQ(LiveOrderIndices(), (std::vector<int>{1, 2, 0}));
}

// The higher progress leads, so b with 20 is first. The player and a tie at 10, and a's position 1
// goes before the player's 3. The rank counts from 1.
TEST_F(TrackSceneRace, RankingByProgressThenPositionAndThePlayersRank) {
    RaceCar& player = AddRacer();
    RaceCar& a = AddRacer();
    RaceCar& b = AddRacer();
    RaceCar& c = AddRacer();
    player.m_raceProgress = 10;
    player.m_racePosition = 3;
    a.m_raceProgress = 10;
    a.m_racePosition = 1;
    b.m_raceProgress = 20;
    b.m_racePosition = 4;
    c.m_bDone = true;
    int rank = 0;
    const std::vector<RaceCar*>& ranking = Scene->SortRacePositions(&rank);
    EXPECT_EQ(ranking, (std::vector<RaceCar*>{&b, &a, &player}));
    EXPECT_EQ(rank, 3);
    // Without the local player's car the rank stays -1.
    player.m_bDone = true;
    // rank still holds 3 from the first call, so -1 shows that the sort writes it even without the
    // player.
    Scene->SortRacePositions(&rank);
    EXPECT_EQ(rank, -1);
}

// Both cars carry the same out marks, so the player is spared for being the player, not for a
// difference in values.
TEST_F(TrackSceneRace, OutCarsAreHiddenOnlyWhileTheRaceRuns) {
    RaceCar& player = AddRacer();
    RaceCar& out = AddRacer();
    for (RaceCar* car : {&player, &out}) {
        car->m_ruleValueA = 2;
        car->m_bOutFlag = true;
    }
    StateId = 41;
    Scene->HideOutCars();
    EXPECT_FALSE(out.m_bDone);
    StateId = 42;
    Scene->HideOutCars();
    EXPECT_TRUE(out.m_bDone);
    EXPECT_FALSE(player.m_bDone);
    EXPECT_EQ(Scene->GetOutCarCount(), 1);
    EXPECT_EQ(Scene->GetRacingCarCount(), 1);
}

// The lap and the pause values start away from their reset state. The last check asks only that
// lap 3 is gone, not which lap follows.
TEST_F(TrackSceneRace, RestartRunsItsStepsInOrderAndResetsEveryDrivenCar) {
    Log order;
    TrackSceneHooks& hooks = GetTrackSceneHooks();
    hooks.scriptReset = [&order] { order.push_back("scripts"); };
    hooks.objectsReset = [&order] { order.push_back("objects"); };
    hooks.trafficReset = [&order] { order.push_back("traffic"); };
    RaceCar& racer = AddRacer(3, 10.f);
    racer.m_lap = 3;
    Scene->m_bPauseLook = true;
    Scene->m_pauseCount = 4;
    Scene->RestartRace();
    EXPECT_EQ(order, (Log{"scripts", "objects", "traffic"}));
    EXPECT_FALSE(Scene->m_bPauseLook);
    EXPECT_EQ(Scene->m_pauseCount, 0);
    EXPECT_NE(racer.m_lap, 3);
}

// A null car changes nothing. When the second racer leaves, the traffic car moves from driven
// index 2 to 1, so its index matches its place in the list again.
TEST_F(TrackSceneRace, RemovingACarDropsItFromTheDrivenCarsAndRenumbersThem) {
    AddRacer();
    RaceCar& leaving = AddRacer();
    RecordingCar& traffic = Add("T", true, 0);
    Scene->RemoveCar(nullptr, true);
    EXPECT_EQ(Scene->m_drivenCars.size(), 3u);
    Scene->RemoveCar(&leaving, true);
    EXPECT_EQ(Scene->GetRaceCarCount(), 1);
    ASSERT_EQ(Scene->m_drivenCars.size(), 2u);
    EXPECT_EQ(Scene->m_drivenCars[1], &traffic);
    EXPECT_EQ(traffic.m_drivenIndex, 1);
}

// A completed lap goes into the counter of the lap just ended, so m_lap 2 adds to entry 0. The
// objects are told when that counter reaches the number of racing cars, 2 here because the third
// racer is done. The player's m_lap of 3 equals the lap count, which brings the voice and adds to
// entry 1.
TEST_F(TrackSceneRace, LapHookCountsLapsOfAllRacingCarsAndVoicesThePlayersLastLap) {
    std::vector<int> voices, advanced;
    GetTrackSceneHooks().playVoice = [&voices](int id) { voices.push_back(id); };
    GetTrackSceneHooks().objectsAdvanceSlotLaps = [&advanced](int lap) { advanced.push_back(lap); };
    GetRaceCarRaceHooks().raceType = [] { return 8; };
    GetCarRaceHooks().lapCount = [] { return 3; };
    RaceCar& player = AddRacer(2);
    RaceCar& other = AddRacer(2);
    AddRacer(1).m_bDone = true;
    // Gives one counter per lap, so it must run after lapCount is set and before the first
    // completed lap.
    Scene->ResetRaceStats();
    ASSERT_EQ(Scene->m_lapCounters.size(), 3u);
    // Lap 1 completed (lap count 2) by both racing cars: the track objects hear of lap 1 once.
    Scene->OnLapCompleted(&player);
    EXPECT_TRUE(advanced.empty());
    Scene->OnLapCompleted(&other);
    EXPECT_EQ(advanced, (std::vector<int>{1}));
    EXPECT_TRUE(voices.empty());
    // The player's last lap begins: one of the five voices.
    player.m_lap = 3;
    Scene->OnLapCompleted(&player);
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_GE(voices[0], 203);
    EXPECT_LE(voices[0], 207);
    // Past the race's laps nothing is counted.
    other.m_lap = 4;
    Scene->OnLapCompleted(&other);
    EXPECT_EQ(Scene->m_lapCounters, (std::vector<int32_t>{2, 1, 0}));
    // TearDown does not reset this hook set, so the raceType hook is removed here to keep it out
    // of later tests.
    GetRaceCarRaceHooks() = RaceCarRaceHooks();
}

} // namespace track_scene_race_test
