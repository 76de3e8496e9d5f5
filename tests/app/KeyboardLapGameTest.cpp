// A person drives the player's car with the keys: on every sample track a small driver reads the
// car's place and heading against the track's centre route and holds the arrow keys (and, on one
// track, a game controller's stick and triggers) through the view's input, as a player's presses
// reach the game. Each drive finishes three laps, is never stopped for more than 3 s, and takes at
// most 1.25 times the race time of the same car under its own AI driver on the same track. Every
// race is a launched race of the application object, solo and without road traffic, at a fixed
// 33 ms step; the lap times go to the output (docs/driving-model.md keeps them). The twelve tracks
// are two suites that ctest may run side by side. QX_KEYLAP_TRACKS=i,j,... drives only those
// tracks; QX_KEYLAP_TRACE=1 prints the car every half second.
#include "app/GameApp.h"
#include "app/ViewInput.h"

#include "core/Game.h"
#include "core/InputKind.h"
#include "core/LaunchedRace.h"
#include "core/StateStack.h"
#include "game/core/HeadlessGame.h"
#include "platform/device/Documents.h"
#include "platform/input/InputSource.h"
#include "race/CarRaceHooks.h"
#include "race/GS_Race.h"
#include "race/PlayerControl.h"
#include "race/RaceCar.h"
#include "track/NavLineManager.h"
#include "track/TrackList.h"
#include "track/TrackScene.h"
#include "track/TrafficManager.h"

#include "IDevice.h"

#include "ZudRemoteIODriver.h"
#include "platform/audio/AudioSink.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace keyboard_lap_test {

using zorvik::core::vector3df;
namespace keys = platform::input::drivekeys;

constexpr int kStepMs = 33;
constexpr int kLaps = 3;
constexpr uint32_t kSeed = 31u;
// A drive may take this much longer than the AI's race.
constexpr double kSlowestShare = 1.25;
// Stopped: slower than this (km/h) in the running race, never longer than kLongestStopMs.
constexpr float kStoppedKmh = 2.f;
constexpr int kLongestStopMs = 3000;
// A race that has not ended by then has gone wrong (a lap takes a few thousand frames).
constexpr int kMaxRaceFrames = 40000;
constexpr float kPi = 3.14159265f;

struct Drive {
    bool finished = false;
    int32_t raceMs = 0;
    std::vector<int32_t> lapMs;
    int longestStopMs = 0;
    int wrecks = 0;
    int frames = 0;
    int controlType = -1;
    InputKind drivenBy = InputKind::Touch;
};

// What the driver wants this frame.
struct Wish {
    bool accelerate = false, brake = false, left = false, right = false;
    float stick = 0.f; // -1 left .. +1 right (the controller's left stick)
};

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

class KeyboardLap : public ::testing::Test {
protected:
    void SetUp() override {
        m_game.Prepare();
        // The sound pulls through the null sink, as a headless run's does.
        m_sink = zud::RemoteIODriver::GetSinkConfig();
        platform::audio::SinkConfig audio = m_sink;
        audio.backend = "null";
        zud::RemoteIODriver::SetSinkConfig(audio);
        SetFixedFrameMs(kStepMs);
    }
    void TearDown() override {
        DestroyGameApp();
        SetFixedFrameMs(0);
        GetRaceLaunch() = RaceLaunch();
        ResetLaunchedRaceCount();
        m_game.Release();
        platform::device::setDocumentsPath("");
        NoteInputKind(InputKind::Keyboard);
        zud::RemoteIODriver::SetSinkConfig(m_sink);
    }

    // The application object made as the launcher makes it, racing the launched race.
    void Launch(int track, bool autopilot) {
        RaceLaunch& launch = GetRaceLaunch();
        launch.trackIndex = track;
        launch.laps = kLaps;
        launch.opponents = 0;
        launch.seed = kSeed;
        launch.autopilot = autopilot;
        ResetLaunchedRaceCount();
        GS_Race::RacePagesEnabled() = false;
        DestroyGameApp();
        // Every race on a new profile: what one race records (the side routes found, the
        // scheme) must not steer the next.
        platform::device::setDocumentsPath(m_documents.file("documents-" + std::to_string(++m_races)));
        CreateGameApp("1.0", (qxtest::binaryDir() + "/content").c_str(), 1, 0, 64, 48);
        ASSERT_NE(GetGameApp(), nullptr);

        // No road traffic: the drive is about the bends.
        if (TrafficManager* traffic = TrafficManager::FindInstance()) traffic->networkGame = [] { return true; };
    }
    // The application's frame without its drawing (nobody looks at these races): the engine
    // device delivers the input events to the application object, the state stack applies a
    // change, the game updates by the fixed step.
    void Frame() {
        if (zorvik::IDevice* device = GetEngineDevice()) device->run();
        if (StateStack* stack = StateStack::FindInstance()) stack->Update();
        if (Game* game = Game::GetInstance()) game->Update(kStepMs);
    }
    int StateId() {
        StateStack* stack = StateStack::FindInstance();
        return stack ? stack->GetCurrentId() : -1;
    }
    RaceCar* PlayerCar() {
        GS_Race* race = GS_Race::FindInstance();
        TrackScene* scene = race ? race->GetTrackScene() : nullptr;
        return scene && scene->GetRaceCarCount() > 0 ? scene->GetRaceCar(0) : nullptr;
    }

