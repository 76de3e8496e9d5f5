// The game's frame render traced through the recording driver: the pass order with the pass
// numbers the nodes see, the two depth ranges against their formulas, the depth clear, the
// per-viewport rebuild schedule, the viewport choice and the garage car.
#include "GameSceneTestSupport.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace gamerender {
// Everything below stays inside this file when unity builds join test files.
namespace game_frame_render_test {
namespace {

// Trail lists that log their calls.
class RecordingTrails : public ITrailLists {
public:
    // The log is not owned. Tests pass the driver's own, so trail calls fall into one sequence
    // with the draws and clears and their order can be compared.
    explicit RecordingTrails(std::vector<std::string>* log) : Log(log) {}
    void UpdateTrails() override { Log->push_back("trails:update"); }
    void RenderTrails(int32_t list) override { Log->push_back("trail:" + std::to_string(list)); }
    void DeleteAllTrails() override { Log->push_back("trails:delete"); }
    std::vector<std::string>* Log;
};

class GameFrameRenderTest : public GameSceneFixture {
protected:
    // The log without transforms and batching switches.
    std::vector<std::string> steps() const {
        std::vector<std::string> out;
        for (const std::string& line : Driver->Log)
            if (line.rfind("transform", 0) != 0 && line.rfind("batch:", 0) != 0 && line != "trails:update")
                out.push_back(line);
        return out;
    }
    void hookWeather() {
        auto* log = &Driver->Log;
        Smgr->hooks().renderWeatherParticles = [log] { log->push_back("weather:particles"); };
        Smgr->hooks().submitRainDrops = [log] { log->push_back("weather:drops"); };
        Smgr->hooks().renderNightLights = [log] { log->push_back("weather:lights"); };
    }
};

TEST_F(GameFrameRenderTest, OneFrameDrawsTheListsInTheirOrderWithThePassesTheyReport) {
    Smgr->setTrailLists(std::make_unique<RecordingTrails>(&Driver->Log));
    hookWeather();
    const char* names[GameSceneManager::kPassCount] = {"camera0", "light", "sky",    "auto",     "solid",
                                                       "volume",  "post",  "target", "blend",    "track",
                                                       "overlay", "far",   "car",    "carblend", "flare"};
    for (s32 pass = 0; pass < GameSceneManager::kPassCount; ++pass) {
        const bool blends = pass == 8 || pass == 13 || pass == 14;
        TypedNode* n = addNode(names[pass], pass, blends ? blendMaterial() : solidMaterial());
        n->BatchSize = pass;
    }
    Driver->Log.clear();
    frame();

    // The number after a node's name is the pass it sees while drawing, which need not be the list
    // it registered in: track joined list 9 and far list 11, yet both see 4, while blend, carblend
    // and flare from lists 8, 13 and 14 see 8. The depth clear has to fall between far and light,
    // where the frame changes from the far range to the near one.
    const std::vector<std::string> expected = {
        "camera0:0",         "sky:2",         "far:4",          "clear:2", "light:1", "track:4", "overlay:8",
        "trail:0",           "car:4",         "carblend:8",     "auto:4",  "solid:4", "blend:8", "trail:1",
        "weather:particles", "weather:drops", "weather:lights", "flare:8"};
    EXPECT_EQ(steps(), expected);
    EXPECT_EQ(std::count(Driver->Log.begin(), Driver->Log.end(), "trails:update"), 1) << "after the animation step";
    EXPECT_EQ(Smgr->CurrentRenderPass, ENP_COUNT);
    // The shadow-volume, post-shadow and render-target lists are not the frame render's.
    const GameSceneManager::SViewportLists& lists = Smgr->getLists(0);
    EXPECT_EQ(lists.ShadowVolume.size(), 1u);
    EXPECT_EQ(lists.PostShadow.size(), 1u);
    EXPECT_EQ(lists.RenderTarget.size(), 1u);

    // The lists live on: the next frame draws them again without registering.
    const int registered = static_cast<TypedNode*>(Smgr->getSceneNodeFromName("track"))->Registered;
    // The first frame took viewport 0 from 1 to 0 and rebuilt it. Frame 2 reloads the countdown
    // instead, so the lists from frame 1 are used again and Registered must not grow.
    Values.frameCounter = 2;
    Driver->Log.clear();
    frame();
    EXPECT_EQ(steps(), expected);
    EXPECT_EQ(static_cast<TypedNode*>(Smgr->getSceneNodeFromName("track"))->Registered, registered);

    // Without the trails switch the trail slots stay empty.
    Values.trailsEnabled = false;
    Values.frameCounter = 3;
    Driver->Log.clear();
    frame();
    EXPECT_FALSE(logged("trail:0"));
    EXPECT_FALSE(logged("trail:1"));
    EXPECT_TRUE(logged("track:4"));
}

// Without a camera the frame returns before it touches the driver, the lists or the countdown, so
// the first frame that does have a camera still finds viewport 0 due for its rebuild.
TEST_F(GameFrameRenderTest, NothingHappensWithoutCameraOrDriver) {
    addNode("n", 4, solidMaterial());
    Smgr->setActiveCamera(nullptr);
    Driver->Log.clear();
    frame();
    EXPECT_TRUE(Driver->Log.empty());
    EXPECT_TRUE(Smgr->getLists(0).Solid.empty());
    EXPECT_EQ(Smgr->getRefreshCountdown(0), 1) << "the schedule is untouched";
}

struct SProjectionCase {
    const char* Name;
    f32 Near, Far, Fov, Aspect, Split;
    s32 DriverType, StateId;
};

TEST_F(GameFrameRenderTest, ProjectionsAndFrustumSetsFollowTheirFormulas) {
    const SProjectionCase cases[] = {
        {"split 0.6", 2.f, 10000.f, 1.0f, 1.5f, 0.6f, 1, -1},
        {"split 0.25", 1.f, 50000.f, 1.2566371f, 1.3333334f, 0.25f, 1, -1},
        {"ES 1.1 menu override", 2.f, 10000.f, 1.0f, 1.5f, 0.6f, 0, 11},
        {"range shorter than the overlap: the far range starts at near", 1.f, 3000.f, 1.0f, 1.5f, 0.6f, 1, -1},
    };
    for (const SProjectionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Camera->setNearValue(c.Near);
        Camera->setFarValue(c.Far);
        Camera->setFOV(c.Fov);
        Camera->setAspectRatio(c.Aspect);
        Smgr->setDepthSplitFraction(c.Split);
        Values.driverType = c.DriverType;
        Values.stateId = c.StateId;
        // These catch the projection set on the driver while a node of each list draws. The stored
        // matrices could be right and still not be the ones in use.
        core::matrix4 seenFar, seenNear, seenFlare;
        TypedNode* far = addNode("far", GameSceneManager::EGP_FAR);
        far->OnRender = [&] { seenFar = Driver->getTransform(ETS_PROJECTION); };
        TypedNode* track = addNode("track", GameSceneManager::EGP_TRACK);
        track->OnRender = [&] { seenNear = Driver->getTransform(ETS_PROJECTION); };
        TypedNode* flare = addNode("flare", GameSceneManager::EGP_FLARE, blendMaterial());
        flare->OnRender = [&] { seenFlare = Driver->getTransform(ETS_PROJECTION); };
        ++Values.frameCounter;
        frame(false, true);

        // s is the depth where the near range ends. For 2 to 10000 and split 0.6 it is 2 + 9998 *
        // 0.4 = 4001.2, and the far range starts 1840 earlier, at zn = 2161.2. For 1 to 3000 it is
        // 1200.6, and 1200.6 - 1840 is negative, so max holds zn at the near value 1.
        const f64 s = c.Near + (f64(c.Far) - c.Near) * (1.0 - c.Split);
        const f64 t = 1.0 / std::tan(f64(c.Fov) * 0.5);
        const f64 zn = std::max(s - 1840.0, f64(c.Near));
        // Testing the driver type alone works because the one row with type 0 also has an override
        // state. A row with type 0 and an ordinary state would need the state tested here too.
        const f64 n = c.DriverType == 0 ? 10.0 : c.Near;
        // Elements that are not listed must be zero. With element 11 putting z into w, elements 10
        // and 14 send z = zn to depth 0 and z = Far to depth 1.
        std::map<int, f64> farElements = {
            {0, t / c.Aspect}, {5, t}, {10, c.Far / (c.Far - zn)}, {11, 1.0}, {14, -zn * c.Far / (c.Far - zn)}};
        std::map<int, f64> nearElements = {
            {0, t / c.Aspect}, {5, t}, {10, s / (s - n)}, {11, 1.0}, {14, -n * s / (s - n)}};
        // This is the same formula with the far plane moved to infinity: f / (f - n) tends to 1
        // and -n * f / (f - n) to -n. The near value stays the camera's even when the override is
        // on.
        std::map<int, f64> flareElements = {{0, t / c.Aspect}, {5, t}, {10, 1.0}, {11, 1.0}, {14, -f64(c.Near)}};
        for (int i = 0; i < 16; ++i) {
            auto expect = [&](const std::map<int, f64>& elements, const core::matrix4& m, const char* which) {
                const f64 want = elements.count(i) ? elements.at(i) : 0.0;
                EXPECT_NEAR(m[i], want, std::fabs(want) * 1e-5 + 1e-6) << which << " element " << i;
            };
            expect(farElements, Smgr->getFarProjection(0), "far");
            expect(nearElements, Smgr->getNearProjection(0), "near");
            expect(farElements, seenFar, "far list");
            expect(nearElements, seenNear, "track list");
            expect(flareElements, seenFlare, "flare list");
        }
        EXPECT_FLOAT_EQ(Smgr->getSplitComplement(), 1.f - c.Split);
        // The camera keeps its own range.
        EXPECT_FLOAT_EQ(Camera->getNearValue(), c.Near);
        EXPECT_FLOAT_EQ(Camera->getFarValue(), c.Far);
        EXPECT_EQ(Smgr->getFarViewProjection(0), Smgr->getFarProjection(0) * Camera->getViewMatrix());

        // Along the view axis (+z): the far set starts at zn, the near set ends at s.
        auto inside = [](const SViewFrustum& f, f32 z) {
            const vector3df p(0.f, 0.f, z);
            // Plane normals point out of the frustum, so a positive distance to one plane is
            // enough to be outside.
            for (const core::plane3df& plane : f.Planes)
                if (plane.Normal.dotProduct(p) + plane.D > 0.f) return false;
            return true;
        };
        const SViewFrustum& farSet = Smgr->getFrustum(GameSceneManager::EFS_FAR, 0);
        const SViewFrustum& nearSet = Smgr->getFrustum(GameSceneManager::EFS_NEAR, 0);
        // A depth in the overlap belongs to both sets: between 2161.2 and 4001.2 it is 3081.2.
        const f32 middle = static_cast<f32>((std::max(zn, n) + s) / 2);
        EXPECT_TRUE(inside(farSet, middle));
        EXPECT_TRUE(inside(nearSet, middle));
        if (zn > c.Near) EXPECT_FALSE(inside(farSet, static_cast<f32>(zn * 0.9)));
        EXPECT_FALSE(inside(nearSet, static_cast<f32>(s * 1.1)));
        EXPECT_TRUE(inside(farSet, c.Far * 0.99f));
        // The OnRender lambdas hold references to matrices that end with this turn of the loop, so
        // the nodes must be gone before the next one. Removal also keeps the three names unique
        // for the lookup.
        for (const char* name : {"far", "track", "flare"}) Smgr->getSceneNodeFromName(name)->remove();
    }
}

// With keepDepth false every row clears. With keepDepth true the clear still happens when driver
// type 0 meets state 11 or 33, while states 40 and 7, or driver type 1, leave the depth alone.
TEST_F(GameFrameRenderTest, DepthIsClearedUnlessKeepDepthAsksAndTheOverrideIsOff) {
    const struct {
        bool KeepDepth;
        s32 DriverType, StateId;
        bool Cleared;
    } cases[] = {
        {false, 1, -1, true}, {true, 1, -1, false}, {true, 1, 11, false}, {true, 0, 11, true},
        {true, 0, 40, false}, {false, 0, 40, true}, {true, 0, 33, true},  {true, 0, 7, false},
    };
    addNode("far", GameSceneManager::EGP_FAR);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.KeepDepth << " " << c.DriverType << " " << c.StateId);
        Values.driverType = c.DriverType;
        Values.stateId = c.StateId;
        ++Values.frameCounter;
        Driver->Log.clear();
        frame(c.KeepDepth);
        EXPECT_EQ(logged("clear:2"), c.Cleared);
    }
}

