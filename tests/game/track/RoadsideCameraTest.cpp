// The roadside camera's point: drawn from the camera points projected on the centre route ahead of
// the car, never within 50 units of it, found on the sample track from every place on the route,
// and the chase camera in its place when the track offers no such point.
#include "game/track/CollisionWorldSupport.h"
#include "game/track/SceneCameraSupport.h"
#include "game/track/TrackTestSupport.h"

#include "track/CollisionWorld.h"
#include "track/NavLineManager.h"
#include "track/RoadsideCamera.h"

#include <set>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace roadside_camera_test {

namespace {

using zorvik::core::vector3df;

// A centre route of n points whose nearest segment to anything ends at point `end`, with the
// given camera points projected on centre points.
class FakeLine : public RoadsideCameraLine {
public:
    int32_t GetCentrePointCount() const override { return n; }
    // The answer ignores the position, so in these cases the car's place matters only for the
    // distance test, and the start of the search is set by the field alone.
    int32_t GetNearestSegmentEnd(const vector3df&) const override { return end; }
    // The output list is replaced, not appended to, and a route index outside the table gives an
    // empty list, so a line without projections can still be asked.
    void GetCameraProjections(int32_t k, std::vector<int32_t>& out) const override {
        out = k >= 0 && k < static_cast<int32_t>(projections.size()) ? projections[static_cast<size_t>(k)]
                                                                     : std::vector<int32_t>();
    }
    bool GetCameraPoint(int32_t index, vector3df& out) const override {
        // A bad index returns false and leaves the output untouched.
        if (index < 0 || index >= static_cast<int32_t>(points.size())) return false;
        out = points[static_cast<size_t>(index)];
        return true;
    }
    int32_t n = 4;
    // With 1 here the search is expected to begin at list 2; -1 stands for a car off the route.
    int32_t end = 1;
    std::vector<std::vector<int32_t>> projections;
    std::vector<vector3df> points;
};

} // namespace

TEST(RoadsideCamera, ChoiceCases) {
    const vector3df car(0, 0, 0);
    // Distances from the car at the origin: near1 is about 42.4 away (squared 1800), near2 exactly
    // 50, far1 3000 and far2 400.
    const vector3df near1(30, 0, 30), near2(0, 0, 50), far1(3000, 0, 0), far2(0, 400, 0);
    // Each inner list belongs to one route point and holds indices into the case's points. For
    // {{1}, {}, {0}, {}} the segment end is 1, so list 2 is looked at first and gives point 0;
    // list 0 would be reached only after list 3 and the wrap.
    struct Case {
        const char* what;
        std::vector<std::vector<int32_t>> projections;
        std::vector<vector3df> points;
        bool found;
        // It is a set because the draw may settle on either of several far points in one list; it
        // stays empty where nothing is to be found.
        std::set<int32_t> allowed;  // camera point indices the result may be
    } cases[] = {
        {"no projections anywhere: nothing (the loop would never end)", {{}, {}, {}, {}}, {far1}, false, {}},
        {"every point within 50 units: nothing", {{0}, {}, {1}, {}}, {near1, near2}, false, {}},
        {"exactly 50 units away is too near", {{}, {}, {0}, {}}, {near2}, false, {}},
        {"the one far point among near ones", {{}, {}, {0, 1, 2}, {}}, {near1, far1, near2}, true, {1}},
        {"the list after the car's segment comes first", {{1}, {}, {0}, {}}, {far1, far2}, true, {0}},
        {"a list of near points passes on to the next one", {{}, {}, {0}, {1}}, {near1, far2}, true, {1}},
        {"the search wraps around the route", {{1}, {}, {}, {}}, {near1, far1}, true, {1}},
        {"far points of one list", {{}, {}, {0, 1}, {}}, {far1, far2}, true, {0, 1}},
    };
    for (const Case& c : cases) {
        FakeLine line;
        line.projections = c.projections;
        line.points = c.points;
        // Several seeds per case, so that an expectation does not hold merely through one lucky
        // draw.
        for (uint32_t seed : {0u, 1u, 77u, 0xDEADBEEFu}) {
            SeedCameraRandom(seed);
            // No case has a point here, so a true result that never wrote its output would fail
            // the check below.
            vector3df out(-1, -1, -1);
            const bool found = ChooseRoadsideCameraPoint(line, car, out);
            ASSERT_EQ(found, c.found) << c.what << ", seed " << seed;
            if (!found) continue;
            bool allowed = false;
            for (int32_t i : c.allowed) allowed = allowed || out == c.points[static_cast<size_t>(i)];
            EXPECT_TRUE(allowed) << c.what << ", seed " << seed;
        }
    }
    // An empty route or a car off it finds nothing.
    FakeLine empty;
    // The segment end still reads 1, so the zero count alone has to stop the search.
    empty.n = 0;
    vector3df out;
    EXPECT_FALSE(ChooseRoadsideCameraPoint(empty, car, out));
    FakeLine off;
    // Every list offers a far point, which leaves the negative segment end as the only reason to
    // find nothing.
    off.end = -1;
    off.projections = {{0}, {0}, {0}, {0}};
    off.points = {far1};
    EXPECT_FALSE(ChooseRoadsideCameraPoint(off, car, out));
}