    // A key held or let go through the view's input, as the window's keyboard gives it.
    void Key(int code, bool down, bool& held) {
        if (down == held) return;
        held = down;
        platform::input::Event e;
        e.kind = platform::input::EventKind::Key;
        e.keyCode = code;
        e.pressed = down;
        DispatchInputEvent(e);
    }
    void PressKeys(const Wish& w) {
        Key(keys::kAccelerate, w.accelerate, m_up);
        Key(keys::kBrake, w.brake, m_down);
        Key(keys::kLeft, w.left, m_leftKey);
        Key(keys::kRight, w.right, m_rightKey);
    }
    // The same wish on a game controller: the left stick and the two triggers, through SDL's
    // controller events and the input source's translation, one accelerometer sample a frame.
    void MovePad(const Wish& w) {
        std::deque<platform::input::Event> out;
        auto axis = [&](int which, float value) {
            SDL_Event ev{};
            ev.type = SDL_CONTROLLERAXISMOTION;
            ev.caxis.axis = static_cast<uint8_t>(which);
            ev.caxis.value = static_cast<int16_t>(std::clamp(value, -1.f, 1.f) * 32767.f);
            m_pad.translate(ev, out);
        };
        axis(SDL_CONTROLLER_AXIS_LEFTX, w.stick);
        axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, w.accelerate ? 1.f : 0.f);
        axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, w.brake ? 1.f : 0.f);
        out.push_back(m_pad.tiltSample(static_cast<float>(kStepMs) / 1000.f));
        for (const platform::input::Event& e : out) DispatchInputEvent(e);
    }

    enum class Driver { AI, Keys, Pad };

    // One race on the track from its launch to the player's finish.
    Drive Race(int track, Driver driver) {
        Drive drive;
        Launch(track, driver == Driver::AI);
        if (HasFatalFailure()) return drive;
        m_up = m_down = m_leftKey = m_rightKey = false;
        m_pad = platform::input::SDLEventTranslator(64, 48);
        KeyDriver person;
        int frames = 0;
        for (; frames < 2000 && StateId() != GS_Race::kStateRace; ++frames) Frame();
        EXPECT_EQ(StateId(), GS_Race::kStateRace) << "track " << track;
        RaceCar* car = PlayerCar();
        if (!car) {
            ADD_FAILURE() << "no player car on track " << track;
            return drive;
        }
        int stopMs = 0, lastLap = car->m_lap;
        bool wrecked = false;
        for (int f = 0; f < kMaxRaceFrames && car->m_lap <= kLaps && StateId() != GS_Race::kStateOutro; ++f, ++frames) {
            if (driver != Driver::AI && StateId() == GS_Race::kStateRace) {
                const Wish w = person.Decide(*car);
                if (driver == Driver::Keys) PressKeys(w);
                else MovePad(w);
            }
            Frame();
            // QX_KEYLAP_TRACE=1: the car every half second, to see where a drive goes wrong.
            if (m_trace && f % 15 == 0)
                std::printf("frame %d state %d at %.0f %.0f, %.1f km/h, lap %d, route %.3f rad, inputs %x, "
                            "gear %d, steering %.3f, crash %d\n",
                            f, StateId(), car->m_position.X, car->m_position.Z, car->GetSpeed(false), car->m_lap,
                            RoadReader::AngleTo(*car, 1500.f), car->m_inputWord, car->m_gear, car->m_steering,
                            car->m_crashState);
            if (StateId() == GS_Race::kStateRace && std::fabs(car->GetSpeed(false)) < kStoppedKmh) {
                stopMs += kStepMs;
                drive.longestStopMs = std::max(drive.longestStopMs, stopMs);
            } else if (StateId() == GS_Race::kStateRace) {
                stopMs = 0;
            }
            const bool crash = car->m_crashState != 0;
            if (crash && !wrecked) ++drive.wrecks;
            wrecked = crash;
            if (car->m_lap > lastLap && car->m_lap >= 2) drive.lapMs.push_back(car->m_chrono.GetTime());
            lastLap = std::max(lastLap, car->m_lap);
        }
        drive.finished = car->m_lap > kLaps;
        drive.frames = frames;
        drive.raceMs = car->m_finishTimeMs >= 0 ? car->m_finishTimeMs : car->m_chrono.GetTime();
        if (PlayerControl* control = car->GetPlayerControl()) {
            drive.drivenBy = control->m_driveKind;
            drive.controlType = driver == Driver::AI ? -1 : GetCarRaceHooks().controlType();
        }
        return drive;
    }

    // The AI's race of a track, raced once in the process (the same seed gives the same race).
    Drive AIRace(int track) {
        static std::map<int, Drive> races;
        const auto known = races.find(track);
        if (known != races.end()) return known->second;
        const Drive ai = Race(track, Driver::AI);
        if (ai.finished) races[track] = ai;
        return ai;
    }

    static std::string Laps(const Drive& d) {
        std::string out;
        int32_t previous = 0;
        for (int32_t t : d.lapMs) {
            char text[32];
            std::snprintf(text, sizeof text, "%s%.2f", out.empty() ? "" : " ", (t - previous) / 1000.0);
            out += text;
            previous = t;
        }
        return out;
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
    static std::string TrackName(int track) {
        const TrackList* list = TrackList::FindInstance();
        return list ? std::string(list->GetTrackBaseName(track).c_str()) : std::string("?");
    }

    HeadlessGame m_game;
    qxtest::TempDir m_documents;
    const bool m_trace = std::getenv("QX_KEYLAP_TRACE") != nullptr;
    int m_races = 0;
    platform::audio::SinkConfig m_sink;
    bool m_up = false, m_down = false, m_leftKey = false, m_rightKey = false;
    platform::input::SDLEventTranslator m_pad{64, 48};
};