// Which frames (1 to 10) rebuild each viewport: 'X' rebuilt, '.' not.
struct SScheduleCase {
    const char* Name;
    s32 Model;
    bool Network;
    s32 RefreshAtFrame; // a refresh request just before the frame's first render, 0 none
    s32 ForceViewport;  // viewport drawn with the force flag at frame 6, -1 none
    const char* Expected[4];
};

// A countdown that reaches 0 rebuilds its viewport, and the next frame reloads it with the
// interval, so the period is the interval plus one: interval 3 rebuilds viewport 0 in frames 1, 5
// and 9. The rows fit starting values of 1, 2, 3 and 0 for the four viewports, so with interval 3
// no two of them come due in the same frame.
TEST_F(GameFrameRenderTest, ViewportsRebuildOnTheirStaggeredSchedule) {
    // In the last row the request at frame 3 rebuilds all four viewports and the forced draw at
    // frame 6 rebuilds viewport 2, yet neither resets a countdown: viewport 0 still comes due at 5
    // and 9, and viewport 2 at 7.
    const SScheduleCase cases[] = {
        {"interval 3", 12, false, 0, -1, {"X...X...X.", ".X...X...X", "..X...X...", "...X...X.."}},
        {"interval 1 (model 0)", 0, false, 0, -1, {"X.X.X.X.X.", ".X.X.X.X.X", "..X.X.X.X.", ".X.X.X.X.X"}},
        {"interval 1 (model 6)", 6, false, 0, -1, {"X.X.X.X.X.", ".X.X.X.X.X", "..X.X.X.X.", ".X.X.X.X.X"}},
        {"network: interval 3", 0, true, 0, -1, {"X...X...X.", ".X...X...X", "..X...X...", "...X...X.."}},
        {"refresh at 3, force 2 at 6", 12, false, 3, 2, {"X.X.X...X.", ".XX..X...X", "..X..XX...", "..XX...X.."}},
    };
    for (const SScheduleCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Smgr = nullptr;
        Smgr = adopt(new GameSceneManager(Driver.get(), nullptr, nullptr, nullptr));
        Smgr->setRenderValues(&Values);
        auto* camera = new CCameraSceneNode(-1, vector3df(0.f, 0.f, 0.f), vector3df(0.f, 0.f, 1.f));
        Smgr->Root->addChild(camera);
        camera->drop();
        Smgr->setActiveCamera(camera);
        // The hook captures this by reference and the loop below counts with it, so the manager is
        // always told the viewport that is being drawn.
        s32 viewport = 0;
        Smgr->hooks().activeCameraIndex = [&viewport] { return viewport; };
        Smgr->animate(0.f);
        // Both flags are lowered so that the countdown, the refresh request and the force flag are
        // the only causes of a rebuild.
        Smgr->RefreshRequested = Smgr->TreeChanged = false;
        Values.deviceModel = c.Model;
        Values.networkFlag = c.Network;

        std::string rebuilt[4] = {"", "", "", ""};
        for (s32 f = 1; f <= 10; ++f) {
            Values.frameCounter = static_cast<u32>(f);
            if (f == c.RefreshAtFrame) Smgr->requestRefresh();
            for (viewport = 0; viewport < 4; ++viewport) {
                const s32 before = Smgr->getLastRebuildFrame(viewport);
                Smgr->drawAll(nullptr, false, false, f == 6 && viewport == c.ForceViewport);
                const bool now = Smgr->getLastRebuildFrame(viewport) != before;
                rebuilt[viewport] += now ? 'X' : '.';
                // A viewport not rebuilt yet would advance its countdown again on a second render,
                // which would shift the rest of its row.
                if (!now) continue;
                // Once rebuilt, a second render in the same frame neither advances nor rebuilds.
                const s32 countdown = Smgr->getRefreshCountdown(viewport);
                Smgr->drawAll(nullptr, false, false, false);
                EXPECT_EQ(Smgr->getRefreshCountdown(viewport), countdown);
                EXPECT_EQ(Smgr->getLastRebuildFrame(viewport), f);
            }
        }
        // Models 0, 1, 5 and 6 get the short interval, but the network flag puts them back on 3.
        EXPECT_EQ(Smgr->getRefreshInterval(), (c.Model < 2 || c.Model == 5 || c.Model == 6) && !c.Network ? 1 : 3);
        for (int v = 0; v < 4; ++v) EXPECT_EQ(rebuilt[v], c.Expected[v]) << "viewport " << v;
    }
}