TEST(RoadsideCamera, DrawsTwoGeneratorStepsAtOnce) {
    SeedCameraRandom(5);
    const uint32_t a = DrawCameraRandomInt();
    uint32_t seed = 5;
    // Unsigned arithmetic wraps modulo 2^32, as the generator's state does. From 5 the first step
    // gives 5 * 1664525 + 1013904223 = 1022226848.
    seed = seed * 1664525u + 1013904223u;
    seed = seed * 1664525u + 1013904223u;
    // Only the upper 16 bits are handed out, so a draw lies in 0 to 65535, while the full state is
    // kept for the next one.
    EXPECT_EQ(a, seed >> 16);
    EXPECT_EQ(GetCameraRandomSeed(), seed);
    // The fraction takes a single step, and dividing by 65535 lets it reach both 0 and 1. It comes
    // after the state check because it moves the state on.
    EXPECT_NEAR(DrawCameraRandomFraction(), static_cast<float>((seed * 1664525u + 1013904223u) >> 16) / 65535.f, 1e-7f);
}

namespace {

class SampleRoadside : public tracktest::SampleTrackFixture {
protected:
    static void SetUpTestSuite() { generateOnce("Alps"); }
};

} // namespace

TEST_F(SampleRoadside, EveryPlaceOnTheRouteFindsACameraPointAwayFromTheCar) {
    zorvik::collada::CRootSceneNode* track = load(*s_track->file("Alps.bdae"), "Alps.bdae");
    ASSERT_NE(track, nullptr);
    NavLineManager lines;
    ASSERT_TRUE(lines.Load(track));
    lines.BuildLines(nullptr);
    const NavLine* centre = lines.GetLine(NavLineManager::kCentreRoute);
    const NavLine* camera = lines.GetLine(NavLineManager::kCameraLine);
    ASSERT_TRUE(centre && camera);
    // The count of distinct places at the end of the test can exceed three only if the line has at
    // least four points.
    ASSERT_GT(camera->pointCount, 3);
    const NavLineCameraLine line(lines);

    std::vector<vector3df> cars;
    for (int32_t i = 0; i < centre->pointCount; ++i) cars.push_back(centre->points[static_cast<size_t>(i)]);
    // The car right on a camera point, or just beside it.
    for (const vector3df& p : camera->points) {
        cars.push_back(p);
        // The offset is about 28.3 units long, so the camera point beside the car has to be
        // refused.
        cars.push_back(p + vector3df(20, 0, -20));
    }
    std::set<std::string> distinct;
    for (size_t c = 0; c < cars.size(); ++c) {
        const uint32_t seed = 1000u + static_cast<uint32_t>(c);
        SeedCameraRandom(seed);
        vector3df point;
        ASSERT_TRUE(ChooseRoadsideCameraPoint(line, cars[c], point)) << "car " << c << " seed " << seed;
        // 2500 is 50 squared; the comparison is strict because a point at exactly 50 units is
        // refused.
        EXPECT_GT(point.getDistanceFromSQ(cars[c]), 2500.f) << "car " << c << " seed " << seed;
        bool onLine = false;
        for (const vector3df& p : camera->points) onLine = onLine || p == point;
        EXPECT_TRUE(onLine) << "car " << c;
        // The same seed gives the same point.
        SeedCameraRandom(seed);
        // Seeding again is needed because the first choice has already moved the generator on.
        vector3df again;
        ASSERT_TRUE(ChooseRoadsideCameraPoint(line, cars[c], again));
        EXPECT_EQ(again, point);
        distinct.insert(std::to_string(point.X) + " " + std::to_string(point.Z));
    }
    EXPECT_GT(distinct.size(), 3u) << "the cameras move around the track";
}

namespace {

class RoadsideFallback : public scenecamtest::CameraGameFixture {
protected:
    // GoogleTest runs this even after a fatal assertion, so the shared line manager is dealt with
    // before the base fixture goes down.
    void TearDown() override {
        NavLineManager::ManageInstance(true);
        scenecamtest::CameraGameFixture::TearDown();
    }
};

} // namespace

TEST_F(RoadsideFallback, ATrackWithoutCameraPointsGetsTheChaseCameraAndOneLogLine) {
    qxtest::RecordingLogger logger;
    logger.install();
    NavLineManager* lines = NavLineManager::ManageInstance();
    zorvik::scene::ISceneNode* root = worldscene::group("root");
    // The route is a square of side 4000 with no camera line beside it, so the centre line exists
    // but has nothing to offer.
    worldscene::addLine(root, "CENTER_ROUTE", {{0, 0, 0}, {4000, 0, 0}, {4000, 0, 4000}, {0, 0, 4000}});
    ASSERT_TRUE(lines->Load(root));
    lines->BuildLines(nullptr);
    root->drop();
    // The stub puts the car 10 units off the first side of the square, so a missing car position
    // cannot be what causes the fallback.
    GetCameraCarLinks().carPosition = [](int32_t, bool, vector3df& out) {
        out = vector3df(100, 0, 10);
        return true;
    };
    Scene* scene = makeScene();
    SceneCamera* camera = scene->GetCamera(0);
    for (int mode : {6, 8}) {
        camera->Setup(mode, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
        EXPECT_EQ(camera->m_nMode, 3) << mode;
        ASSERT_NE(camera->GetCameraNode(), nullptr);
        // The field of view shows that the chase setup really ran and not just that the mode
        // number changed.
        EXPECT_NEAR(camera->GetCameraNode()->getFOV(), SceneCamera::kChaseFov, 1e-6f);
    }
    // Logged once in the run, however often it happens.
    EXPECT_LE(logger.count("no roadside camera point"), 1);
    logger.uninstall();
    // A given point needs no camera line.
    const vector3df given(5, 6, 7);
    // Same track and same mode as in the loop above; only the position passed in differs, and it
    // keeps mode 6 from falling back to 3.
    camera->Setup(6, 1, nullptr, nullptr, nullptr, nullptr, &given, false);
    EXPECT_EQ(camera->m_nMode, 6);
    EXPECT_EQ(camera->GetCameraNode()->getPosition(), given);
}

} // namespace roadside_camera_test
