// The garage's background car loading with a car factory double whose builds take a chosen time:
// the cache of the shown position and its neighbours, stale requests, aborted builds, the main
// thread as the only place cars are deleted, and the trimming's one resource clean-up per run.
#include "menus/GarageLoader.h"

#include "zorvikTask.h"
#include "zorvikThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace garage_loader_test {

using namespace zorvik;

// Drives the loader through whole runs and counts what becomes of the cars it is given.
// FakeFactory builds a FakeCar after a chosen wait, and both report to one shared Ledger, whose
// counts are written under a lock because builds run off the main thread. A test calls Request and
// StartLoading, pumps the main thread until idle, then looks at the cache and the ledger. TearDown
// drains the loader and checks the ledger, so each GarageLoading test also checks that no car
// leaks or is deleted twice.
struct Ledger {
    std::mutex lock;
    std::set<const void*> live;
    int built = 0;
    int deleted = 0;
    int deletedOffMain = 0;
    int doubleDeletes = 0;
    int removeUnused = 0;
    // An atomic beside the lock: waitForBuild polls it from the main thread while a build raises
    // and lowers it.
    std::atomic<int> building{0};
};

class FakeCar final : public MenuCar {
public:
    FakeCar(Ledger& ledger, int32_t index) : m_ledger(ledger), carIndex(index) {
        std::lock_guard<std::mutex> lock(ledger.lock);
        ledger.live.insert(this);
        ++ledger.built;
    }
    ~FakeCar() override {
        std::lock_guard<std::mutex> lock(m_ledger.lock);
        // erase returns how many entries it removed, so 0 means this address was not, or no
        // longer, a live car.
        if (!m_ledger.live.erase(this)) ++m_ledger.doubleDeletes;
        ++m_ledger.deleted;
        if (!thread::isMainThread()) ++m_ledger.deletedOffMain;
    }
    void SetNodeVisible(bool visible) override { nodeVisible = visible; }
    void SetBodyVisible(bool visible) override { bodyVisible = visible; }
    void SetNodeName(const char* name) override { nodeName = name; }
    void AttachToScene() override {}
    void DetachFromScene() override {}
    void PlaceAt(scene::ISceneNode*) override { ++placed; }
    void SetYaw(float) override {}
    void ClearFrameFlags() override {}

    Ledger& m_ledger;
    int32_t carIndex;
    bool nodeVisible = true;
    // Starts true, so the false that a test reads can only come from a SetBodyVisible call.
    bool bodyVisible = true;
    std::string nodeName;
    int placed = 0;
};

