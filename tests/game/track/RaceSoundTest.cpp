// The track scene's race sounds through a recording sound port: the engine sound sets read from
// files the content tool writes (set by engine sound type, broken files), the derived values and
// layer choices, which racers sound, the player's rev limiter, the engine value, the shift,
// overtaking and nitro sounds, and the player's crash, scrape, landing, surface and tyre sounds.
#include "game/race/CarTestSupport.h"
#include "game/race/PackFileFixture.h"

#include "CarPackWriter.h"
#include "EngineSoundSetsWriter.h"

#include "race/CarFileNames.h"
#include "race/CarManager.h"
#include "race/DeviceDetailSettings.h"
#include "race/RaceCar.h"
#include "track/EngineSoundSets.h"
#include "track/TrackScene.h"
#include "track/TrackSoundPort.h"

#include "IReadFile.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace race_sound_test {

using cartest::vector3df;
using qxtools::enginesounds::Layer;
using qxtools::enginesounds::Set;

// The sound manager as the track scene sees it: every call recorded; looped plays keep playing
// (slot 0) until stopped, one-shots play for the test's say-so only.
class RecordingPort : public TrackSoundPort {
public:
    struct Play {
        int32_t id;
        bool loop;
        float volume;
        vector3df at;
    };
    bool SoundsSuspended() override { return suspended; }
    void LoadSound(int32_t id) override { loaded.push_back(id); }
    zud::SoundDataHandle GetSourceHandle(int32_t) override { return {}; }
    int32_t PlaySound3D(int32_t id, const vector3df& position, bool loop, float volume) override {
        plays.push_back({id, loop, volume, position});
        if (!loop) return -1;
        playing.insert(id);
        return 0;
    }
    void PlayRandomVariant(int32_t baseId) override { variants.push_back(baseId); }
    void StopSound(int32_t id, int32_t fadeMs, int32_t) override {
        if (playing.erase(id)) stopped.emplace_back(id, fadeMs);
        stopAsked.emplace_back(id, fadeMs);
    }
    bool IsSoundPlaying(int32_t id, int32_t slot) override { return slot >= -1 && playing.count(id) != 0; }
    void SetSoundPosition(int32_t id, const vector3df& position, int32_t) override { moves.emplace_back(id, position); }
    void SetSoundVolume(int32_t id, int32_t, float volume) override { volumes.emplace_back(id, volume); }
    float GetGroupVolume(int32_t group) override {
        groupsAsked.push_back(group);
        return 0.5f;
    }
    vector3df WorldToListener(const vector3df& p) override { return p - listener; }
    vector3df ListenerPosition() override { return listener; }

    void Clear() {
        plays.clear();
        variants.clear();
        stopped.clear();
        stopAsked.clear();
        moves.clear();
        volumes.clear();
    }
    std::vector<int32_t> PlayedIds() const {
        std::vector<int32_t> out;
        for (const Play& p : plays) out.push_back(p.id);
        return out;
    }
    std::set<int32_t> StoppedIds() const {
        std::set<int32_t> out;
        for (const auto& s : stopped) out.insert(s.first);
        return out;
    }

    bool suspended = false;
    vector3df listener;
    std::set<int32_t> playing;
    std::vector<int32_t> loaded;
    std::vector<Play> plays;
    std::vector<int32_t> variants;
    std::vector<std::pair<int32_t, int32_t>> stopped, stopAsked;
    std::vector<std::pair<int32_t, vector3df>> moves;
    std::vector<std::pair<int32_t, float>> volumes;
    std::vector<int32_t> groupsAsked;
};

// Set s of the test files: A layers of ids 300 + s and 320 + s, a B layer of id 500 + s; its
// low value 1000 + s, idle value 7000 + s and last pitch reference 6000 + s tell the sets apart.
Set TestSet(int s) {
    Set set;
    set.a = {Layer{static_cast<uint32_t>(300 + s), 2000, 1500, 4000},
             Layer{static_cast<uint32_t>(320 + s), 6000 + s, 3500, 7000 + s}};
    set.b = {Layer{static_cast<uint32_t>(500 + s), 2500, 1000 + s, 7000}};
    return set;
}

std::string TestFile(int sets) {
    std::vector<Set> all;
    for (int s = 0; s < sets; ++s) all.push_back(TestSet(s));
    return qxtools::enginesounds::engineSoundSetsFile(all);
}

// A car record of the test catalogue.
struct CarRow {
    int32_t id;
    int32_t soundType;
    int32_t turbo = -1; // parameter 50
    bool rumble = false;
};

class RaceSound : public ::testing::Test {
protected:
    void SetUp() override {
        m_logger.install();
        m_savedDetail = g_deviceDetailSettings;
        g_deviceDetailSettings.soundDetail = 1;
        g_deviceDetailSettings.engineSoundCount = 0;
        GetCarRaceHooks() = CarRaceHooks();
        GetCarRaceHooks().stateId = [this] { return stateId; };
        GetTrackSceneHooks() = TrackSceneHooks();
        DrivingModel::SetCatalogues(nullptr, nullptr);
        DrivingModel::SetWorld(&m_world);
        TrackSceneRandom::SetSeed(20261218u);
        port = RecordingPort();
        SetTrackSoundPort(&port);
        scene = std::make_unique<TrackScene>(0);
    }
    void TearDown() override {
        scene.reset();
        SetTrackSoundPort(nullptr);
        CarManager::ManageInstance(true);
        DrivingModel::SetWorld(nullptr);
        GetCarRaceHooks() = CarRaceHooks();
        GetTrackSceneHooks() = TrackSceneHooks();
        g_deviceDetailSettings = m_savedDetail;
        m_logger.uninstall();
    }