// The sample tracks from `first` to `last`, less those QX_KEYLAP_TRACKS=i,j,... leaves out.
std::vector<int> Tracks(int first, int last) {
    std::vector<int> tracks;
    const char* list = std::getenv("QX_KEYLAP_TRACKS");
    for (int t = first; t <= last && t < track::kTrackCount; ++t) {
        bool wanted = !list;
        for (const char* p = list; p && *p && !wanted;) {
            char* end = nullptr;
            wanted = std::strtol(p, &end, 10) == t;
            if (end == p) break;
            p = *end ? end + 1 : end;
        }
        if (wanted) tracks.push_back(t);
    }
    return tracks;
}

// The twelve tracks in two suites, which ctest may run side by side.
class KeyboardLapLastTracks : public KeyboardLap {};

TEST_F(KeyboardLap, ThreeLapsOnTheFirstSixTracksWithTheArrowKeys) {
    for (int track : Tracks(0, 5)) {
        const Drive ai = AIRace(track);
        const Drive keys = Race(track, Driver::Keys);
        ExpectDrivable(track, ai, keys, "keys");
        // The keyboard drove, on its own scheme, kept in the profile.
        EXPECT_EQ(keys.drivenBy, InputKind::Keyboard);
        EXPECT_EQ(keys.controlType, 3);
    }
}

TEST_F(KeyboardLapLastTracks, ThreeLapsOnTheLastSixTracksWithTheArrowKeys) {
    for (int track : Tracks(6, track::kTrackCount - 1)) {
        const Drive ai = AIRace(track);
        const Drive keys = Race(track, Driver::Keys);
        ExpectDrivable(track, ai, keys, "keys");
        EXPECT_EQ(keys.drivenBy, InputKind::Keyboard);
        EXPECT_EQ(keys.controlType, 3);
    }
}

TEST_F(KeyboardLap, AGameControllerDrivesThroughTheTiltPath) {
    constexpr int kTrack = 0;
    const Drive ai = AIRace(kTrack);
    const Drive pad = Race(kTrack, Driver::Pad);
    ExpectDrivable(kTrack, ai, pad, "controller");
    EXPECT_EQ(pad.drivenBy, InputKind::Controller);
    EXPECT_EQ(pad.controlType, 0);
}

} // namespace keyboard_lap_test
