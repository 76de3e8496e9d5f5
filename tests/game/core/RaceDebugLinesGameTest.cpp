// The debug lines of a race's cars in the headless game (debug mode 4): the line of the car the
// race camera follows is drawn in colour 2, a traffic car's line otherwise in 0 and an AI
// driver's row in 4; a race car and a traffic car with the same index are told apart.
#include "game/core/RaceGameSupport.h"

#include "core/DebugOverlay.h"
#include "race/RaceCar.h"
#include "track/SceneCamera.h"
#include "track/TrafficCar.h"
#include "track/TrafficManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace race_debug_lines_game_test {

class RaceDebugLinesGame : public RaceGameTest {
protected:
    void TearDown() override {
        GetScreenDebugQueue().clear();
        RaceGameTest::TearDown();
    }
    // The colours of the lines queued by the debug lines of traffic car `traffic` and race car
    // `racer` (its row, then the table's header), with the camera following car `followed`.
    std::vector<int> Colours(int followed, bool followsTraffic, int traffic, int racer) {
        SceneCamera* camera = scene->GetActiveCamera();
        const int savedCar = camera->m_nFollowedCar;
        const bool savedTraffic = camera->m_bFollowsTraffic;
        camera->m_nFollowedCar = followed;
        camera->m_bFollowsTraffic = followsTraffic;
        GetScreenDebugQueue().clear();
        TrafficManager::FindInstance()->GetCar(traffic)->PrintDebug(TrafficCar::kDebugMode);
        scene->GetRaceCar(racer)->DrawDebug(4);
        camera->m_nFollowedCar = savedCar;
        camera->m_bFollowsTraffic = savedTraffic;
        std::vector<int> colours;
        for (const sPrintScreenDebug& line : GetScreenDebugQueue()) colours.push_back(line.colour);
        return colours;
    }
};

TEST_F(RaceDebugLinesGame, TheLineOfTheCarTheRaceCameraFollowsIsInColourTwo) {
    ASSERT_NO_FATAL_FAILURE(StartRace(2));
    ASSERT_NE(scene->GetActiveCamera(), nullptr);
    TrafficManager* traffic = TrafficManager::FindInstance();
    ASSERT_NE(traffic, nullptr);
    ASSERT_GT(traffic->GetTrafficCarCount(), 2);
    struct Case {
        int followed;
        bool followsTraffic;
        int traffic;
        int racer;
        std::vector<int> colours; // traffic line, racer row, header
    };
    const Case cases[] = {
        {2, true, 2, 2, {2, 4, 0}},  // traffic car 2, not race car 2
        {2, true, 1, 1, {0, 4, 0}},  // neither
        {2, false, 2, 2, {0, 2, 0}}, // race car 2, not traffic car 2
        {1, false, 2, 2, {0, 4, 0}}, // neither
    };
    for (const Case& c : cases)
        EXPECT_EQ(Colours(c.followed, c.followsTraffic, c.traffic, c.racer), c.colours)
            << "camera on " << (c.followsTraffic ? "traffic car " : "race car ") << c.followed << ", traffic car "
            << c.traffic << ", race car " << c.racer;
    // The race goes on behind the camera it had.
    Frame();
    EXPECT_EQ(StateId(), GS_Race::kStateRace);
}

} // namespace race_debug_lines_game_test
