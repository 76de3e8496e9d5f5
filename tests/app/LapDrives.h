// Launched races of the application object driven through the view's input, as a player's keys
// and controller reach the game: the fixture of the lap tests (KeyboardLap, PlayerLap). A race is
// made as the launcher makes it, stepped by the application's frame without drawing at a fixed
// step, and followed from its start to the player's finish: lap times, the longest stop, wrecks
// and the times the car was put back on the road.
#pragma once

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
#include <functional>
#include <string>
#include <vector>

namespace lap_drives {

namespace keys = platform::input::drivekeys;

// One race as a test launches it.
struct RaceSetup {
    int track = 0;
    int laps = 1;
    int stepMs = 33;
    int opponents = 0;
    // Road traffic on the track (off: the drive is about the bends).
    bool traffic = false;
    uint32_t seed = 31u;
    // Stopped: slower than this (km/h) in the running race.
    float stoppedKmh = 2.f;
};

struct Drive {
    bool finished = false;
    int32_t raceMs = 0;
    std::vector<int32_t> lapMs;
    int longestStopMs = 0;
    int wrecks = 0;
    // Each wreck's kind (1 rammed, 2 pushed, 3 fell, 4 spin, 5 wall, 6 crushed) and state.
    std::string wreckKinds;
    // Put back on the road without a wreck (lost or stuck).
    int resets = 0;
    int frames = 0;
    int controlType = -1;
    InputKind drivenBy = InputKind::Touch;
};

// What a driver wants this frame.
struct Wish {
    bool accelerate = false, brake = false, left = false, right = false;
    float stick = 0.f; // -1 left .. +1 right (the controller's left stick)
};

// The driver of a race: called every frame while the race runs, with the player's car and the
// race time (ms); null lets the car's own AI drive.
using Driver = std::function<void(RaceCar& car, int32_t raceMs)>;

// The race's track scene; null outside a race.
inline TrackScene* RaceScene() {
    GS_Race* race = GS_Race::FindInstance();
    return race ? race->GetTrackScene() : nullptr;
}

class LapRace : public ::testing::Test {
protected:
    void SetUp() override {
        m_game.Prepare();
        // The sound pulls through the null sink, as a headless run's does.
        m_sink = zud::RemoteIODriver::GetSinkConfig();
        platform::audio::SinkConfig audio = m_sink;
        audio.backend = "null";
        zud::RemoteIODriver::SetSinkConfig(audio);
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
    void Launch(const RaceSetup& setup, bool autopilot) {
        m_stepMs = setup.stepMs;
        SetFixedFrameMs(m_stepMs);
        RaceLaunch& launch = GetRaceLaunch();
        launch.trackIndex = setup.track;
        launch.laps = setup.laps;
        launch.opponents = setup.opponents;
        launch.seed = setup.seed;
        launch.autopilot = autopilot;
        ResetLaunchedRaceCount();
        GS_Race::RacePagesEnabled() = false;
        DestroyGameApp();
        // Every race on a new profile: what one race records (the side routes found, the
        // scheme) must not steer the next.
        platform::device::setDocumentsPath(m_documents.file("documents-" + std::to_string(++m_races)));
        CreateGameApp("1.0", (qxtest::binaryDir() + "/content").c_str(), 1, 0, 64, 48);
        ASSERT_NE(GetGameApp(), nullptr);
        if (!setup.traffic)
            if (TrafficManager* traffic = TrafficManager::FindInstance()) traffic->networkGame = [] { return true; };
        m_up = m_down = m_leftKey = m_rightKey = false;
        m_pad = platform::input::SDLEventTranslator(64, 48);
    }
    // The application's frame without its drawing (nobody looks at these races): the engine
    // device delivers the input events to the application object, the state stack applies a
    // change, the game updates by the fixed step.
    void Frame() {
        if (zorvik::IDevice* device = GetEngineDevice()) device->run();
        if (StateStack* stack = StateStack::FindInstance()) stack->Update();
        if (Game* game = Game::GetInstance()) game->Update(m_stepMs);
    }
    int StateId() {
        StateStack* stack = StateStack::FindInstance();
        return stack ? stack->GetCurrentId() : -1;
    }
    static RaceCar* PlayerCar() {
        TrackScene* scene = RaceScene();
        return scene && scene->GetRaceCarCount() > 0 ? scene->GetRaceCar(0) : nullptr;
    }
    // Frames until the race runs (the countdown over); false when it never does.
    bool RunToStart(int maxFrames = 2000) {
        for (int f = 0; f < maxFrames && StateId() != GS_Race::kStateRace; ++f) Frame();
        return StateId() == GS_Race::kStateRace;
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
        out.push_back(m_pad.tiltSample(static_cast<float>(m_stepMs) / 1000.f));
        for (const platform::input::Event& e : out) DispatchInputEvent(e);
    }

    // One race on the track from its launch to the player's finish.
    Drive Race(const RaceSetup& setup, const Driver& driver) {
        Drive drive;
        Launch(setup, !driver);
        if (HasFatalFailure()) return drive;
        int frames = 0;
        const bool started = RunToStart();
        EXPECT_TRUE(started) << "track " << setup.track;
        RaceCar* car = PlayerCar();
        if (!car) {
            ADD_FAILURE() << "no player car on track " << setup.track;
            return drive;
        }
        // A race that has not ended by then has gone wrong (a lap takes a couple of minutes).
        const int maxFrames = setup.laps * 440000 / m_stepMs;
        int stopMs = 0, lastLap = car->m_lap;
        bool wrecked = false;
        zorvik::core::vector3df last = car->m_position;
        for (int f = 0; f < maxFrames && car->m_lap <= setup.laps && StateId() != GS_Race::kStateOutro; ++f, ++frames) {
            if (driver && StateId() == GS_Race::kStateRace) driver(*car, car->m_chrono.GetTime());
            Frame();
            // QX_LAP_TRACE=ms: the car every that many ms (1: every frame), to see where a drive goes wrong.
            if (m_trace && f % std::max(1, m_traceMs / m_stepMs) == 0)
                std::printf("frame %d state %d at %.0f %.0f %.0f, %.1f km/h, lap %d, point %d, inputs %x, gear %d, "
                            "steering %.3f, yaw rate %.2f, side %.1f m/s, flags %x, crash %d\n",
                            f, StateId(), car->m_position.X, car->m_position.Y, car->m_position.Z,
                            car->GetSpeed(false), car->m_lap, car->m_navPoint, car->m_inputWord, car->m_gear,
                            car->m_steering, car->m_yawRate, car->m_driveVelocity.X, car->m_flagWord, car->m_crashState);
            const bool running = StateId() == GS_Race::kStateRace;
            if (running && std::fabs(car->GetSpeed(false)) < setup.stoppedKmh) {
                stopMs += m_stepMs;
                drive.longestStopMs = std::max(drive.longestStopMs, stopMs);
            } else if (running) {
                stopMs = 0;
            }
            const bool crash = car->m_crashState != 0;
            if (crash && !wrecked) {
                ++drive.wrecks;
                drive.wreckKinds += (drive.wreckKinds.empty() ? "" : " ") + std::to_string(car->m_hitKind) + "/" +
                                    std::to_string(car->m_crashState);
                if (m_trace && car->m_crashPartner)
                    std::printf("wreck at %d ms by %s at %.0f km/h, heading %.0f degrees off, own speed %.0f km/h\n", car->m_chrono.GetTime(),
                                car->m_crashPartner->IsTraffic() ? "traffic" : "racer",
                                car->m_crashPartner->GetSpeed(false),
                                car->GetHeadingAngleTo(*car->m_crashPartner) * 57.3f, car->GetSpeed(false));
            }
            // Put back on the road: a jump no car drives in one frame, not the end of a wreck.
            const zorvik::core::vector3df moved = car->m_position - last;
            if (!crash && !wrecked &&
                std::hypot(moved.X, moved.Z) > 2000.f + std::fabs(car->GetSpeed(true)) / 3.6f * m_stepMs / 10.f) {
                ++drive.resets;
                if (m_trace)
                    std::printf("reset at %d ms from %.0f %.0f %.0f\n", car->m_chrono.GetTime(), last.X, last.Y, last.Z);
            }
            wrecked = crash;
            last = car->m_position;
            if (car->m_lap > lastLap && car->m_lap >= 2) drive.lapMs.push_back(car->m_chrono.GetTime());
            lastLap = std::max(lastLap, car->m_lap);
        }
        drive.finished = car->m_lap > setup.laps;
        drive.frames = frames;
        drive.raceMs = car->m_finishTimeMs >= 0 ? car->m_finishTimeMs : car->m_chrono.GetTime();
        if (PlayerControl* control = car->GetPlayerControl()) {
            drive.drivenBy = control->m_driveKind;
            drive.controlType = driver ? GetCarRaceHooks().controlType() : -1;
        }
        return drive;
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
    static std::string TrackName(int track) {
        const TrackList* list = TrackList::FindInstance();
        return list ? std::string(list->GetTrackBaseName(track).c_str()) : std::string("?");
    }

    int m_stepMs = 33;
    const bool m_trace = std::getenv("QX_LAP_TRACE") != nullptr;
    const int m_traceMs = m_trace ? std::max(1, std::atoi(std::getenv("QX_LAP_TRACE"))) : 500;
    HeadlessGame m_game;
    qxtest::TempDir m_documents;
    int m_races = 0;
    platform::audio::SinkConfig m_sink;
    bool m_up = false, m_down = false, m_leftKey = false, m_rightKey = false;
    platform::input::SDLEventTranslator m_pad{64, 48};
};

// The sample tracks from `first` to `last`, less those the variable (a list i,j,...) leaves out.
inline std::vector<int> Tracks(int first, int last, const char* variable) {
    std::vector<int> tracks;
    const char* list = std::getenv(variable);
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

} // namespace lap_drives
