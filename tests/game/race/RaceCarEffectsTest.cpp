// The race car's effects on cars built in code: the skid-mark alpha table, the ribbons' visibility
// by race phase, halt and pause, the pause-look colours, the nitro ribbons' fade, colours, bands
// and flicker, the flame pair and clip sequence of a boost (recorded), the emission levels from
// slip, surface, contacts and landings, the mirrored left emitters, the reset and the frame's
// closing step.
#include "game/race/RaceStateSupport.h"

#include "core/Game.h"
#include "race/RaceCarRandom.h"
#include "race/RaceGlobals.h"
#include "render/GameRenderValues.h"
#include "render/Trail.h"

#include "scene/CEmptySceneNode.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace race_car_effects_test {

using namespace racestate;
using zorvik::core::vector3df;
using zorvik::scene::CEmptySceneNode;
using zorvik::scene::ISceneNode;
using Animator = zorvik::collada::CSceneNodeAnimator;

// A car's scene stands in for the track scene; the effects never reach through it.
char g_sceneToken;
TrackScene* FakeScene() { return reinterpret_cast<TrackScene*>(&g_sceneToken); }
// Stand-ins for the flame animators: the clip hooks record what is played on which.
char g_animatorTokens[RaceCar::kNitroFlameCount];
Animator* FakeAnimator(int i) { return reinterpret_cast<Animator*>(&g_animatorTokens[i]); }
int AnimatorIndex(const Animator* a) {
    return static_cast<int>(reinterpret_cast<const char*>(a) - g_animatorTokens);
}

struct Played {
    int animator;
    std::string clip;
    bool loop;
    bool operator==(const Played& o) const { return animator == o.animator && clip == o.clip && loop == o.loop; }
};
std::ostream& operator<<(std::ostream& out, const Played& p) {
    return out << p.animator << ":" << p.clip << (p.loop ? "(loop)" : "");
}

class RaceCarEffects : public RaceStateFixture {
protected:
    void SetUp() override {
        RaceStateFixture::SetUp();
        m_driverType = sDriverType;
        sDriverType = 1;
        RaceCarRaceHooks& race = GetRaceCarRaceHooks();
        race.pauseLook = [this] { return PauseLook; };
        race.activeCameraIndex = [] { return 0; };
        race.playClip = [this](Animator* a, const char* clip, bool loop) {
            Clips.push_back({AnimatorIndex(a), clip, loop});
        };
        race.clipFinished = [this](const Animator* a) { return Finished.count(AnimatorIndex(a)) != 0; };
        GetCarRaceHooks().statePaused = [this] { return Paused; };
        race.inFrustum = [](RaceCar&) { return true; };
        race.activeCameraPosition = [](float p[3]) {
            p[0] = p[1] = p[2] = 0.f;
            return true;
        };
    }
    void TearDown() override {
        for (auto& car : Cars) {
            // The animators are stand-ins the car must not release; the flame nodes and ribbons are
            // the test's.
            std::fill(std::begin(car->m_pNitroFlameAnimators), std::end(car->m_pNitroFlameAnimators), nullptr);
            std::fill(std::begin(car->m_pNitroFlameNodes), std::end(car->m_pNitroFlameNodes), nullptr);
            std::fill(std::begin(car->m_pTrails), std::end(car->m_pTrails), nullptr);
        }
        Ribbons.clear();
        Nodes.clear();
        sDriverType = m_driverType;
        g_bPerCarPauseLook = false;
        CarAnimationSwitch = true;
        RaceStateFixture::TearDown();
    }
    // Car i with six ribbons (standalone, shown) and the scene stand-in.
    RaceCar& TrailCar(int mode = -1) {
        RaceCar& car = AddCar(mode);
        car.m_pScene = FakeScene();
        for (int i = 0; i < RaceCar::kTrailCount; ++i) {
            Ribbons.emplace_back(i < 4 ? new TrailSceneNode() : new TrailSceneNode(0.25f, i == 5), false);
            car.m_pTrails[i] = Ribbons.back().get();
        }
        return car;
    }
    // Flame nodes (shown) and stand-in animators on every slot.
    void GiveFlames(RaceCar& car) {
        for (int i = 0; i < RaceCar::kNitroFlameCount; ++i) {
            Nodes.emplace_back(new CEmptySceneNode(), false);
            car.m_pNitroFlameNodes[i] = Nodes.back().get();
            car.m_pNitroFlameAnimators[i] = FakeAnimator(i);
        }
    }
    static std::set<int> ShownFlames(const RaceCar& car) {
        std::set<int> out;
        for (int i = 0; i < RaceCar::kNitroFlameCount; ++i)
            if (car.m_pNitroFlameNodes[i]->isVisible()) out.insert(i);
        return out;
    }
    static void Boost(RaceCar& car, int level, bool on) {
        car.DrivingModel::m_nitroLevel = level;
        if (on)
            car.m_flagWord |= DrivingModel::kFlagSpeedBoost;
        else
            car.m_flagWord &= ~static_cast<uint32_t>(DrivingModel::kFlagSpeedBoost);
    }

