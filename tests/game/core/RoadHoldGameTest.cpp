// The computer drivers hold the road: a whole headless race of six racers (the player's car on its
// own driver) with the road traffic, on the sample track and on the two tracks with the tightest
// bends (17 m). The racers keep their centres within the road's half width in nearly every frame,
// never drive over the killzone and at most once fall off the track. QX_ROAD_TRACE=FILE writes every racer's
// frames (RoadHold.h); QX_ROAD_TRACKS=i,j,... races those track indices instead of the table.
#include "game/core/RaceGameSupport.h"
#include "game/core/RoadHold.h"

#include "track/TrackList.h"
#include "track/TrafficManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace road_hold_game_test {

// The field keeps its centres on the road in at least kFieldShare of all its race frames and
// every racer in kRacerShare of its own; no racer falls off the track more than kMostFalls times.
// Before the drivers slowed for the bends, steered within their grip and kept their lanes, the
// sample track's racers were on the road in 42 % to 59 % of their frames and five of six fell.
constexpr double kFieldShare = 0.9;
constexpr double kRacerShare = 0.6;
constexpr int kMostFalls = 1;
// A race that has not ended by then has gone wrong (a lap takes about 4000 frames).
constexpr int kMaxFrames = 20000;

class HeadlessRaceRoad : public RaceGameTest {
protected:
    struct Result {
        bool finished = false;
        int frames = 0;
        int mostTraffic = 0;
        float tightestBend = 0.f;
        std::vector<double> laneShares; // the share of the centre route where each lane is open
    };

    // One whole race of six racers on the track, every frame recorded.
    Result RaceOn(int track, int laps, uint32_t seed, roadhold::Recorder& recorder) {
        Result result;
        SeedRaceWorld(seed);
        game->SetRaceType(0, -1);
        game->m_nLapCount = laps;
        GetRaceLaunch().autopilot = true;
        StartRace(5, GS_Race::kStateRace, track);
        if (HasFatalFailure()) return result;
        result.tightestBend = roadhold::TightestBend();
        result.laneShares = roadhold::LaneOpenShares();
        recorder.WriteRoute();
        TrafficManager* traffic = TrafficManager::FindInstance();
        for (; result.frames < kMaxFrames && StateId() != GS_Race::kStateOutro; ++result.frames) {
            Frame();
            recorder.Record(*scene, result.frames);
            int active = 0;
            for (int i = 0; traffic && i < traffic->GetTrafficCarCount(); ++i)
                if (traffic->GetCar(i) && traffic->GetCar(i)->IsActive()) ++active;
            result.mostTraffic = std::max(result.mostTraffic, active);
        }
        result.finished = StateId() == GS_Race::kStateOutro;
        GetRaceLaunch() = RaceLaunch();
        game->ChangeState(4, true, true);
        Frame();
        return result;
    }
};

// The sample track, and the tracks whose tightest bends are the tightest of the sample content.
struct Row {
    int track;
    const char* name;
    int laps;
    uint32_t seed;
};

std::vector<Row> Rows() {
    std::vector<Row> rows = {{0, "sample", 2, 20261218u}, {6, "Monaco", 1, 7u}, {8, "NewOrleans", 1, 7u}};
    if (const char* list = std::getenv("QX_ROAD_TRACKS")) {
        rows.clear();
        std::stringstream in(list);
        std::string word;
        while (std::getline(in, word, ','))
            if (!word.empty()) rows.push_back({std::stoi(word), "track", 1, 7u});
    }
    return rows;
}

TEST_F(HeadlessRaceRoad, EveryRacerHoldsTheRoadForAWholeRaceWithTraffic) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(std::string(row.name) + " (track " + std::to_string(row.track) + ")");
        roadhold::Recorder recorder(std::string(row.name) + std::to_string(row.track));
        const Result result = RaceOn(row.track, row.laps, row.seed, recorder);
        ASSERT_FALSE(HasFatalFailure());
        std::printf("track %d: %d frames, tightest bend %.0f m, at most %d traffic cars\n", row.track, result.frames,
                    static_cast<double>(result.tightestBend) / 100.0, result.mostTraffic);
        std::printf("lanes open:");
        for (const double share : result.laneShares) std::printf(" %.0f%%", 100.0 * share);
        std::printf("\n");
        recorder.Print();
        EXPECT_TRUE(result.finished) << result.frames << " frames";
        EXPECT_GT(result.mostTraffic, 0) << "the race has its road traffic";
        ASSERT_EQ(recorder.Racers().size(), 6u);
        int fieldFrames = 0, fieldOnRoad = 0;
        for (size_t i = 0; i < recorder.Racers().size(); ++i) {
            const roadhold::Racer& r = recorder.Racers()[i];
            EXPECT_GT(r.frames, 1000) << "car " << i;
            EXPECT_LE(r.falls, kMostFalls) << "car " << i << " fell off the track";
            EXPECT_EQ(r.killzone, 0) << "car " << i << " drove over the killzone";
            EXPECT_GE(r.share(), kRacerShare) << "car " << i << ": " << r.onRoad << " of " << r.frames
                                              << " frames on the road, worst offset " << r.worstOffset
                                              << " at frame " << r.worstFrame;
            fieldFrames += r.frames;
            fieldOnRoad += r.onRoad;
        }
        EXPECT_GE(fieldOnRoad, kFieldShare * fieldFrames) << fieldOnRoad << " of " << fieldFrames << " frames";
    }
}

// The road half width the record measures against is the sample tracks' floor: the road's own
// surface (the one under the centre route) out to it on both sides, another one just beyond it.
TEST_F(HeadlessRaceRoad, TheMeasuredHalfWidthIsTheRoadOfTheFloor) {
    for (const int track : {0, 6, 8}) {
        SCOPED_TRACE("track " + std::to_string(track));
        ASSERT_NO_FATAL_FAILURE(LoadRace(track));
        NavLineManager& nav = *NavLineManager::ManageInstance();
        const int n = nav.GetPointCount(0);
        ASSERT_GT(n, 100);
        // A point `lateral` units beside centre point i, a metre up.
        auto beside = [&](int i, float lateral) {
            int point = i;
            zorvik::core::vector3df p = nav.GetPoint(0, i);
            zorvik::core::vector3df at = nav.AdvanceAlongLine(0, point, p, 0.f, lateral);
            at.Y += 100.f;
            return at;
        };
        int road = 0, verge = 0, samples = 0;
        for (int i = 1; i < n; i += 7) {
            const int centre = roadhold::SurfaceUnder(beside(i, 0.f));
            ASSERT_GE(centre, 0) << "point " << i;
            for (const float side : {-1.f, 1.f}) {
                ++samples;
                if (roadhold::SurfaceUnder(beside(i, side * (roadhold::kRoadHalfWidth - 60.f))) == centre) ++road;
                if (roadhold::SurfaceUnder(beside(i, side * (roadhold::kRoadHalfWidth + 60.f))) != centre) ++verge;
            }
        }
        // The shortcut's mouth and the killzone's open side are the only places without the rule.
        EXPECT_GE(road * 100, samples * 97) << road << " of " << samples;
        EXPECT_GE(verge * 100, samples * 95) << verge << " of " << samples;
        game->ChangeState(4, true, true);
        Frame();
    }
}

} // namespace road_hold_game_test