// The countdown rests within a frame only after the viewport has been rebuilt in it. Here two
// renders in frame 6 use up two steps, so the next rebuild comes a frame sooner than with one
// render per frame.
TEST_F(GameFrameRenderTest, ARenderWithoutRebuildAdvancesTheCountdownAgain) {
    Smgr->RefreshRequested = Smgr->TreeChanged = false;
    Values.deviceModel = 12;
    Values.frameCounter = 5;
    frame(); // viewport 0: 1 -> 0, rebuilt
    Values.frameCounter = 6;
    frame(); // 0 -> 3
    frame(); // not rebuilt in frame 6 yet: 3 -> 2
    EXPECT_EQ(Smgr->getRefreshCountdown(0), 2);
    EXPECT_EQ(Smgr->getLastRebuildFrame(0), 5);
}

// On the schedule alone, four frames would register the node twice at most, in frames 1 and 3 with
// interval 1.
TEST_F(GameFrameRenderTest, TheOverrideRebuildsEveryFrame) {
    Values.driverType = 0;
    Values.stateId = 11;
    TypedNode* n = addNode("n", 4);
    for (u32 f = 1; f <= 4; ++f) {
        Values.frameCounter = f;
        frame();
    }
    EXPECT_EQ(n->Registered, 4);
}

