// A person drives the player's car with the keys: on every sample track a small driver reads the
// car's place and heading against the track's centre route and holds the arrow keys (and, on one
// track, a game controller's stick and triggers) through the view's input, as a player's presses
// reach the game. Each drive finishes three laps, is never stopped for more than 3 s, and takes at
// most 1.25 times the race time of the same car under its own AI driver on the same track. Every
// race is a launched race of the application object, solo and without road traffic, at a fixed
// 33 ms step; the lap times go to the output (docs/driving-model.md keeps them). The twelve tracks
// are two suites that ctest may run side by side. QX_KEYLAP_TRACKS=i,j,... drives only those
// tracks; QX_LAP_TRACE=1 prints the car every half second.
#include "LapDrives.h"

#include "track/NavLineManager.h"

#include <map>

// Everything below stays inside this file when unity builds join test files.
namespace keyboard_lap_test {

using namespace lap_drives;
using zorvik::core::vector3df;

constexpr int kStepMs = 33;
constexpr int kLaps = 3;
// A drive may take this much longer than the AI's race.
constexpr double kSlowestShare = 1.25;
constexpr int kLongestStopMs = 3000;

// The centre route ahead of the car, read as a driver reads the road: where it points a little
// ahead, and how tight it turns further on.
class RoadReader {
public:
    // The signed angle (rad) from the car's heading to the route `ahead` units on, positive when
    // the route lies to the car's left (+x of a car heading along +z: the left key turns it so).
    static float AngleTo(const RaceCar& car, float ahead) {
        NavLineManager& nav = *NavLineManager::ManageInstance();
        vector3df p = car.m_position;
        int point = nav.FindNearestSegment(0, p).end;
        if (point < 0) return 0.f;
        const vector3df target = nav.AdvanceAlongLine(0, point, p, ahead, 0.f);
        const float dx = target.X - car.m_position.X, dz = target.Z - car.m_position.Z;
        const float hx = car.m_heading[0], hz = car.m_heading[1];
        // A positive yaw turns forward (+z) towards +x: the route on that side asks for it.
        return std::atan2(hz * dx - hx * dz, hx * dx + hz * dz);
    }
    // The speed (m/s) the car may have now to take the bends within `range` units ahead, with
    // `grip` m/s² across and `braking` m/s² to slow down.
    static float SafeSpeed(const RaceCar& car, float range, float grip, float braking) {
        NavLineManager& nav = *NavLineManager::ManageInstance();
        vector3df p = car.m_position;
        int point = nav.FindNearestSegment(0, p).end;
        if (point < 0) return 100.f;
        constexpr float kStep = 500.f; // units between the samples
        std::vector<vector3df> at;
        for (float d = 0.f; d <= range + 2.f * kStep; d += kStep) {
            vector3df q = p;
            int i = point;
            at.push_back(nav.AdvanceAlongLine(0, i, q, d, 0.f));
        }
        float safe = 100.f;
        for (size_t k = 1; k + 1 < at.size(); ++k) {
            const vector3df a = at[k - 1], b = at[k], c = at[k + 1];
            const float abx = b.X - a.X, abz = b.Z - a.Z, bcx = c.X - b.X, bcz = c.Z - b.Z;
            const float turn = std::fabs(std::atan2(abx * bcz - abz * bcx, abx * bcx + abz * bcz));
            if (turn < 1e-4f) continue;
            const float radius = kStep / 100.f / turn; // metres
            const float corner = std::sqrt(grip * radius);
            const float distance = static_cast<float>(k - 1) * kStep / 100.f;
            safe = std::min(safe, std::sqrt(corner * corner + 2.f * braking * distance));
        }
        return safe;
    }
};

// A person at the keys: steers towards the route a little ahead with the arrow keys, lifts and
// brakes for the bends ahead, and backs out when the car stands against something.
class KeyDriver {
public:
    // What the driver trusts the car to do across and along the road (m/s²).
    static constexpr float kGrip = 7.f;
    static constexpr float kBraking = 7.f;

    Wish Decide(const RaceCar& car) {
        Wish w;
        const float speed = car.GetSpeed(false) / 3.6f; // m/s
        const float ahead = std::clamp(speed * 60.f, 900.f, 3000.f);
        float angle = RoadReader::AngleTo(car, ahead);
        // Where the nose is going: the angle a quarter of a second on, at the present turn rate
        // (a turn towards +x makes the angle to a point there smaller).
        const float heading = std::atan2(car.m_heading[0], car.m_heading[1]);
        float turn = heading - m_lastHeading;
        turn = std::atan2(std::sin(turn), std::cos(turn));
        m_lastHeading = heading;
        if (m_bHeadingKnown) angle -= turn * (250.f / kStepMs);
        m_bHeadingKnown = true;
        const float safe = RoadReader::SafeSpeed(car, std::max(4000.f, speed * speed / 10.f * 100.f), kGrip, kBraking);
        // Stuck: standing for a second with the accelerator held backs the car out for a while.
        if (m_reverseMs > 0) {
            m_reverseMs -= kStepMs;
            w.brake = true;
            // Backwards the wheel turns the car's nose the other way round.
            w.right = angle > 0.f;
            w.left = angle < 0.f;
            w.stick = angle > 0.f ? 1.f : -1.f;
            return w;
        }
        m_standMs = std::fabs(speed) < 0.5f ? m_standMs + kStepMs : 0;
        if (m_standMs > 1000) {
            m_standMs = 0;
            m_reverseMs = 1500;
        }
        w.accelerate = speed < safe;
        w.brake = speed > safe + 3.f;
        // The wheel goes the way the route goes, with a little slack; the keys change at most
        // every other frame, as fast as a person taps.
        const float slack = 0.02f;
        if (m_holdFrames > 0) {
            --m_holdFrames;
            w.left = m_left;
            w.right = m_right;
        } else {
            w.left = angle > slack;
            w.right = angle < -slack;
            if (w.left != m_left || w.right != m_right) m_holdFrames = 1;
            m_left = w.left;
            m_right = w.right;
        }
        w.stick = std::clamp(-angle / 0.2f, -1.f, 1.f);
        return w;
    }

private:
    bool m_left = false, m_right = false;
    int m_holdFrames = 0;
    float m_lastHeading = 0.f;
    bool m_bHeadingKnown = false;
    int m_standMs = 0, m_reverseMs = 0;
};

class KeyboardLap : public LapRace {
protected:
    enum class Who { AI, Keys, Pad };