    bool PauseLook = false;
    bool Paused = false;
    std::vector<Played> Clips;
    std::set<int> Finished;
    std::vector<boost::intrusive_ptr<TrailSceneNode>> Ribbons;
    std::vector<boost::intrusive_ptr<ISceneNode>> Nodes;

private:
    int32_t m_driverType = 0;
};

TEST_F(RaceCarEffects, SkidAlphaFollowsTheGroundTheSlipAndTheCarState) {
    enum : uint32_t {
        F = DrivingModel::kFlagFrontSlide,
        R = DrivingModel::kFlagRearSlide,
        D = DrivingModel::kFlagDrifting,
        Air = DrivingModel::kFlagFrontAirborne,
    };
    struct Case {
        const char* what;
        int wheel, ground;
        uint32_t flags;
        float frontSlip, rearSlip;
        int contact, mode;
        float kmh;
        bool halved, halted;
        int alpha;
    } cases[] = {
        {"ground 3", 2, 3, R, 0.f, 1.f, 0, 0, 50, false, false, 50},
        {"ground 9 whatever the slip", 0, 9, F | R, 1.f, 1.f, 0, 0, 50, false, false, 50},
        {"ground 4", 1, 4, 0, 0.f, 0.f, -1, 0, 50, false, false, 25},
        {"ground 8", 3, 8, R, 0.f, 0.6f, 0, 0, 50, false, false, 25},
        {"ground 11 whatever the slip", 2, 11, R | D, 0.f, 2.f, 0, 0, 50, false, false, 0},
        {"front slip 0.2", 0, 0, F, 0.2f, 0.f, 0, 0, 50, false, false, 132},
        {"front slip 0.4", 1, 0, F, 0.4f, 0.f, 0, 0, 50, false, false, 220},
        {"front slip 0.9", 1, 0, F, 0.9f, 0.f, 0, 0, 50, false, false, 220},
        {"front slip below 0.1", 0, 0, F, 0.09f, 0.f, 0, 0, 50, false, false, 0},
        {"front slip without a contact", 0, 0, F, 0.4f, 0.f, -1, 0, 50, false, false, 0},
        {"front slip on a rear wheel", 2, 0, F, 0.4f, 0.f, 0, 0, 50, false, false, 0},
        {"rear slip 0.2", 3, 0, R, 0.f, 0.2f, -1, 1, 50, false, false, 132},
        {"rear slip on a front wheel", 0, 0, R, 0.f, 0.4f, 0, 0, 50, false, false, 0},
        {"drift marks every wheel", 0, 0, D, 0.3f, 0.1f, -1, 0, 50, false, false, 66},
        {"an AI car does not drift its marks", 0, 0, D, 0.3f, 0.4f, 0, 1, 50, false, false, 0},
        {"feature bit 0 halves", 0, 0, F, 0.2f, 0.f, 0, 0, 50, true, false, 66},
        {"feature bit 0 halves the ground's", 2, 9, 0, 0.f, 0.f, 0, 0, 50, true, false, 25},
        {"above 200 km/h none", 3, 0, R, 0.f, 0.5f, 0, 0, 210, false, false, 0},
        {"above 200 km/h ground too", 3, 9, 0, 0.f, 0.f, 0, 0, 210, false, false, 0},
        {"above 200 km/h while drifting", 3, 0, R | D, 0.f, 0.5f, 0, 0, 210, false, false, 220},
        {"halted", 2, 9, R, 0.f, 0.5f, 0, 0, 50, false, true, 0},
        {"airborne", 2, 9, R | Air, 0.f, 0.5f, 0, 0, 50, false, false, 0},
        {"rear airborne", 3, 0, R | DrivingModel::kFlagRearAirborne, 0.f, 0.5f, 0, 0, 50, false, false, 0},
    };
    RaceCar& car = AddCar(0);
    for (const Case& c : cases) {
        car.m_controlMode = c.mode;
        for (auto& wheel : car.m_wheels) wheel.groundType = c.ground;
        car.m_flagWord = c.flags;
        car.m_frontSlip = c.frontSlip;
        car.m_rearSlip = c.rearSlip;
        car.m_contactIndex = c.contact;
        car.m_featureWord = c.halved ? RaceCar::kFeatureDriver : 0u;
        car.m_stateWord = c.halted ? DrivingModel::kStateHalted : 0u;
        SetCarSpeed(car, c.kmh);
        EXPECT_EQ(car.SkidTrailAlpha(c.wheel), c.alpha) << c.what;
    }
    // A special state draws the alpha from the effects' own generator (0 to 99), never from the
    // race's.
    car.m_flagWord = 0;
    car.m_specialValue = 1.f;
    car.m_bSpecialFlag = true;
    SetCarSpeed(car, 50.f);
    RaceCarRandom::SetSeed(7);
    RaceCarRandom::SetEffectSeed(11);
    uint32_t expected = 11u * 0x17385CA9u + 0x47502932u;
    EXPECT_EQ(car.SkidTrailAlpha(0), static_cast<int>((expected >> 16) % 100u));
    EXPECT_EQ(RaceCarRandom::GetSeed(), 7u);
}