    // The catalogue: one record per row, in record order.
    void Catalogue(const std::vector<CarRow>& rows) {
        CarManager* cars = CarManager::ManageInstance();
        for (size_t i = 0; i < rows.size(); ++i) {
            qxtools::CarFileContents car;
            car.params[carfiles::kParamId] = rows[i].id;
            car.params[carfiles::kParamEngineSoundType] = rows[i].soundType;
            car.params[50] = rows[i].turbo;
            if (rows[i].rumble) car.rumble = EngineSoundLayerParams{271, 1500, 2500, 6500, 0.2f, 0.3f};
            m_packs.files[carfiles::kCarFileNames[i]] = qxtools::buildCarFile(car);
        }
        cars->SetFileOpener(m_packs.Opener());
        cars->LoadCars();
    }
    // A race car without a model showing catalogue record carIndex, in top gear of five.
    RaceCar& AddRacer(int carIndex) {
        const int index = scene->GetRaceCarCount();
        auto* car = new RaceCar(1000, nullptr, index, index == 0, index == 0 ? 0 : 1, index != 0, index == 0, nullptr,
                                -1, nullptr, nullptr);
        car->CarModel::m_carId = carIndex;
        car->SetDriveData(cartest::TestDriveData());
        car->m_gearCount = 5;
        car->m_gear = 5;
        car->m_rpmCeiling = 7500.f;
        car->m_rpmDrop = 350.f;
        car->m_limiterTarget = 7150.f;
        scene->m_racers.push_back(car);
        scene->AddDrivenCar(car);
        return *car;
    }
    RaceCar& Racer(int i) { return *scene->GetRaceCar(i); }
    void Load(const std::string& bytes) {
        boost::intrusive_ptr<zorvik::io::IReadFile> file(
            zorvik::io::createMemoryReadFile(bytes.data(), static_cast<zorvik::s32>(bytes.size()), "EngineSoundSets.bin",
                                             false),
            false);
        scene->LoadEngineSounds(file.get());
    }
    // Racers of catalogue records 0 to n - 1 with their engine sounds from a twelve-set file.
    void Race(int n, const std::vector<CarRow>& rows) {
        Catalogue(rows);
        for (int i = 0; i < n; ++i) AddRacer(i);
        Load(TestFile(12));
        // The engines start in the cars' gears: no shift in the first frame.
        for (int i = 0; i < n; ++i) scene->m_engineInputs[static_cast<size_t>(i)].gear = Racer(i).m_gear;
    }
    // Forward at a speed of at least kmh.
    static void Drive(RaceCar& car, float kmh) {
        car.m_driveVelocity.Z = kmh / 3.6f;
        while (car.GetSpeed(false) < kmh) car.m_driveVelocity.Z = std::nextafter(car.m_driveVelocity.Z, 1e9f);
    }
    std::vector<int32_t> InputStates() const {
        std::vector<int32_t> out;
        for (const RacerEngineInput& in : scene->m_engineInputs) out.push_back(in.sound.state);
        return out;
    }
    int32_t PlayerRevs() const { return scene->m_engineInputs[0].sound.revs; }

    qxtest::RecordingLogger m_logger;
    DeviceDetailSettings m_savedDetail;
    cartest::FlatWorld m_world;
    PackFileFixture m_packs;
    RecordingPort port;
    int stateId = 42;
    std::unique_ptr<TrackScene> scene;
};