TEST_F(GameFrameRenderTest, CameraIndexPicksTheViewportAndOutOfRangeIndicesUseViewportZero) {
    s32 index = 0;
    Smgr->hooks().activeCameraIndex = [&index] { return index; };
    addNode("n", 4);
    const struct { s32 Index, Viewport; } cases[] = {{2, 2}, {3, 3}, {4, 0}, {7, 0}, {-1, 0}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Index);
        index = c.Index;
        EXPECT_EQ(Smgr->getCurrentViewport(), c.Viewport);
        // The lists are emptied first, so one that holds a node afterwards was filled by this
        // frame's forced rebuild.
        for (s32 v = 0; v < 4; ++v) Smgr->getLists(v).Solid.clear();
        ++Values.frameCounter;
        frame(false, true);
        for (s32 v = 0; v < 4; ++v) EXPECT_EQ(Smgr->getLists(v).Solid.size(), v == c.Viewport ? 1u : 0u) << v;
        EXPECT_EQ(Smgr->getLastViewport(), c.Viewport);
    }
}

// The extra pass needs three things at once: an index hook, a viewport other than the last one
// drawn, and lists that are reused rather than rebuilt.
TEST_F(GameFrameRenderTest, ExtraRenderPassRunsWhenAnotherViewportReusesItsLists) {
    s32 index = 0;
    int extra = 0;
    Smgr->hooks().activeCameraIndex = [&index] { return index; };
    Smgr->hooks().extraRenderPass = [&extra] { ++extra; };
    Smgr->RefreshRequested = Smgr->TreeChanged = false;
    Values.frameCounter = 2;
    frame(); // viewport 0: countdown 1 -> 0, rebuilt
    index = 1;
    frame(); // viewport 1: countdown 2 -> 1, reused, and the last viewport was 0
    EXPECT_EQ(extra, 1);
    frame(); // same viewport again
    EXPECT_EQ(extra, 1);
    // The viewport falls back to 0, which differs from the last one, 1, and was already rebuilt in
    // frame 2, so the absent index hook alone holds the extra pass back.
    Smgr->hooks().activeCameraIndex = nullptr; // no scene: no extra pass
    frame();
    EXPECT_EQ(extra, 1);
}