TEST_F(RaceCarEffects, SkidRibbonsCarryTheAlphaAndThePauseLookColour) {
    RaceCar& car = TrailCar(0);
    for (auto& wheel : car.m_wheels) wheel.groundType = 9;
    car.m_lod = 2;
    car.UpdateEffects(33, 0);
    for (int w = 0; w < 4; ++w) {
        EXPECT_FLOAT_EQ(car.m_trailIntensity[w], 1.f);
        EXPECT_EQ(car.m_pTrails[w]->GetColour().a, 50) << w;
    }
    // The pause look paints the marks red, its alpha halved by feature bit 0.
    PauseLook = true;
    car.m_featureWord = RaceCar::kFeatureDriver;
    car.UpdateEffects(33, 0);
    const zorvik::video::SColor red = car.m_pTrails[1]->GetColour();
    EXPECT_EQ(red.r, 200);
    EXPECT_EQ(red.g, 10);
    EXPECT_EQ(red.b, 10);
    EXPECT_EQ(red.a, 50);
    // The car's own flag replaces the scene's under the per-car switch.
    g_bPerCarPauseLook = true;
    car.m_bPauseLook = false;
    car.m_featureWord = 0;
    car.UpdateEffects(33, 0);
    EXPECT_EQ(car.m_pTrails[1]->GetColour().a, 50);
    // Under OpenGL ES 1.1 and no pause look the marks are left alone.
    sDriverType = 0;
    for (auto& wheel : car.m_wheels) wheel.groundType = 4;
    car.UpdateEffects(33, 0);
    EXPECT_EQ(car.m_pTrails[1]->GetColour().a, 50);
    // Another viewport's frame leaves the car's effects alone.
    sDriverType = 1;
    car.UpdateEffects(33, 1);
    EXPECT_EQ(car.m_pTrails[1]->GetColour().a, 50);
    car.UpdateEffects(33, 0);
    EXPECT_EQ(car.m_pTrails[1]->GetColour().a, 25);
}

