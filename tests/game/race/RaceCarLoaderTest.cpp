// Race cars built on an engine worker thread, as the garage builds them, and cancelled through
// their abort flag while the worker is between two construction steps.
#include "game/race/RaceCarTestSupport.h"

#include "race/RaceCarLoader.h"

#include "zorvikTask.h"
#include "zorvikThread.h"

#include <chrono>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace race_car_loader_test {

using namespace racecartest;

class RaceCarLoading : public RaceCarFixture {
protected:
    void SetUp() override {
        RaceCarFixture::SetUp();
        task::CTaskQueue::instance().reset();
        task::startWorkerThreads(1);
    }
    void TearDown() override {
        task::CTaskQueue::instance().quit();
        task::joinWorkerThreads();
        task::CTaskQueue::instance().reset();
        RaceCarFixture::TearDown();
    }
};

TEST_F(RaceCarLoading, BuildsTheCarOnAWorker) {
    inMenu();
    std::atomic<int> onMain{0}, steps{0};
    GetRaceCarHooks().constructionStep = [&](const RaceCar&, int) {
        ++steps;
        if (thread::isMainThread()) ++onMain;
    };
    RaceCarLoader loader;
    RaceCarLoader::Request request;
    request.carId = 1;
    ASSERT_TRUE(loader.Start(request));
    EXPECT_FALSE(loader.Start(request)) << "one build at a time";
    ASSERT_TRUE(loader.Wait(20000));
    std::unique_ptr<RaceCar> car = loader.TakeCar();
    ASSERT_TRUE(car);
    EXPECT_NE(car->m_pRootNode, nullptr);
    EXPECT_NE(car->m_pFrontNode, nullptr);
    EXPECT_FALSE(car->WasAborted());
    EXPECT_GT(steps.load(), 0);
    EXPECT_EQ(onMain.load(), 0);
    EXPECT_EQ(loader.TakeCar(), nullptr) << "handed out once";
    // The worker painted the body: the side's colour-0 area (v 0.4) shows paint colour 0 of set 0,
    // not the grey base.
    video::ITexture* body = car->m_pPaintTextures[0];
    ASSERT_NE(body, nullptr);
    const auto* texels = static_cast<const uint8_t*>(body->getClientData());
    ASSERT_NE(texels, nullptr);
    const uint32_t rgb = static_cast<uint32_t>(Cars->GetCarParam(1, carfiles::kParamPaintPresets));
    const uint8_t* middle = texels + (static_cast<size_t>(body->getHeight() * 2 / 5) * body->getWidth() + body->getWidth() / 2) * 4;
    // The base image's highlight band adds up to 20 (at the middle row).
    EXPECT_NEAR(middle[2], int(rgb >> 16 & 0xFF) + 10, 12);
    EXPECT_NEAR(middle[0], int(rgb & 0xFF) + 10, 12);
}

// The main thread cancels while the worker waits right after step 12: the worker stops at that
// step's check, deletes the partly built car, and hands out nothing.
TEST_F(RaceCarLoading, CancelStopsTheBuildBetweenSteps) {
    inMenu();
    std::atomic<bool> reached{false}, release{false};
    std::atomic<int> lastStep{0};
    GetRaceCarHooks().constructionStep = [&](const RaceCar&, int step) {
        lastStep = step;
        if (step != 12) return;
        reached = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    RaceCarLoader loader;
    RaceCarLoader::Request request;
    request.carId = 1;
    ASSERT_TRUE(loader.Start(request));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!reached && std::chrono::steady_clock::now() < end) loader.Wait(5);
    ASSERT_TRUE(reached);
    EXPECT_FALSE(loader.IsDone());
    loader.Cancel();
    release = true;
    ASSERT_TRUE(loader.Wait(20000));
    EXPECT_EQ(lastStep.load(), 12);
    EXPECT_EQ(loader.TakeCar(), nullptr);
}

// A loader that goes while its build runs cancels it and waits for the worker.
TEST_F(RaceCarLoading, LoaderGoingAwayCancelsItsBuild) {
    inMenu();
    std::atomic<int> lastStep{0};
    GetRaceCarHooks().constructionStep = [&](const RaceCar&, int step) {
        lastStep = step;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    {
        RaceCarLoader loader;
        RaceCarLoader::Request request;
        request.carId = 0;
        ASSERT_TRUE(loader.Start(request));
    }
    EXPECT_LE(lastStep.load(), 26);
    EXPECT_TRUE(task::CTaskQueue::instance().queuedCount() == 0);
}

} // namespace race_car_loader_test