// ---- garage car ----

class GarageCarTest : public GameFrameRenderTest {
protected:
    void SetUp() override {
        GameFrameRenderTest::SetUp();
        Values.stateId = GameSceneManager::kGarageStateId;
        Car = addNode("car", 4, solidMaterial(), nullptr);
        Car->setVisible(false);
        GameRenderHooks& h = Smgr->hooks();
        h.garageMovieShown = [this] { return MovieShown; };
        h.garagePage = [this](int32_t page) { return Pages[page]; };
        h.garageCar = [this](int32_t page) { return GarageCar{Cars[page], 100 + page}; };
        // For the parameters used here, each pair of car id and parameter gives a different
        // number, such as 1020 for id 100 with 20 and 1030 for id 101 with 20, so a mix-up shows
        // in the position.
        h.carParam = [](int32_t carId, int32_t param) { return carId * 10 + param; };
        Camera->setPosition(vector3df(10.f, 20.f, 30.f));
        Smgr->animate(0.f);
    }
    bool MovieShown = true;
    GarageMenuPage Pages[2];
    ISceneNode* Cars[2] = {nullptr, nullptr};
    TypedNode* Car = nullptr;
};

// Page 0 is taken when it is shown, visible and at full opacity; otherwise page 1 is tried. A
// chosen page with its car switched off ends the search, with no draw and no clear. With the car
// switched on the depth is cleared even if the page has no car to give.
TEST_F(GarageCarTest, TheShownPageChoosesTheCarAndItsPlacement) {
    const struct {
        const char* Name;
        GarageMenuPage Page0, Page1;
        bool CarOnPage0, CarOnPage1;
        s32 Source;      // page whose car is drawn, -1 none
        bool DepthClear; // the garage step cleared the depth
    } cases[] = {
        {"menu_9 with RenderCar", {true, true, 1.f, true}, {true, true, 1.f, true}, true, true, 0, true},
        {"menu_9 without RenderCar: no fallback",
         {true, true, 1.f, false},
         {true, true, 1.f, true},
         true,
         true,
         -1,
         false},
        {"menu_9 fading: menu_15", {true, true, 0.5f, true}, {true, true, 1.f, true}, true, true, 1, true},
        {"menu_9 hidden: menu_15", {true, false, 1.f, true}, {true, true, 1.f, true}, true, true, 1, true},
        {"no page shown", {true, false, 1.f, true}, {false, true, 1.f, true}, true, true, -1, false},
        {"no car", {true, true, 1.f, true}, {}, false, false, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Pages[0] = c.Page0;
        Pages[1] = c.Page1;
        Cars[0] = c.CarOnPage0 ? Car : nullptr;
        Cars[1] = c.CarOnPage1 ? Car : nullptr;
        Car->setPosition(vector3df(0.f, 0.f, 0.f));
        Driver->Log.clear();
        ++Values.frameCounter;
        // Keeping the depth leaves out the frame's own clear, so a clear:2 in the log is the
        // garage step's.
        frame(true);
        const bool drawn = logged("car:4");
        EXPECT_EQ(drawn, c.Source >= 0);
        EXPECT_EQ(logged("clear:2"), c.DepthClear);
        EXPECT_FALSE(Car->isVisible()) << "hidden again";
        EXPECT_TRUE(Smgr->getLists(0).Solid.empty()) << "drawn and emptied";
        if (c.Source < 0) continue;
        // The garage step emptied the solid list, so viewport 0 has to be rebuilt before that list
        // can serve an ordinary frame.
        EXPECT_TRUE(Smgr->getRebuildRequest(0));
        // o = (p20 + base x, p21 + base y, 700 - p19), placed as P + T(o).
        const f32 base[2][2] = {{470.f, 150.f}, {-450.f, 100.f}};
        const s32 id = 100 + c.Source;
        vector3df o(f32(id * 10 + 20) + base[c.Source][0], f32(id * 10 + 21) + base[c.Source][1],
                    f32(700 - (id * 10 + 19)));
        const vector3df p = Camera->getAbsolutePosition();
        // P counts twice, once as itself and once inside T(o). For page 0, o is (1020 + 470, 1021
        // + 150, 700 - 1019) = (1490, 1171, -319), and with P = (10, 20, 30) the car lands at
        // (1510, 1211, -259).
        const vector3df expected = p + vector3df(o.X + p.X, o.Y + p.Y, o.Z + p.Z);
        EXPECT_TRUE(Car->getPosition().equals(expected, 0.01f)) << Car->getPosition().X << " " << Car->getPosition().Z;
        const core::quaternion q = Car->getRotation();
        EXPECT_FLOAT_EQ(q.Y, c.Source == 0 ? -0.8290813f : -0.9578937f);
    }
}

// The car node is hidden and its page is ready in all four rounds, so a logged car can come only
// from the garage step, and the state and the movie are what decide it.
TEST_F(GarageCarTest, OnlyTheGarageStateWithItsMovieShownDrawsACar) {
    Pages[0] = {true, true, 1.f, true};
    Cars[0] = Car;
    for (bool shown : {false, true}) {
        for (s32 state : {10, 11}) {
            MovieShown = shown;
            Values.stateId = state;
            Driver->Log.clear();
            ++Values.frameCounter;
            frame(true);
            EXPECT_EQ(logged("car:4"), shown && state == 11) << shown << " " << state;
        }
    }
}

} // namespace
}  // namespace game_frame_render_test
} // namespace gamerender