TEST_F(RaceCarEffects, RibbonsAreResetAndHiddenOutsideTheRunningRaceAndWhileHaltedOrPaused) {
    RaceCar& car = TrailCar(0);
    car.m_lod = 2;
    for (float& i : car.m_trailIntensity) i = 0.5f;
    // A ribbon with intensity shows; one that turns visible starts a new ribbon.
    car.m_pTrails[4]->setVisible(false);
    car.UpdateEffects(33, 0);
    EXPECT_TRUE(car.m_pTrails[0]->isVisible());
    EXPECT_TRUE(car.m_pTrails[4]->IsRestartPending());
    struct Case {
        const char* what;
        int state;
        int lod;
        bool halted, paused;
    } cases[] = {
        {"start phase", 38, 2, false, false},  {"results phase", 47, 2, false, false},
        {"box level", 42, 0, false, false},    {"halted", 42, 2, true, false},
        {"paused", 42, 2, false, true},
    };
    for (const Case& c : cases) {
        StateId = c.state;
        car.m_lod = c.lod;
        car.m_stateWord = c.halted ? DrivingModel::kStateHalted : 0u;
        Paused = c.paused;
        for (int i = 0; i < RaceCar::kTrailCount; ++i) {
            car.m_trailIntensity[i] = 0.7f;
            car.m_pTrails[i]->setVisible(true);
        }
        // Two frames: each one resets and hides again.
        for (int frame = 0; frame < 2; ++frame) {
            car.UpdateEffects(33, 0);
            for (int i = 0; i < RaceCar::kTrailCount; ++i) {
                EXPECT_FALSE(car.m_pTrails[i]->isVisible()) << c.what << " " << i;
                EXPECT_TRUE(car.m_pTrails[i]->IsRestartPending()) << c.what << " " << i;
                if (i >= 4) EXPECT_FLOAT_EQ(car.m_trailIntensity[i], 0.f) << c.what << " " << i;
            }
        }
    }
}

TEST_F(RaceCarEffects, NitroRibbonsFadeTowardsTheBoostWithTheLevelColoursAndBands) {
    struct Step {
        float from, target;
        int dt;
        float to;
    } steps[] = {{0.5f, 1.f, 100, 0.8f}, {0.5f, 0.f, 100, 0.4f}, {0.9f, 1.f, 100, 1.f},
                 {0.05f, 0.f, 100, 0.f}, {0.3f, 0.3f, 100, 0.3f}, {0.f, 1.f, 1000, 1.f}};
    for (const Step& s : steps)
        EXPECT_NEAR(RaceCar::StepNitroIntensity(s.from, s.target, s.dt), s.to, 1e-6f) << s.from << " " << s.target;

    RaceCar& car = TrailCar(0);
    car.m_lod = 2;
    SetCarSpeed(car, 100.f);
    Boost(car, 1, true);
    RaceCarRandom::SetEffectSeed(1);
    car.m_trailIntensity[4] = car.m_trailIntensity[5] = 0.5f;
    car.UpdateEffects(100, 0);
    for (int i = 4; i < 6; ++i) {
        EXPECT_NEAR(car.m_trailIntensity[i], 0.8f, 1e-6f);
        const zorvik::video::SColor c = car.m_pTrails[i]->GetColour();
        EXPECT_EQ(c.r, 100);
        EXPECT_EQ(c.g, 255);
        EXPECT_EQ(c.b, 120);
        EXPECT_EQ(c.a, static_cast<int>(0.8f * 255.f));
        // Level 1's band of the streak texture.
        EXPECT_FLOAT_EQ(car.m_pTrails[i]->GetFirstU(), 0.44921875f);
        EXPECT_FLOAT_EQ(car.m_pTrails[i]->GetSecondU(), 0.56640625f);
    }
    // The first visible frame starts the flicker: the first fire at full level for 2000 ms.
    EXPECT_FLOAT_EQ(car.m_nitroGlow[0], 100.f);
    EXPECT_FLOAT_EQ(car.m_nitroFlickerMs, 1900.f); // 2000, less the second side's frame
    // The second side then flickers: its level is 0 exactly when the draw falls below the time
    // left.
    uint32_t seed = 1;
    seed = seed * 0x19660Du + 0x3C6EF35Fu;
    const bool off = static_cast<float>(seed >> 16) / 65535.f * 2000.f < 1900.f;
    EXPECT_FLOAT_EQ(car.m_nitroGlow[1], off ? 0.f : 80.f);
    // Without the boost it fades out and goes at 0.
    Boost(car, 1, false);
    car.UpdateEffects(100, 0);
    EXPECT_NEAR(car.m_trailIntensity[4], 0.7f, 1e-6f);
    for (int f = 0; f < 8; ++f) car.UpdateEffects(100, 0);
    EXPECT_FLOAT_EQ(car.m_trailIntensity[4], 0.f);
    EXPECT_FALSE(car.m_pTrails[4]->isVisible());
    EXPECT_EQ(car.m_pTrails[4]->GetColour().a, 0);
    // A slow car shows no streak: below 15 km/h for the player, below 150 for the others.
    Boost(car, 0, true);
    SetCarSpeed(car, 14.f);
    car.UpdateEffects(100, 0);
    EXPECT_FLOAT_EQ(car.m_trailIntensity[4], 0.f);
    SetCarSpeed(car, 16.f);
    car.UpdateEffects(100, 0);
    EXPECT_NEAR(car.m_trailIntensity[4], 0.3f, 1e-6f);
    EXPECT_EQ(car.m_pTrails[4]->GetColour().r, 116);
    EXPECT_FLOAT_EQ(car.m_pTrails[4]->GetFirstU(), 0.1171875f);
    EXPECT_FLOAT_EQ(car.m_pTrails[4]->GetSecondU(), 0.234375f);
    RaceCar& ai = TrailCar(1);
    ai.m_lod = 2;
    Boost(ai, 2, true);
    SetCarSpeed(ai, 140.f);
    ai.UpdateEffects(100, 0);
    EXPECT_FLOAT_EQ(ai.m_trailIntensity[4], 0.f);
    // A negative level keeps the colour and band and sets only the alpha.
    car.m_pTrails[5]->SetColour(zorvik::video::SColor(1, 2, 3, 4));
    car.DrivingModel::m_nitroLevel = -1;
    car.m_flagWord |= DrivingModel::kFlagSpeedBoost;
    car.UpdateEffects(100, 0);
    const zorvik::video::SColor kept = car.m_pTrails[5]->GetColour();
    EXPECT_EQ(kept.r, 1);
    EXPECT_EQ(kept.b, 3);
    EXPECT_NEAR(kept.a, 51, 1); // 0.2 x 255
    EXPECT_FLOAT_EQ(car.m_pTrails[5]->GetFirstU(), 0.1171875f);
    // Under the pause look the streaks are blue and shown.
    PauseLook = true;
    car.m_pTrails[4]->setVisible(false);
    car.UpdateEffects(100, 0);
    const zorvik::video::SColor blue = car.m_pTrails[4]->GetColour();
    EXPECT_EQ(blue.r, 0);
    EXPECT_EQ(blue.g, 100);
    EXPECT_EQ(blue.b, 255);
    EXPECT_EQ(blue.a, 255);
    EXPECT_TRUE(car.m_pTrails[4]->isVisible());
}