TEST_F(RaceSound, ThePlayerTakesTheSetOfItsTypeTheOthersTypePlusOneAndMinusOneIsEight) {
    // Records: type 2, type 4, type -1, type 10, type -1.
    const std::vector<CarRow> rows = {{1, 2}, {2, 4}, {3, -1}, {4, 10}, {5, -1}};
    const struct {
        std::vector<int> cars;    // catalogue record of racer 0, 1, ...
        std::vector<int> sets;    // the set each racer read
        std::vector<bool> shared; // whether its high value is the last pitch reference
    } cases[] = {
        {{0, 1, 2, 3}, {2, 5, 9, 11}, {true, false, false, false}},
        {{2, 0}, {8, 3}, {true, false}},
        {{1, 4}, {4, 9}, {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sets[0]);
        TearDown();
        SetUp();
        Catalogue(rows);
        for (int car : c.cars) AddRacer(car);
        Load(TestFile(12));
        for (size_t i = 0; i < c.cars.size(); ++i) {
            const int s = c.sets[i];
            EXPECT_EQ(scene->m_lowValues[i], 1000 + s) << i;
            EXPECT_EQ(scene->m_idleValues[i], 7000 + s) << i;
            EXPECT_EQ(scene->m_highValues[i], c.shared[i] ? 6000 + s : 7000 + s) << i;
            EXPECT_EQ(scene->m_engineInputs[i].sound.state, 2);
            EXPECT_EQ(scene->m_engineInputs[i].gear, 1);
            EXPECT_TRUE(scene->m_engineSounds[i]->IsSetUp());
        }
    }
}

TEST_F(RaceSound, BrokenSetsFilesLeaveTheRacersTheyFailWithoutLayersAndALogLine) {
    const std::string whole = TestFile(12);
    // Racer 0 reads set 2 (type 2), racer 1 set 11 (type 10 + 1).
    const std::vector<CarRow> rows = {{1, 2}, {2, 10}};
    std::string pastEnd = whole;
    // Set 11's directory offset far past the end.
    pastEnd[2 + 6 * 11 + 3] = static_cast<char>(0x40);
    std::string countTooLarge = whole;
    // Set 2 claims 0x10000 A layers.
    const size_t set2 = 2 + 6 * 12 + static_cast<uint8_t>(whole[2 + 6 * 2]) + 256 * static_cast<uint8_t>(whole[2 + 6 * 2 + 1]);
    countTooLarge[set2 + 2] = 1;
    const struct {
        const char* what;
        std::string bytes;
        bool player, other;
        const char* log;
    } cases[] = {
        {"whole", whole, true, true, nullptr},
        {"six sets", TestFile(6), true, false, "set 11 asked, 6 in the file"},
        {"last layer array cut", whole.substr(0, whole.size() - 5), true, false, "set 11 names 2 + 1 layers"},
        {"directory cut", whole.substr(0, 30), false, false, "the directory of 12 sets is cut off"},
        {"offset past the end", pastEnd, true, false, "set 11 starts past the end"},
        {"layer count past the file", countTooLarge, false, true, "set 2 names 65538 + 1 layers"},
        {"empty file", std::string(), false, false, "EngineSoundSets.bin is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Catalogue(rows);
        AddRacer(0);
        AddRacer(1);
        port.loaded.clear();
        Load(c.bytes);
        EXPECT_EQ(scene->m_idleValues[0], c.player ? 7002 : 0);
        EXPECT_EQ(scene->m_idleValues[1], c.other ? 7011 : 0);
        EXPECT_EQ(std::count(port.loaded.begin(), port.loaded.end(), 302), c.player ? 1 : 0);
        if (c.log) EXPECT_TRUE(m_logger.contains(c.log)) << c.log;
        // The shift sound of type 2 is loaded whatever the file holds.
        EXPECT_EQ(scene->m_playerShiftSound, 546);
        // Every racer's engine runs its frames, layers or none.
        scene->UpdateSounds(33);
    }
}

TEST_F(RaceSound, LayerIdsTheExtraLayerAndTheThreeSoundModelFollowTheSoundDetail) {
    // Record 0: an ordinary car of type 2 with a rumble record; record 1: the special car 16;
    // record 2: parameter 50 set; record 3: neither.
    const std::vector<CarRow> rows = {{1, 2, -1, true}, {16, 2}, {3, 2, 0}, {4, 2}};
    const struct {
        int playerCar;
        bool detail;
        bool reduced, extra, turbo;
    } cases[] = {
        {0, true, false, true, false}, {0, false, true, false, false}, {1, true, false, true, true},
        {1, false, true, false, false}, {2, true, false, true, true},  {3, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "car " << c.playerCar << " detail " << c.detail);
        TearDown();
        SetUp();
        g_deviceDetailSettings.soundDetail = c.detail ? 1 : 0;
        Catalogue(rows);
        AddRacer(c.playerCar);
        AddRacer(3);
        port.loaded.clear();
        Load(TestFile(12));
        const std::multiset<int32_t> loaded(port.loaded.begin(), port.loaded.end());
        // The player's A layers (302, 322) take the reduced copies 120 higher without detail; the
        // B layer and the opponent's layers (set 3) never do.
        EXPECT_EQ(loaded.count(302 + 120), c.reduced ? 1u : 0u);
        EXPECT_EQ(loaded.count(322 + 120), c.reduced ? 1u : 0u);
        EXPECT_EQ(loaded.count(302), c.reduced ? 0u : 1u);
        EXPECT_EQ(loaded.count(502), 1u);
        EXPECT_EQ(loaded.count(303) + loaded.count(323) + loaded.count(503), 3u);
        EXPECT_EQ(loaded.count(546), 1u) << "the shift sound of type 2";
        // The rumble record of type 2 is the first car of that type that carries one.
        EXPECT_EQ(loaded.count(271), c.extra ? 1u : 0u);
        for (int32_t id : {552, 553, 554, 555, 556}) EXPECT_EQ(loaded.count(id), c.turbo ? 1u : 0u) << id;
        EXPECT_EQ(std::count(port.groupsAsked.begin(), port.groupsAsked.end(), 2), c.turbo ? 1 : 0);
    }
}

TEST_F(RaceSound, TheEngineSoundCountChoosesThePlayerAndTheNearestRacers) {
    // Racers 1 to 4 at these distances from the listener at the origin.
    const float distances[] = {500.f, 300.f, 300.f, 100.f};
    const struct {
        int racers;
        int32_t count;
        int state;
        bool detail;
        std::vector<int32_t> sounding; // input state per racer
    } cases[] = {
        {5, 0, 42, false, {2, 2, 2, 2, 2}},
        {5, 5, 42, false, {2, 2, 2, 2, 2}},
        // From state 41 on, a count of 1 leaves the player alone.
        {5, 1, 41, false, {2, 0, 0, 0, 0}},
        {2, 1, 42, false, {2, 0}},
        // Before state 41 every racer counts, but only with sound detail.
        {5, 1, 40, true, {2, 2, 2, 2, 2}},
        {5, 1, 40, false, {2, 0, 0, 0, 0}},
        // Nearest is racer 4; racers 2 and 3 tie for the second place and the earlier keeps it.
        {5, 2, 42, false, {2, 0, 0, 0, 2}},
        {5, 3, 42, false, {2, 0, 2, 0, 2}},
        {3, 2, 42, false, {2, 0, 2}},
        {2, 2, 42, false, {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.racers << " racers, count " << c.count << ", state " << c.state);
        TearDown();
        SetUp();
        g_deviceDetailSettings.engineSoundCount = c.count;
        g_deviceDetailSettings.soundDetail = c.detail ? 1 : 0;
        stateId = c.state;
        Race(c.racers, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
        for (int i = 1; i < c.racers; ++i) Racer(i).SetPosition(vector3df(0.f, 0.f, distances[i - 1]));
        scene->UpdateSounds(33);
        EXPECT_EQ(InputStates(), c.sounding);
    }
    // An inactive racer is silent whatever the count.
    TearDown();
    SetUp();
    Race(3, {{1, 0}, {2, 0}, {3, 0}});
    Racer(2).m_bDone = true;
    scene->UpdateSounds(33);
    EXPECT_EQ(InputStates(), (std::vector<int32_t>{2, 2, 0}));
}

TEST_F(RaceSound, ThePlayersLimiterCreepsToTheCeilingAndBouncesOnTheSceneSeed) {
    Race(2, {{1, 2}, {2, 2}});
    RaceCar& player = Racer(0);
    player.m_rpm = 7000.f;
    // A limiter target above the ceiling: the creep reaches it and bounces.
    player.m_limiterTarget = 7700.f;
    const uint32_t seed = 77u;
    TrackSceneRandom::SetSeed(seed);
    uint32_t draw = seed;
    // The same sequence computed by hand: 0 -> rpm, then creep by 0.999 / 0.001 (+1) towards the
    // limiter target, a bounce past the ceiling by 500 - drop - (draw mod 1000).
    int32_t limiter = 0, reference = 0, bounces = 0, shifts = 0;
    for (int frame = 0; frame < 2500; ++frame) {
        port.Clear();
        scene->UpdateSounds(33);
        const int32_t rpm = 7000;
        bool bounced = false;
        if (limiter == 0) {
            limiter = rpm;
        } else if (limiter > rpm && reference > rpm) {
            limiter = rpm;
        } else if (limiter > 7500) {
            draw = draw * 0x17385CA9u + 0x47502932u;
            limiter = limiter + 500 - 350 - static_cast<int32_t>((draw >> 16) % 1000);
            bounced = true;
            ++bounces;
        } else {
            limiter = static_cast<int32_t>(static_cast<float>(limiter) * 0.999f + 7700.f * 0.001f) + 1;
        }
        reference = rpm;
        ASSERT_EQ(scene->m_limiterValue, limiter) << frame;
        ASSERT_EQ(scene->m_bLimiterBounce, bounced) << frame;
        // A bounce plays the shift sound (type 2: 546) as a gear change would.
        const std::vector<int32_t> ids = port.PlayedIds();
        const int played = static_cast<int>(std::count(ids.begin(), ids.end(), 546));
        ASSERT_EQ(played, bounced ? 1 : 0) << frame;
        shifts += played;
        // The engine value follows the limiter, capped at the high value in top gear.
        ASSERT_EQ(PlayerRevs(), std::min(scene->EngineValue(0, limiter, 7500), scene->m_highValues[0])) << frame;
    }
    EXPECT_GE(bounces, 2);
    EXPECT_EQ(shifts, bounces);
    // Boosted, the creep takes 0.995 and 0.005.
    player.DrivingModel::m_nitroLevel = 0;
    player.m_flagWord |= DrivingModel::kFlagSpeedBoost;
    scene->m_limiterValue = 7000;
    scene->m_limiterReference = 7000;
    scene->UpdateSounds(33);
    EXPECT_EQ(scene->m_limiterValue, static_cast<int32_t>(7000.f * 0.995f + 7700.f * 0.005f) + 1);
    // Out of top gear the limiter is off; state 38 keeps it on.
    player.m_gear = 4;
    scene->UpdateSounds(33);
    EXPECT_EQ(scene->m_limiterValue, 0);
    stateId = 38;
    scene->UpdateSounds(33);
    EXPECT_EQ(scene->m_limiterValue, 7000);
    // A car of one gear has no limiter.
    stateId = 42;
    scene->m_limiterValue = 0;
    player.m_gearCount = 1;
    player.m_gear = 1;
    scene->UpdateSounds(33);
    EXPECT_EQ(scene->m_limiterValue, 0);
}

TEST_F(RaceSound, TheEngineValueIsHeldAtTheHighValueOnlyInTopGearOrWithNitro) {
    // The opponent of set 3: low 1003, high = idle = 7003; rpm 2000..7500 spread over them.
    Race(2, {{1, 2}, {2, 2}});
    RaceCar& other = Racer(1);
    const int32_t low = 1003, high = 7003;
    const struct {
        float rpm;
        int gear;
        int nitro;
        int32_t revs;
    } cases[] = {
        {2000.f, 3, -1, low},
        {4750.f, 3, -1, low + (high - low) * 2750 / 5500},
        // Past the ceiling the value passes the high value unless in top gear or with nitro.
        {9000.f, 3, -1, low + (high - low) * 7000 / 5500},
        {9000.f, 5, -1, high},
        {9000.f, 3, 0, high},
        {9000.f, 3, 2, high},
        {1000.f, 3, -1, low - (high - low) * 1000 / 5500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rpm);
        other.m_rpm = c.rpm;
        other.m_gear = c.gear;
        other.DrivingModel::m_nitroLevel = c.nitro;
        scene->UpdateSounds(33);
        EXPECT_EQ(scene->m_engineInputs[1].sound.revs, c.revs);
    }
    // Throttle and gear reach the input; a shift in progress gives no load.
    other.m_throttle = 63.7f;
    other.m_shift = 0;
    scene->UpdateSounds(33);
    EXPECT_EQ(scene->m_engineInputs[1].sound.load, 63);
    EXPECT_EQ(scene->m_engineInputs[1].gear, 3);
    other.m_shift = 120;
    scene->UpdateSounds(33);
    EXPECT_EQ(scene->m_engineInputs[1].sound.load, 0);
    // A ceiling of 2000 or less gives the low value (no division by zero or by a negative span).
    for (float ceiling : {2000.f, 1500.f, 0.f}) {
        other.m_rpmCeiling = ceiling;
        scene->UpdateSounds(33);
        EXPECT_EQ(scene->m_engineInputs[1].sound.revs, low) << ceiling;
    }
}

TEST_F(RaceSound, OffTheGroundTheEngineRampsToIdleThenFallsToTheLowValue) {
    Race(2, {{1, 2}, {2, 2}});
    RaceCar& other = Racer(1);
    other.m_rpm = 4750.f;
    scene->UpdateSounds(33);
    const int32_t running = scene->m_engineInputs[1].sound.revs;
    other.m_flagWord |= DrivingModel::kFlagFrontAirborne;
    const int32_t low = 1003, idle = 7003;
    const struct {
        int dt;
        int32_t revs;
    } steps[] = {{100, running}, {199, running}, {1, idle}, {499, idle}, {1, idle}, {1000, idle - 1000},
                 {5000, low},    {100, low}};
    for (const auto& s : steps) {
        scene->UpdateSounds(s.dt);
        EXPECT_EQ(scene->m_engineInputs[1].sound.revs, s.revs) << scene->m_crashRampTimers[1];
    }
    other.m_flagWord &= ~DrivingModel::kFlagAirborne;
    scene->UpdateSounds(33);
    EXPECT_EQ(scene->m_crashRampTimers[1], 0);
    EXPECT_EQ(scene->m_engineInputs[1].sound.revs, running);
}

TEST_F(RaceSound, OutroAndResultStatesSilenceEveryEngine) {
    Race(3, {{1, 2}, {2, 2}, {3, 2}});
    for (int id : {43, 47, 44}) {
        stateId = id;
        scene->UpdateSounds(33);
        EXPECT_EQ(InputStates(), (std::vector<int32_t>{0, 0, 0})) << id;
    }
    stateId = 42;
    scene->UpdateSounds(33);
    EXPECT_EQ(InputStates(), (std::vector<int32_t>{2, 2, 2}));
    // Suspended sounds: nothing at all happens.
    port.suspended = true;
    stateId = 47;
    scene->UpdateSounds(33);
    EXPECT_EQ(InputStates(), (std::vector<int32_t>{2, 2, 2}));
}

TEST_F(RaceSound, ThreePlacesGainedWithinTheWindowGiveOneOvertakingVoiceWhileRacing) {
    Race(2, {{1, 2}, {2, 2}});
    RaceCar& player = Racer(0);
    // 100 ms frames; the player gains a place every gapMs from the second frame on, 5 -> 2.
    const struct {
        int state;
        int gapMs;
        int voices;
    } cases[] = {{42, 500, 1}, {42, 700, 1}, {42, 1000, 0}, {41, 500, 0}, {47, 500, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.gapMs);
        stateId = c.state;
        port.Clear();
        for (int t = 0; t <= 4000; t += 100) {
            const int gains = t < 100 ? 0 : std::min(3, 1 + (t - 100) / c.gapMs);
            player.m_racePosition = 5 - gains;
            scene->UpdateSounds(100);
        }
        EXPECT_EQ(std::count(port.variants.begin(), port.variants.end(), 121), c.voices);
        EXPECT_EQ(port.variants.size(), static_cast<size_t>(c.voices));
        player.m_racePosition = 5;
        scene->UpdateSounds(100);
    }
}

TEST_F(RaceSound, NitroLevelChangesPlayTheirSoundAndStopTheOtherLoops) {
    Race(1, {{1, 2}});
    RaceCar& player = Racer(0);
    player.SetPosition(vector3df(10.f, 20.f, 30.f));
    player.DrivingModel::m_nitroLevel = 1;
    scene->UpdateSounds(33);
    EXPECT_EQ(port.PlayedIds(), (std::vector<int32_t>{57}));
    EXPECT_EQ(port.plays[0].at, vector3df(10.f, 20.f, 30.f));
    port.Clear();
    // Unchanged: the loop follows the car, and the pause sound too while the pause look is on.
    scene->m_bPauseLook = true;
    scene->UpdateSounds(33);
    EXPECT_TRUE(port.plays.empty());
    ASSERT_EQ(port.moves.size(), 2u);
    EXPECT_EQ(port.moves[0].first, 57);
    EXPECT_EQ(port.moves[1].first, 59);
    port.Clear();
    port.playing = {56, 57, 58};
    player.DrivingModel::m_nitroLevel = -1;
    scene->UpdateSounds(33);
    EXPECT_EQ(port.PlayedIds(), (std::vector<int32_t>{50}));
    EXPECT_EQ(port.StoppedIds(), (std::set<int32_t>{56, 57, 58}));
    for (const auto& s : port.stopped) EXPECT_EQ(s.second, 200);
    EXPECT_EQ(scene->m_nitroSoundLevel, -1);
    port.Clear();
    scene->UpdateSounds(33);
    EXPECT_TRUE(port.plays.empty());
    EXPECT_TRUE(port.moves.empty());
}

TEST_F(RaceSound, CrashSoundsFollowTheImpactSpeedAndTheContactThatBegan) {
    Race(1, {{1, 2}});
    RaceCar& player = Racer(0);
    const struct {
        float speed;
        uint32_t bits;
        float volume; // 0: no sound
        bool wall;
    } cases[] = {
        {29.f, DrivingModel::kStateContactFront, 0.955f, false},
        {30.f, DrivingModel::kStateContactSidePlus, 0.4f, false},
        {10.f, DrivingModel::kStateContactFront, 0.f, false},
        {90.f, DrivingModel::kStateContactBack, 0.7f, false},
        {185.f, DrivingModel::kStateWallScrape, 0.85f, true},
        {221.f, DrivingModel::kStateContactFront | DrivingModel::kStateWallScrape, 1.f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        port.Clear();
        port.playing.clear();
        player.m_stateWord = 0;
        scene->UpdateCarEffectSounds(33);
        port.Clear();
        player.m_impactSpeed = c.speed;
        player.m_stateWord = c.bits;
        scene->UpdateCarEffectSounds(33);
        std::vector<RecordingPort::Play> crashes;
        for (const auto& p : port.plays)
            if (p.id >= 26 && p.id <= 29) crashes.push_back(p);
        if (c.volume == 0.f) {
            EXPECT_TRUE(crashes.empty());
            continue;
        }
        ASSERT_EQ(crashes.size(), 1u);
        EXPECT_FALSE(crashes[0].loop);
        EXPECT_NEAR(crashes[0].volume, c.volume, 1e-5f);
        if (c.wall)
            EXPECT_EQ(crashes[0].id, 29);
        else
            EXPECT_LT(crashes[0].id, 29);
        EXPECT_EQ(scene->m_crashSound, crashes[0].id);
        // The same contact held is no new crash.
        port.Clear();
        scene->UpdateCarEffectSounds(33);
        for (const auto& p : port.plays) EXPECT_FALSE(p.id >= 26 && p.id <= 29);
    }
    // While the crash sound plays, a new crash is not heard and the scrape loop stops unless the
    // wall contact holds.
    port.Clear();
    port.playing = {scene->m_crashSound, 30};
    player.m_stateWord = 0;
    scene->UpdateCarEffectSounds(33);
    player.m_stateWord = DrivingModel::kStateContactFront;
    scene->UpdateCarEffectSounds(33);
    for (const auto& p : port.plays) EXPECT_FALSE(p.id >= 26 && p.id <= 29);
    EXPECT_EQ(port.StoppedIds(), std::set<int32_t>{30});
}

TEST_F(RaceSound, TheScrapeLoopOutlastsTheWallContactBy200Ms) {
    Race(1, {{1, 2}});
    RaceCar& player = Racer(0);
    player.m_driveVelocity.Z = 25.f / 3.6f;
    player.m_stateWord = DrivingModel::kStateWallScrape;
    player.m_impactSpeed = 5.f;
    scene->UpdateCarEffectSounds(33);
    ASSERT_EQ(port.PlayedIds(), (std::vector<int32_t>{30}));
    EXPECT_TRUE(port.plays[0].loop);
    // The scrape's volume is the speed over 50 km/h.
    ASSERT_FALSE(port.volumes.empty());
    EXPECT_NEAR(port.volumes.back().second, 0.5f, 1e-4f);
    EXPECT_EQ(scene->m_scrapeTimer, 0);
    player.m_stateWord = 0;
    for (int t = 100; t <= 200; t += 100) {
        scene->UpdateCarEffectSounds(100);
        EXPECT_EQ(scene->m_scrapeTimer, t);
        EXPECT_TRUE(port.playing.count(30));
    }
    scene->UpdateCarEffectSounds(1);
    EXPECT_EQ(scene->m_scrapeTimer, -1);
    EXPECT_FALSE(port.playing.count(30)) << "the surface loop took over";
}

TEST_F(RaceSound, TheSurfaceLoopIsTheFirstMatchOfTheFlagWord) {
    Race(1, {{1, 2}});
    RaceCar& player = Racer(0);
    // Reversing at 100 km/h: not the tyre case unless drifting.
    player.m_driveVelocity.Z = -100.f / 3.6f;
    const struct {
        uint32_t flags;
        int32_t loop; // -1: every loop stopped
        int32_t oneShotFirst;
    } cases[] = {
        {0x20, 5, -1},
        {0x20 | 0x10 | 0x40, 5, -1},
        {0x2020, 9, -1},
        {0x10, 6, -1},
        {0x200, 6, -1},
        {0x210 | 0x400, 10, -1},
        {0x40, 7, -1},
        {0x80 | 0x10 | 0x400, 7, -1},
        {0x2000 | 0x400, 9, -1},
        {0x400 | 0x100, 10, -1},
        {0x100 | 0x800, 7, -1},
        {0x800, 8, 11},
        {0x1000, 8, 11},
        {0x8, 8, -1},
        {0x8000, -1, -1},
        {0x10000 | 0x8, 8, -1},
        {0x0, 3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        port.playing.clear();
        port.Clear();
        player.m_flagWord = c.flags;
        scene->UpdateCarEffectSounds(33);
        std::vector<int32_t> loops, once;
        for (const auto& p : port.plays) (p.loop ? loops : once).push_back(p.id);
        if (c.loop < 0) {
            EXPECT_TRUE(loops.empty());
            EXPECT_TRUE(port.playing.empty());
        } else {
            EXPECT_EQ(loops, std::vector<int32_t>{c.loop});
        }
        if (c.oneShotFirst < 0) {
            EXPECT_TRUE(once.empty());
        } else {
            ASSERT_EQ(once.size(), 1u);
            EXPECT_GE(once[0], c.oneShotFirst);
            EXPECT_LE(once[0], c.oneShotFirst + 2);
        }
    }
    // The curb sound plays only as the rough loop starts; coming back onto the road from an
    // off-road loop plays one of 14 to 16.
    port.Clear();
    player.m_flagWord = 0x800;
    scene->UpdateCarEffectSounds(33);
    ASSERT_EQ(port.plays.size(), 2u);
    port.Clear();
    scene->UpdateCarEffectSounds(33);
    EXPECT_TRUE(port.plays.empty());
    port.Clear();
    port.playing = {6};
    player.m_flagWord = 0;
    scene->UpdateCarEffectSounds(33);
    ASSERT_EQ(port.plays.size(), 2u);
    EXPECT_GE(port.plays[0].id, 14);
    EXPECT_LE(port.plays[0].id, 16);
    EXPECT_EQ(port.plays[1].id, 3);
    EXPECT_FALSE(port.playing.count(6));
}

TEST_F(RaceSound, TyreClassesFollowTheSpeedAndTheVolumeMovesSlowly) {
    Race(1, {{1, 2}});
    RaceCar& player = Racer(0);
    player.m_flagWord = DrivingModel::kFlagDrifting;
    player.m_wheelSlide[0] = 0.3f;
    player.m_wheelSlide[1] = 0.2f;
    const struct {
        float kmh;
        int32_t cls;
    } cases[] = {{149.9f, 0}, {150.f, 1}, {199.9f, 1}, {200.f, 2}, {260.f, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kmh);
        port.playing.clear();
        port.Clear();
        scene->m_effectVolume = 0.5f;
        Drive(player, c.kmh);
        scene->UpdateCarEffectSounds(33);
        EXPECT_EQ(scene->m_effectClass, c.cls);
        EXPECT_EQ(port.PlayedIds(), std::vector<int32_t>{c.cls});
    }
    // The class stays while its loop plays, whatever the speed.
    player.m_driveVelocity.Z = 100.f / 3.6f;
    scene->UpdateCarEffectSounds(33);
    EXPECT_EQ(scene->m_effectClass, 2);
    // Target min(1, (0.3 + 0.2) x 2.5) = 1: at most dt x 0.001 per frame.
    port.playing.clear();
    scene->m_effectVolume = 0.f;
    float expected = 0.f;
    for (int dt : {100, 250, 300, 1000}) {
        port.Clear();
        scene->UpdateCarEffectSounds(dt);
        expected = std::min(1.f, expected + dt * 0.001f);
        EXPECT_NEAR(scene->m_effectVolume, expected, 1e-5f);
        ASSERT_FALSE(port.volumes.empty());
        EXPECT_NEAR(port.volumes.back().second, expected, 1e-5f);
    }
    // No slide: the volume falls by the same step and the loop stops at 0.
    player.m_wheelSlide[0] = player.m_wheelSlide[1] = 0.f;
    scene->UpdateCarEffectSounds(400);
    EXPECT_NEAR(scene->m_effectVolume, 0.6f, 1e-5f);
    scene->UpdateCarEffectSounds(1000);
    EXPECT_EQ(scene->m_effectVolume, 0.f);
    EXPECT_TRUE(port.StoppedIds().count(scene->m_effectClass));
    // In the air the tyres are silent: the airborne row stops every loop.
    port.playing = {scene->m_effectClass};
    player.m_flagWord = DrivingModel::kFlagDrifting | DrivingModel::kFlagRearAirborne;
    scene->UpdateCarEffectSounds(33);
    EXPECT_TRUE(port.playing.empty());
}

TEST_F(RaceSound, EffectLoopsTakeTheirVolumeFromTheSpeedOverTheirReference) {
    Race(1, {{1, 2}});
    RaceCar& player = Racer(0);
    const struct {
        int32_t id;
        bool surface;
        float kmh;
        uint32_t flags;
        float volume; // 0: stopped
    } cases[] = {
        {5, true, 100.f, 0, 0.5f},  {5, true, 250.f, 0, 1.f},  {5, true, 100.f, DrivingModel::kFlagRearSlide, 0.25f},
        {5, true, -300.f, DrivingModel::kFlagFrontSlide, 0.5f},  {30, false, 25.f, 0, 0.5f},
        {30, false, 60.f, DrivingModel::kFlagRearSlide, 1.f}, {3, true, 0.f, 0, 0.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.kmh);
        port.Clear();
        port.playing = {7, 30, 0, 3};
        player.m_driveVelocity.Z = c.kmh / 3.6f;
        player.m_flagWord = c.flags;
        const bool wasPlaying = port.playing.count(c.id) != 0;
        scene->PlayEffectLoop(c.id, c.surface);
        // Every other effect loop is stopped with 50 ms.
        for (int32_t other : {0, 3, 7, 30})
            if (other != c.id) EXPECT_EQ(port.playing.count(other), 0u) << other;
        for (const auto& s : port.stopped) EXPECT_EQ(s.second, 50);
        if (c.volume == 0.f) {
            EXPECT_EQ(port.playing.count(c.id), 0u);
            EXPECT_TRUE(port.volumes.empty());
            continue;
        }
        ASSERT_EQ(port.volumes.size(), 1u);
        EXPECT_NEAR(port.volumes[0].second, c.volume, 1e-4f);
        // Started when it was not playing, else moved to the car.
        EXPECT_EQ(port.plays.size(), wasPlaying ? 0u : 1u);
        EXPECT_EQ(port.moves.size(), wasPlaying ? 1u : 0u);
    }
}

TEST_F(RaceSound, ALandingAfterMoreThan300MsInTheAirSoundsAndStopsTheLoops) {
    Race(1, {{1, 2}});
    RaceCar& player = Racer(0);
    for (const int airMs : {300, 330}) {
        SCOPED_TRACE(airMs);
        port.Clear();
        port.playing = {3, 8};
        player.m_flagWord = DrivingModel::kFlagRearAirborne;
        for (int t = 0; t < airMs; t += 30) scene->UpdateCarEffectSounds(30);
        port.Clear();
        port.playing = {3, 8};
        player.m_flagWord = DrivingModel::kFlagLanding;
        scene->UpdateCarEffectSounds(30);
        const bool lands = airMs > 300;
        EXPECT_EQ(port.PlayedIds(), lands ? std::vector<int32_t>{4} : std::vector<int32_t>{});
        EXPECT_EQ(port.playing.empty(), lands);
    }
}

TEST_F(RaceSound, TheShiftSoundPlaysOnAGearChangeAtThePlayersCar) {
    Race(2, {{1, 8}, {2, 8}});
    RaceCar& player = Racer(0);
    player.SetPosition(vector3df(1.f, 2.f, 3.f));
    scene->UpdateSounds(33);
    port.Clear();
    scene->UpdateSounds(33);
    EXPECT_TRUE(port.plays.empty()) << "no change";
    player.m_gear = 3;
    scene->UpdateSounds(33);
    ASSERT_EQ(port.PlayedIds(), std::vector<int32_t>{551});
    EXPECT_FALSE(port.plays[0].loop);
    EXPECT_EQ(port.plays[0].volume, 1.f);
    EXPECT_EQ(port.plays[0].at, vector3df(1.f, 2.f, 3.f));
    // A type without a shift sound plays none.
    TearDown();
    SetUp();
    Race(1, {{1, 6}});
    EXPECT_EQ(scene->m_playerShiftSound, -1);
    Racer(0).m_gear = 2;
    scene->UpdateSounds(33);
    EXPECT_TRUE(port.plays.empty());
}

TEST_F(RaceSound, TheEnginePositionAndVelocityAreTheCarsRelativeToTheListener) {
    Race(1, {{1, 2}});
    RaceCar& player = Racer(0);
    port.listener = vector3df(100.f, 0.f, 0.f);
    player.SetPosition(vector3df(100.f, 0.f, 500.f));
    scene->UpdateSounds(10);
    player.SetPosition(vector3df(100.f, 0.f, 800.f));
    scene->UpdateSounds(10);
    const EngineSoundInput& input = scene->m_engineInputs[0].sound;
    EXPECT_EQ(vector3df(input.position[0], input.position[1], input.position[2]), vector3df(0.f, 0.f, 800.f));
    EXPECT_EQ(vector3df(input.velocity[0], input.velocity[1], input.velocity[2]), vector3df(0.f, 0.f, 30.f));
}

} // namespace race_sound_test