    // One race of the track's three laps, solo and without road traffic.
    Drive Race(int track, Who who) {
        RaceSetup setup;
        setup.track = track;
        setup.laps = kLaps;
        setup.stepMs = kStepMs;
        KeyDriver person;
        Driver driver;
        if (who != Who::AI)
            driver = [&](RaceCar& car, int32_t) {
                const Wish w = person.Decide(car);
                if (who == Who::Keys) PressKeys(w);
                else MovePad(w);
            };
        return LapRace::Race(setup, driver);
    }

    // The AI's race of a track, raced once in the process (the same seed gives the same race).
    Drive AIRace(int track) {
        static std::map<int, Drive> races;
        const auto known = races.find(track);
        if (known != races.end()) return known->second;
        const Drive ai = Race(track, Who::AI);
        if (ai.finished) races[track] = ai;
        return ai;
    }

    // The drive against the AI's race on the same track.
    void ExpectDrivable(int track, const Drive& ai, const Drive& drive, const char* who) {
        SCOPED_TRACE(std::string(who) + " on track " + std::to_string(track));
        ASSERT_TRUE(ai.finished) << "the AI's race did not finish";
        EXPECT_TRUE(drive.finished) << "laps done: " << drive.lapMs.size();
        EXPECT_LE(drive.longestStopMs, kLongestStopMs);
        EXPECT_LE(drive.raceMs, static_cast<int32_t>(ai.raceMs * kSlowestShare))
            << drive.raceMs << " ms against the AI's " << ai.raceMs << " ms";
        std::printf("KeyboardLap track %2d %-10s AI %7.2f s (%s)  %s %7.2f s (%s)  x%.3f, longest stop %d ms, "
                    "%d wrecks, %d + %d frames\n",
                    track, TrackName(track).c_str(), ai.raceMs / 1000.0, Laps(ai).c_str(), who,
                    drive.raceMs / 1000.0, Laps(drive).c_str(),
                    ai.raceMs > 0 ? static_cast<double>(drive.raceMs) / ai.raceMs : 0.0, drive.longestStopMs,
                    drive.wrecks, ai.frames, drive.frames);
        std::fflush(stdout);
    }
};

// The sample tracks from `first` to `last`, less those QX_KEYLAP_TRACKS=i,j,... leaves out.
std::vector<int> Tracks(int first, int last) { return lap_drives::Tracks(first, last, "QX_KEYLAP_TRACKS"); }

// The twelve tracks in two suites, which ctest may run side by side.
class KeyboardLapLastTracks : public KeyboardLap {};

TEST_F(KeyboardLap, ThreeLapsOnTheFirstSixTracksWithTheArrowKeys) {
    for (int track : Tracks(0, 5)) {
        const Drive ai = AIRace(track);
        const Drive keys = Race(track, Who::Keys);
        ExpectDrivable(track, ai, keys, "keys");
        // The keyboard drove, on its own scheme, kept in the profile.
        EXPECT_EQ(keys.drivenBy, InputKind::Keyboard);
        EXPECT_EQ(keys.controlType, 3);
    }
}

TEST_F(KeyboardLapLastTracks, ThreeLapsOnTheLastSixTracksWithTheArrowKeys) {
    for (int track : Tracks(6, track::kTrackCount - 1)) {
        const Drive ai = AIRace(track);
        const Drive keys = Race(track, Who::Keys);
        ExpectDrivable(track, ai, keys, "keys");
        EXPECT_EQ(keys.drivenBy, InputKind::Keyboard);
        EXPECT_EQ(keys.controlType, 3);
    }
}

TEST_F(KeyboardLap, AGameControllerDrivesThroughTheTiltPath) {
    constexpr int kTrack = 0;
    const Drive ai = AIRace(kTrack);
    const Drive pad = Race(kTrack, Who::Pad);
    ExpectDrivable(kTrack, ai, pad, "controller");
    EXPECT_EQ(pad.drivenBy, InputKind::Controller);
    EXPECT_EQ(pad.controlType, 0);
}

} // namespace keyboard_lap_test