TEST_F(RaceCarEffects, ABoostPlaysTheFlameClipsInOrderOnItsLevelPair) {
    RaceCar& car = AddCar(0);
    car.m_pScene = FakeScene();
    car.m_featureWord = RaceCar::kFeatureNitroFlames | RaceCar::kFeatureNitroClips;
    GiveFlames(car);
    // The boost starts at level 1: the start flames and pair 4-5 show, "Anim" and "intro" play.
    car.SetNitroLevel(1);
    Boost(car, 1, true);
    car.UpdateNitroFlames(33);
    EXPECT_EQ(ShownFlames(car), (std::set<int>{0, 1, 4, 5}));
    EXPECT_EQ(Clips, (std::vector<Played>{{0, "Anim", false}, {1, "Anim", false}, {4, "intro", false}, {5, "intro", false}}));
    EXPECT_TRUE(car.m_bNitroFlameShown);
    EXPECT_FALSE(car.m_bNitroStarted);
    EXPECT_FALSE(car.m_bNitroStopped);
    // Nothing finished: nothing new.
    Clips.clear();
    car.UpdateNitroFlames(33);
    EXPECT_TRUE(Clips.empty());
    // The intro ends: the pair loops "anim", once.
    Finished = {5};
    car.UpdateNitroFlames(33);
    EXPECT_EQ(Clips, (std::vector<Played>{{4, "anim", true}, {5, "anim", true}}));
    EXPECT_TRUE(car.m_bNitroLoopRunning);
    Clips.clear();
    car.UpdateNitroFlames(33);
    EXPECT_TRUE(Clips.empty());
    // The start flames' clip ends: they hide, the pair stays.
    Finished = {0};
    car.UpdateNitroFlames(33);
    EXPECT_EQ(ShownFlames(car), (std::set<int>{4, 5}));
    EXPECT_EQ(car.m_nitroBoostMs, 4 * 33 + 33);
    // The boost ends: "end" on every level flame, then "idle" once the pair's clips are done.
    Clips.clear();
    Boost(car, -1, false);
    car.UpdateNitroFlames(33);
    std::vector<Played> ends;
    for (int i = 2; i < 8; ++i) ends.push_back({i, "end", false});
    EXPECT_EQ(Clips, ends);
    EXPECT_FALSE(car.m_bNitroLoopRunning);
    Clips.clear();
    Finished = {4, 5};
    car.UpdateNitroFlames(33);
    std::vector<Played> idles;
    for (int i = 2; i < 8; ++i) idles.push_back({i, "idle", false});
    EXPECT_EQ(Clips, idles);
    EXPECT_TRUE(ShownFlames(car).count(0) == 0 && ShownFlames(car).count(1) == 0);
}