class FakeFactory final : public MenuCarFactory {
public:
    explicit FakeFactory(Ledger& ledger) : m_ledger(ledger) {}
    // Waits in steps of 1 ms until buildMs has passed or abort reads true; a null abort waits the
    // full time. The failing index gives null, and any other index gives a new car that the caller
    // must get rid of, aborted or not.
    MenuCar* Build(int32_t carIndex, const std::atomic<bool>* abort) override {
        ++m_ledger.building;
        // The construction steps poll the abort flag; an aborted build still hands its car back.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(buildMs);
        while (std::chrono::steady_clock::now() < end) {
            if (abort && abort->load()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        --m_ledger.building;
        if (carIndex == failingIndex) return nullptr;
        return new FakeCar(m_ledger, carIndex);
    }
    void RemoveUnused() override {
        std::lock_guard<std::mutex> lock(m_ledger.lock);
        ++m_ledger.removeUnused;
    }
    Ledger& m_ledger;
    int buildMs = 5;
    // Outside the 100 to 107 that SetUp puts in sorted, so no build fails unless a test names an
    // index.
    int32_t failingIndex = -100;
};

class GarageLoading : public ::testing::Test {
protected:
    void SetUp() override {
        task::CTaskQueue::instance().reset();
        task::startWorkerThreads(1);
        loader().SetFactory(&factory);
        // The loader is reached through Get and keeps its settings from test to test, so the
        // switch that one test turns on is turned off here and the clean-up count starts at zero.
        loader().SetNoNeighbours(false);
        loader().ResetRemoveUnusedCount();
        // Values unlike their positions, so a loader that mixed up the two would fail: position 2
        // stands for car 102.
        for (int32_t i = 0; i < 8; ++i) sorted[i] = 100 + i;
    }
    void TearDown() override {
        // The order matters: the run is stopped and pumped out while the factory and the worker
        // still exist, then the cache is emptied, and only after the join are the ledger's counts
        // read, when no worker can change them.
        loader().Abort();
        GarageLoader::PumpUntilIdle();
        loader().DeleteCache(nullptr);
        loader().SetFactory(nullptr);
        task::CTaskQueue::instance().quit();
        task::joinWorkerThreads();
        task::CTaskQueue::instance().reset();
        EXPECT_EQ(ledger.doubleDeletes, 0);
        EXPECT_EQ(ledger.deletedOffMain, 0) << "cars are deleted on the main thread only";
        EXPECT_TRUE(ledger.live.empty()) << "every car built was deleted";
    }
    static GarageLoader& loader() { return GarageLoader::Get(); }
    // A request run to its end; the car it resolved to (null when none).
    MenuCar* load(int32_t position, int32_t count) {
        MenuCar* now = loader().Request(position, sorted, count, nullptr);
        loader().StartLoading();
        GarageLoader::PumpUntilIdle();
        MenuCar* car = nullptr;
        EXPECT_TRUE(loader().TakeReady(car));
        // A car given at once by Request must be the same object that the finished run hands over.
        EXPECT_TRUE(now == nullptr || now == car);
        return car;
    }
    // The main thread keeps running its tasks (the loader's fence) until a build is under way.
    void waitForBuild() {
        // Needs a request that has a car to build, as the loop ends only when building leaves 0.
        while (ledger.building.load() == 0) {
            GarageLoader::RunMainTasks();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static int32_t indexOf(MenuCar* car) { return car ? static_cast<FakeCar*>(car)->carIndex : -1; }
    static std::vector<int32_t> sortedPositions() {
        std::vector<int32_t> p = loader().CachedPositions();
        std::sort(p.begin(), p.end());
        return p;
    }

    Ledger ledger;
    FakeFactory factory{ledger};
    int32_t sorted[8] = {};
};

TEST_F(GarageLoading, ARunLeavesThePositionAndItsNeighboursModuloTheCountInTheCache) {
    struct Case {
        int32_t position, count;
        std::vector<int32_t> cached;
    };
    // With 5 cars, position 0 has the neighbours 1 and 4, since -1 wraps to 4. With 2 cars both
    // neighbours of 1 are 0, which is cached once; with 1 car the position is its own neighbour.
    const Case cases[] = {
        {0, 5, {0, 1, 4}}, {2, 5, {1, 2, 3}}, {4, 5, {0, 3, 4}}, {0, 1, {0}}, {1, 2, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " of " << c.count);
        MenuCar* car = load(c.position, c.count);
        EXPECT_EQ(indexOf(car), sorted[c.position]);
        EXPECT_EQ(sortedPositions(), c.cached);
        EXPECT_EQ(static_cast<FakeCar*>(car)->nodeName, "SelectableMenuCar");
        EXPECT_TRUE(static_cast<FakeCar*>(car)->nodeVisible) << "the requested car's node is shown";
        EXPECT_FALSE(static_cast<FakeCar*>(car)->bodyVisible) << "the body waits for the take-over";
        loader().DeleteCache(nullptr);
    }
}

TEST_F(GarageLoading, ACachedNeighbourIsAvailableAtOnceAndTheTrimKeepsItsNeighbours) {
    load(2, 6);
    ASSERT_EQ(sortedPositions(), (std::vector<int32_t>{1, 2, 3}));
    const int builtBefore = ledger.built;
    MenuCar* now = loader().Request(3, sorted, 6, nullptr);
    ASSERT_NE(now, nullptr) << "a cached neighbour resolves before any task runs";
    EXPECT_EQ(indexOf(now), sorted[3]);
    loader().StartLoading();
    GarageLoader::PumpUntilIdle();
    EXPECT_EQ(ledger.built - builtBefore, 1) << "only position 4 was missing";
    EXPECT_EQ(sortedPositions(), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(loader().GetRemoveUnusedCount(), 1) << "position 1 trimmed: one clean-up for the run";
    EXPECT_EQ(ledger.removeUnused, 1);
}

TEST_F(GarageLoading, OneResourceCleanUpPerTrimmingRunAndNoneWithoutATrim) {
    load(0, 8);
    EXPECT_EQ(loader().GetRemoveUnusedCount(), 0);
    load(4, 8);  // 7, 0 and 1 all go in one run
    EXPECT_EQ(loader().GetRemoveUnusedCount(), 1);
    EXPECT_EQ(ledger.removeUnused, 1);
    EXPECT_EQ(ledger.deleted, 3);
}

TEST_F(GarageLoading, TwoQuickRequestsLeaveTheNewestCarAndTheFirstRunStopsStale) {
    // Long enough for the second request to arrive while the first build is still waiting.
    factory.buildMs = 150;
    loader().Request(0, sorted, 8, nullptr);
    loader().StartLoading();
    waitForBuild();
    // Far from everything cached: the build under way gives up.
    EXPECT_EQ(loader().Request(5, sorted, 8, nullptr), nullptr);
    loader().StartLoading();
    GarageLoader::PumpUntilIdle();
    MenuCar* car = nullptr;
    ASSERT_TRUE(loader().TakeReady(car));
    EXPECT_EQ(indexOf(car), sorted[5]);
    EXPECT_EQ(sortedPositions(), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_FALSE(loader().IsRunning());
}

TEST_F(GarageLoading, LeavingWhileACarIsBuiltNeitherLeaksNorDeletesTwice) {
    factory.buildMs = 200;
    loader().Request(3, sorted, 8, nullptr);
    loader().StartLoading();
    waitForBuild();
    loader().Abort();
    GarageLoader::PumpUntilIdle();
    EXPECT_FALSE(loader().IsRunning());
    loader().DeleteCache(nullptr);
    EXPECT_TRUE(loader().CachedPositions().empty());
    // TearDown checks: no car alive, none deleted twice or off the main thread.
}

TEST_F(GarageLoading, ACarThatFailsToBuildResolvesTheRequestWithNoCar) {
    factory.failingIndex = sorted[2];
    // load also checks that TakeReady succeeds, so a failed build still counts as a finished
    // request, with null as its car.
    MenuCar* car = load(2, 5);
    EXPECT_EQ(car, nullptr);
    EXPECT_EQ(sortedPositions(), (std::vector<int32_t>{1, 3})) << "its neighbours still load";
}

TEST_F(GarageLoading, WithoutNeighboursOnlyTheRequestedCarIsBuilt) {
    loader().SetNoNeighbours(true);
    MenuCar* car = load(6, 8);
    EXPECT_EQ(indexOf(car), sorted[6]);
    EXPECT_EQ(sortedPositions(), (std::vector<int32_t>{6}));
}

} // namespace garage_loader_test
