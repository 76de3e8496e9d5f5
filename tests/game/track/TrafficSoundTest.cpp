// Traffic sounds through the game's sound manager on the generated bank, connected by the game's
// sound hooks: a traffic car's pass-by sound near the player, and the looped engine sound that
// follows each nearby traffic car and fades out when the car is retired.
#include "game/race/CarTestSupport.h"
#include "game/sound/SoundTestUtil.h"

#include "sound/SoundGameHooks.h"
#include "track/TrafficCar.h"
#include "track/TrafficManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace traffic_sound_test {

using cartest::vector3df;

constexpr float kPi = 3.14159265f;
constexpr int kCarSound = TrafficManager::kCarSound;

// A traffic line 350 outside the cars' loop (a circle of radius 3000).
std::vector<vector3df> TrafficCircle() {
    std::vector<vector3df> out;
    for (int k = 0; k < 16; ++k) {
        const float a = 2.f * kPi * static_cast<float>(k) / 16.f;
        out.emplace_back(3350.f * std::cos(a), 0.f, 3350.f * std::sin(a));
    }
    return out;
}

class TrafficSound : public soundtest::SoundManagerTest {
protected:
    void SetUp() override {
        soundtest::SoundManagerTest::SetUp();
        m_sound->LoadBank();
        world = std::make_unique<cartest::CarWorld>(cartest::CarWorld::Lines{{"traffic_1", TrafficCircle()}});
        GetTrafficHooks() = TrafficHooks();
        InstallSoundHooks();
        TrafficHooks& hooks = GetTrafficHooks();
        hooks.raceCar0 = [this]() -> LogicCar* { return player.get(); };
        hooks.cameraPosition = [this](vector3df& p) {
            p = player->m_position;
            return true;
        };
        hooks.cameraSees = [](const TrafficCar&) { return false; };
        manager = TrafficManager::ManageInstance();
        manager->SetFileOpener([](const char*) { return nullptr; });
        manager->LoadTrafficData();
        manager->SetSeed(7u);
        TrafficCar::SetSeed(11u);
        manager->trackId = [] { return 2; }; // pool 0, 8, 2, 7: one model-0 car at most
        manager->trafficIntervalMs = [] { return 4000; };
        manager->networkGame = [] { return false; };
        manager->raceCar0 = [this]() -> LogicCar* { return player.get(); };
        player = cartest::MakeCar(LogicCar::kModePlayer, 0);
        player->Place(vector3df(3000.f, 0.f, 0.f), 0.f);
        player->SetNavLine(0, false);
        player->UpdateProgressOnLine();
        manager->CreateCars(nullptr);
        manager->StartRace();
        manager->m_spawnTimerMs = 1 << 30; // the tests place their cars
    }
    void TearDown() override {
        manager->ReleaseCars();
        TrafficManager::ManageInstance(true);
        GetTrafficHooks() = TrafficHooks();
        player.reset();
        world.reset();
        soundtest::SoundManagerTest::TearDown();
    }

    // Traffic car i (not the model-0 vehicle when plain) placed on the line near the player.
    TrafficCar* PlaceCar(int i, const vector3df& at) {
        TrafficCar* car = manager->GetCar(i);
        const int line = world->Nav().FindLineByName("traffic_1");
        car->Place(false, false, line, world->Nav().FindNearestSegment(line, at).end, at);
        return car;
    }
    int PlainCar(int skip = -1) {
        for (int i = 0; i < manager->GetTrafficCarCount(); ++i)
            if (!manager->GetCar(i)->IsSpecial() && i != skip) return i;
        return -1;
    }
    // The playing emitters of a sound, with their positions.
    std::vector<zud::Emitter*> Playing(int id) {
        zud::EmitterHandle out[10];
        const int n = m_engine->GetSoundDataEmitters(m_sound->GetSourceHandle(id), out, 10);
        std::vector<zud::Emitter*> playing;
        for (int k = 0; k < n; ++k)
            if (m_engine->IsEmitterPlaying(out[k])) playing.push_back(emitter(out[k]));
        return playing;
    }
    int PlayingPassBys() {
        int n = 0;
        for (int id = TrafficCar::kFirstLeftPassBy; id < TrafficCar::kFirstRightPassBy + 5; ++id)
            n += static_cast<int>(Playing(id).size());
        return n;
    }
    static bool At(const zud::Emitter* e, const vector3df& p) {
        return std::fabs(e->m_position[0] - p.X) < 0.01f && std::fabs(e->m_position[2] - p.Z) < 0.01f;
    }