TEST_F(RaceCarEffects, ALevelOutsideTheThreeKeepsThePreviousPair) {
    RaceCar& car = AddCar(0);
    car.m_pScene = FakeScene();
    GiveFlames(car);
    Boost(car, 2, true);
    car.UpdateNitroFlames(33);
    EXPECT_EQ(car.m_nitroFlameFirst, 6);
    Boost(car, 5, true);
    car.UpdateNitroFlames(33);
    EXPECT_EQ(car.m_nitroFlameFirst, 6);
    EXPECT_EQ(ShownFlames(car), (std::set<int>{6, 7}));
    // From the reset's 0 an unknown level raises the pair to 2-3.
    car.m_nitroFlameFirst = 0;
    car.UpdateNitroFlames(33);
    EXPECT_EQ(car.m_nitroFlameFirst, 2);
    EXPECT_EQ(ShownFlames(car), (std::set<int>{2, 3}));
}

TEST_F(RaceCarEffects, OutsideTheRunningRaceTheFlamesTakeTheNoBoostBranch) {
    RaceCar& car = AddCar(0);
    car.m_pScene = FakeScene();
    car.m_featureWord = RaceCar::kFeatureNitroClips;
    GiveFlames(car);
    car.m_nitroFlameFirst = 4;
    Boost(car, 1, true);
    car.m_bNitroLoopRunning = true;
    car.m_bNitroStarted = true;
    StateId = 38;
    const int boost = car.m_boostTimeMs;
    car.UpdateNitroFlames(40);
    EXPECT_EQ(car.m_boostTimeMs, boost + 40);
    EXPECT_EQ(car.m_nitroBoostMs, 0);
    std::vector<Played> ends;
    for (int i = 2; i < 8; ++i) ends.push_back({i, "end", false});
    EXPECT_EQ(Clips, ends);
    EXPECT_FALSE(car.m_bNitroLoopRunning);
    EXPECT_FALSE(car.m_bNitroStarted);
    EXPECT_TRUE(car.m_pNitroFlameNodes[4]->isVisible());
}

TEST_F(RaceCarEffects, EmissionLevelsFollowSlipSurfaceAndSwitches) {
    RaceCar& car = AddCar(0);
    car.m_lod = 2;
    car.m_bEmitParticles = true;
    car.m_topSpeed = 200;
    struct Case {
        const char* what;
        float front, rear;
        int contact;
        uint32_t flags;
        float kmh;
        uint32_t features;
        float levels[8];
    } cases[] = {
        {"rear slip 0.2", 0.f, 0.2f, 0, 0, 60, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"rear slip 0.5", 0.f, 0.5f, 0, 0, 60, 0, {0, 0, 26.25f, 26.25f, 0, 0, 0, 0}},
        {"rear slip 2.0", 0.f, 2.f, 0, 0, 60, 0, {0, 0, 70, 70, 0, 0, 0, 0}},
        {"front slip 0.5 in the air", 0.5f, 0.f, -1, 0, 60, 0, {26.25f, 26.25f, 0, 0, 0, 0, 0, 0}},
        {"front slip 0.5 on a contact", 0.5f, 0.f, 2, 0, 60, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"grass at 55 km/h", 0.f, 0.f, 0, DrivingModel::kFlagGrass, 55, 0, {0, 0, 0, 0, 50, 50, 50, 50}},
        {"sand at 200 km/h", 0.f, 0.f, 0, DrivingModel::kFlagSand, 200, 0, {0, 0, 0, 0, 100, 100, 100, 100}},
        {"feature bit 0 halves", 0.f, 2.f, 0, DrivingModel::kFlagMud, 55, RaceCar::kFeatureDriver,
         {0, 0, 35, 35, 25, 25, 25, 25}},
    };
    for (const Case& c : cases) {
        car.m_frontSlip = c.front;
        car.m_rearSlip = c.rear;
        car.m_contactIndex = c.contact;
        car.m_flagWord = c.flags;
        car.m_featureWord = c.features;
        SetCarSpeed(car, c.kmh);
        car.UpdateParticles(33);
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(car.m_emitterLevel[i], c.levels[i], 1e-3f) << c.what << " " << i;
    }
    // Below 10 km/h on a debris surface the level comes out negative, as computed.
    car.m_flagWord = DrivingModel::kFlagSnow;
    car.m_featureWord = 0;
    SetCarSpeed(car, 5.5f);
    car.UpdateParticles(33);
    EXPECT_NEAR(car.m_emitterLevel[4], -5.f, 0.05f);
    // Each switch zeroes every level.
    car.m_rearSlip = 2.f;
    SetCarSpeed(car, 60.f);
    auto allZero = [&] {
        for (float l : car.m_emitterLevel)
            if (l != 0.f) return false;
        return true;
    };
    car.m_bEmitParticles = false;
    car.UpdateParticles(33);
    EXPECT_TRUE(allZero()) << "particles off";
    car.m_bEmitParticles = true;
    car.m_stateWord = DrivingModel::kStateHalted;
    car.UpdateParticles(33);
    EXPECT_TRUE(allZero()) << "halted";
    car.m_stateWord = 0;
    car.m_lod = 0;
    car.UpdateParticles(33);
    EXPECT_TRUE(allZero()) << "box level";
    car.m_lod = 2;
    sDriverType = 0;
    car.UpdateParticles(33);
    EXPECT_TRUE(allZero()) << "OpenGL ES 1.1";
}

