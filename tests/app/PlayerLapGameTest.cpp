// A person at the arrow keys finishes a lap of every sample track: the driver of PlayerDriver.h
// sees only the race view (the road 20 to 60 m ahead as the chase camera shows it, and the
// speedometer), decides at most every 100 ms on what it saw 200 ms earlier and holds each key for
// at least 100 ms. It drives one lap at the 33 ms step of a fast machine and at the 90 ms step of a
// software-drawn window, solo and then with the five AI drivers and road traffic. Each lap takes at
// most 1.3 times the lap of the same car under its own AI driver in the same race, with at most
// one wreck (or reset onto the road) and no stop longer than 3 s. The table of the drives goes to
// the output (docs/driving-model.md keeps it). The suites split the tracks so that ctest runs them
// side by side; QX_PLAYERLAP_TRACKS=i,j,... drives only those tracks.
#include "LapDrives.h"
#include "PlayerDriver.h"

#include <map>
#include <utility>

// Everything below stays inside this file when unity builds join test files.
namespace player_lap_test {

using namespace lap_drives;

constexpr int kLaps = 1;
constexpr double kSlowestShare = 1.3;
constexpr int kLongestStopMs = 3000;
constexpr int kOpponents = 5;
// The frame steps: a fast machine's, and a software-drawn window's.
constexpr int kSteps[] = {33, 90};
// The AI's lap, at the fast machine's step.
constexpr int kAIStepMs = 33;

class PlayerLap : public LapRace {
protected:
    static RaceSetup Setup(int track, int stepMs, bool field) {
        RaceSetup setup;
        setup.track = track;
        setup.laps = kLaps;
        setup.stepMs = stepMs;
        setup.opponents = field ? kOpponents : 0;
        setup.traffic = field;
        return setup;
    }

    // The AI's lap of a track, raced once in the process (the same seed gives the same race).
    Drive AIRace(int track, bool field) {
        static std::map<std::pair<int, bool>, Drive> races;
        const auto key = std::make_pair(track, field);
        const auto known = races.find(key);
        if (known != races.end()) return known->second;
        const Drive ai = Race(Setup(track, kAIStepMs, field), nullptr);
        if (ai.finished) races[key] = ai;
        return ai;
    }

    Drive PlayerRace(int track, int stepMs, bool field) {
        PlayerDriver person;
        return Race(Setup(track, stepMs, field), [&](RaceCar& car, int32_t raceMs) { PressKeys(person.Drive(car, raceMs)); });
    }

    void DriveTracks(int first, int last, bool field) {
        for (int track : Tracks(first, last, "QX_PLAYERLAP_TRACKS")) {
            const Drive ai = AIRace(track, field);
            for (int step : kSteps) {
                const Drive drive = PlayerRace(track, step, field);
                Expect(track, step, field, ai, drive);
            }
        }
    }

    void Expect(int track, int step, bool field, const Drive& ai, const Drive& drive) {
        SCOPED_TRACE("track " + std::to_string(track) + " at " + std::to_string(step) + " ms" +
                     (field ? " in the field" : " solo"));
        const double ratio = ai.raceMs > 0 ? static_cast<double>(drive.raceMs) / ai.raceMs : 0.0;
        std::printf("PlayerLap | %2d %-10s | %s | %2d ms | %7.2f s | AI %7.2f s | x%.3f | %d wrecks (%s), %d resets | "
                    "longest stop %d ms | %d + %d frames\n",
                    track, TrackName(track).c_str(), field ? "field" : "solo ", step, drive.raceMs / 1000.0,
                    ai.raceMs / 1000.0, ratio, drive.wrecks, drive.wreckKinds.c_str(), drive.resets, drive.longestStopMs, ai.frames,
                    drive.frames);
        std::fflush(stdout);
        ASSERT_TRUE(ai.finished) << "the AI's lap did not finish";
        EXPECT_TRUE(drive.finished);
        EXPECT_LE(drive.longestStopMs, kLongestStopMs);
        EXPECT_LE(drive.wrecks + drive.resets, kLaps);
        EXPECT_LE(ratio, kSlowestShare) << drive.raceMs << " ms against the AI's " << ai.raceMs << " ms";
        // The keyboard drove, on its own scheme.
        EXPECT_EQ(drive.drivenBy, InputKind::Keyboard);
        EXPECT_EQ(drive.controlType, 3);
    }
};

// Solo and in the field, each in two halves of the tracks: four suites ctest may run side by side.
class PlayerLapLastTracks : public PlayerLap {};
class PlayerLapInTheField : public PlayerLap {};
class PlayerLapInTheFieldLastTracks : public PlayerLap {};

TEST_F(PlayerLap, OneLapOfTheFirstSixTracksSolo) { DriveTracks(0, 5, false); }

TEST_F(PlayerLapLastTracks, OneLapOfTheLastSixTracksSolo) { DriveTracks(6, track::kTrackCount - 1, false); }

TEST_F(PlayerLapInTheField, OneLapOfTheFirstSixTracksWithTheAIAndTraffic) { DriveTracks(0, 5, true); }

TEST_F(PlayerLapInTheFieldLastTracks, OneLapOfTheLastSixTracksWithTheAIAndTraffic) {
    DriveTracks(6, track::kTrackCount - 1, true);
}

} // namespace player_lap_test