    std::unique_ptr<cartest::CarWorld> world;
    TrafficManager* manager = nullptr;
    std::unique_ptr<cartest::TestCar> player;
};

TEST_F(TrafficSound, APassByPlaysOnceAtTheCarAboveASpeedDifferenceOfFifty) {
    const int i = PlainCar();
    ASSERT_GE(i, 0);
    TrafficCar* car = PlaceCar(i, vector3df(3350.f, 0.f, 200.f));
    struct Case {
        float playerKmh;
        int timerMs;
        bool plays;
    };
    // The car stands; the player passes it beside the line (within 800 units).
    const Case cases[] = {{40.f, 5000, false}, {60.f, 4999, false}, {60.f, 5000, true}};
    for (const Case& c : cases) {
        player->SetSpeed(c.playerKmh);
        car->m_passByTimerMs = c.timerMs;
        car->m_passBySound = -1;
        car->UpdatePassBySound(player.get());
        ASSERT_EQ(PlayingPassBys(), c.plays ? 1 : 0) << c.playerKmh << " km/h, " << c.timerMs << " ms";
    }
    // Same direction: a right-lane sound, played once (not looped) at the car.
    const int id = car->m_passBySound;
    ASSERT_GE(id, TrafficCar::kFirstRightPassBy);
    ASSERT_LE(id, TrafficCar::kFirstRightPassBy + 4);
    EXPECT_TRUE(m_sound->IsSoundPlaying(id, -1));
    const std::vector<zud::Emitter*> playing = Playing(id);
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_TRUE(At(playing[0], car->m_position));
    EXPECT_FALSE(playing[0]->m_loopRequested);
    // The next one waits five seconds.
    car->UpdateControls(4999);
    EXPECT_EQ(PlayingPassBys(), 1);
    EXPECT_EQ(car->m_passBySound, -1);
}

TEST_F(TrafficSound, EachNearbyCarKeepsALoopThatFollowsItAndFadesWhenItLeaves) {
    const int a = PlainCar();
    const int b = PlainCar(a);
    ASSERT_GE(b, 0);
    TrafficCar* first = PlaceCar(a, vector3df(3350.f, 0.f, 300.f));
    TrafficCar* second = PlaceCar(b, vector3df(0.f, 0.f, 3350.f));
    manager->Update(1);
    ASSERT_NE(manager->m_carSound[a], -1);
    ASSERT_NE(manager->m_carSound[b], -1);
    EXPECT_NE(manager->m_carSound[a], manager->m_carSound[b]);
    std::vector<zud::Emitter*> loops = Playing(kCarSound);
    ASSERT_EQ(loops.size(), 2u);
    for (zud::Emitter* e : loops) EXPECT_TRUE(e->m_loopRequested);
    // Each loop follows its own car.
    first->m_position = vector3df(3300.f, 0.f, 900.f);
    second->m_position = vector3df(-100.f, 0.f, 3300.f);
    manager->Update(1);
    loops = Playing(kCarSound);
    ASSERT_EQ(loops.size(), 2u);
    const bool inOrder = At(loops[0], first->m_position) && At(loops[1], second->m_position);
    const bool swapped = At(loops[1], first->m_position) && At(loops[0], second->m_position);
    EXPECT_TRUE(inOrder || swapped);
    // The first car retired: its loop fades out over 100 ms, the other plays on where it was.
    first->SetEnabled(false);
    manager->Update(1);
    EXPECT_EQ(manager->m_carSound[a], -1);
    run(0.3);
    loops = Playing(kCarSound);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_TRUE(At(loops[0], second->m_position));
    // Releasing the cars stops and releases the engine sound.
    manager->ReleaseCars();
    run(0.3);
    EXPECT_FALSE(m_sound->IsSoundPlaying(kCarSound, -1));
}

} // namespace traffic_sound_test