TEST_F(RaceCarEffects, SparksComeFromContactsAndForAFifthOfASecondAfterALongJump) {
    RaceCar& car = AddCar(0);
    car.m_lod = 2;
    car.m_bEmitParticles = true;
    car.m_topSpeed = 200;
    SetCarSpeed(car, 100.f);
    auto sparks = [&] {
        return std::vector<float>{car.m_emitterLevel[8], car.m_emitterLevel[9], car.m_emitterLevel[10],
                                  car.m_emitterLevel[11]};
    };
    const float p = car.GetSpeed(false) / 200.f * 100.f;
    // Side contacts: own flags in bits 0-3, the other car's in 4-7.
    struct Case {
        uint32_t contact;
        std::vector<float> levels;
    } cases[] = {{0x2, {p, 0, 0, 0}},           {0x1, {0, p, 0, 0}},           {0x4, {0, 0, p, 0}},
                 {0x8, {0, 0, 0, p}},           {0x50, {p, 0, 0, 0}},          {0x90, {0, p, 0, 0}},
                 {0x60, {0, 0, p, 0}},          {0xA0, {0, 0, 0, p}},          {0x10, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        car.m_contactFlags = c.contact;
        car.UpdateParticles(33);
        EXPECT_EQ(sparks(), c.levels) << std::hex << c.contact;
    }
    car.m_contactFlags = 0;
    // In the air for 0.6 s, then a landing: the rear sparks show for 0.2 s.
    car.m_flagWord = DrivingModel::kFlagAirborne;
    for (int f = 0; f < 20; ++f) car.UpdateParticles(30);
    EXPECT_NEAR(car.m_airTimeSec, 0.6f, 1e-4f);
    EXPECT_EQ(sparks(), (std::vector<float>{0, 0, 0, 0}));
    car.m_flagWord = DrivingModel::kFlagLanding;
    int frames = 0;
    for (int f = 0; f < 12; ++f) {
        car.UpdateParticles(30);
        car.m_flagWord = 0;
        if (sparks() == std::vector<float>{0, 0, p, p}) ++frames;
    }
    EXPECT_EQ(frames, 7); // frames of 30 ms starting with 0.2 s left: 0.2, 0.17, ... 0.02
    EXPECT_FLOAT_EQ(car.m_airTimeSec, 0.f);
    // A short hop lands without sparks.
    car.m_flagWord = DrivingModel::kFlagAirborne;
    for (int f = 0; f < 10; ++f) car.UpdateParticles(30);
    car.m_flagWord = DrivingModel::kFlagLanding;
    car.UpdateParticles(30);
    EXPECT_EQ(sparks(), (std::vector<float>{0, 0, 0, 0}));
    // Outside the running race the spark levels are left as they are.
    car.m_contactFlags = 0x2;
    StateId = 38;
    car.UpdateParticles(30);
    EXPECT_EQ(sparks(), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(RaceCarEffects, TheContactBitsBelongToOneFrame) {
    RaceCar& car = AddCar(0);
    car.m_contactWord = 0x1000u;
    car.m_contactFlags = 0x4000u | 0x5Au;
    car.UpdateControls(33);
    EXPECT_EQ(car.m_contactWord & 0x1000u, 0u);
    EXPECT_EQ(car.m_contactFlags, 0x4000u);
}

TEST_F(RaceCarEffects, LeftWheelEmittersAreMirrored) {
    RaceCar& car = AddCar(0);
    struct Case {
        vector3df authored, emitted;
    } cases[] = {{{1, 0, 0}, {-1, 0, 0}}, {{0.6f, 0.8f, 0}, {-0.6f, 0.8f, 0}}, {{2, 0, 0}, {-1, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}};
    for (const Case& c : cases) {
        car.m_emitterDirection[4][0] = c.authored.X;
        car.m_emitterDirection[4][1] = c.authored.Y;
        car.m_emitterDirection[4][2] = c.authored.Z;
        car.MirrorEmitterDirection(4);
        EXPECT_NEAR(car.m_emitterDirection[4][0], c.emitted.X, 1e-6f);
        EXPECT_NEAR(car.m_emitterDirection[4][1], c.emitted.Y, 1e-6f);
        EXPECT_NEAR(car.m_emitterDirection[4][2], c.emitted.Z, 1e-6f);
    }
    car.MirrorEmitterDirection(12);
    car.MirrorEmitterDirection(-1);
}

TEST_F(RaceCarEffects, TheResetDropsEveryRibbonLevelAndTimer) {
    RaceCar& car = TrailCar(0);
    for (float& i : car.m_trailIntensity) i = 0.6f;
    for (float& l : car.m_emitterLevel) l = 40.f;
    car.m_nitroGlow[0] = car.m_nitroGlow[1] = 100.f;
    car.m_airTimeSec = 0.7f;
    car.m_landingSparkSec = 0.1f;
    car.ResetRace();
    for (int i = 0; i < RaceCar::kTrailCount; ++i) {
        EXPECT_FLOAT_EQ(car.m_trailIntensity[i], 0.f);
        EXPECT_FALSE(car.m_pTrails[i]->isVisible());
        EXPECT_TRUE(car.m_pTrails[i]->IsRestartPending());
    }
    for (float l : car.m_emitterLevel) EXPECT_FLOAT_EQ(l, 0.f);
    EXPECT_FLOAT_EQ(car.m_nitroGlow[1], 0.f);
    EXPECT_FLOAT_EQ(car.m_airTimeSec, 0.f);
    EXPECT_FLOAT_EQ(car.m_landingSparkSec, 0.f);
    EXPECT_EQ(car.m_nitroFlickerMs, -1.f);
}

TEST_F(RaceCarEffects, EffectsStepOncePerFrameAndTheFlagsAreConsumedWithoutTheFlames) {
    RaceCar& car = AddCar(0);
    car.m_pScene = FakeScene();
    car.SetRootNode(Nodes.emplace_back(new CEmptySceneNode(), false).get());
    uint32_t& frame = GetGameRenderValues().frameCounter;
    const uint32_t savedFrame = frame;
    const int idle = car.m_idleTimeMs;
    // A race frame runs the frame update twice (race flow, viewport step) and slot 21 after it:
    // the flames count the frame's time once.
    ++frame;
    car.UpdateFrame(33, 0);
    car.UpdateFrame(33, 0);
    car.UpdateEffectsOnly(33, 0);
    EXPECT_EQ(car.m_idleTimeMs, idle + 33);
    ++frame;
    car.UpdateFrame(33, 0);
    EXPECT_EQ(car.m_idleTimeMs, idle + 66);
    // With the animation switch off, slot 21 is the frame's one step, and the frame's closing
    // step consumes the one-frame flags.
    CarAnimationSwitch = false;
    ++frame;
    car.m_bNitroStarted = car.m_bNitroStopped = true;
    car.UpdateFrame(33, 0);
    EXPECT_FALSE(car.m_bNitroStarted);
    EXPECT_FALSE(car.m_bNitroStopped);
    EXPECT_EQ(car.m_idleTimeMs, idle + 66);
    car.UpdateEffectsOnly(33, 0);
    car.UpdateEffectsOnly(33, 0);
    EXPECT_EQ(car.m_idleTimeMs, idle + 99);
    frame = savedFrame;
}

} // namespace race_car_effects_test
