// The scene collision manager: segment picking of triangles, the ellipsoid sweep with sliding
// and gravity, screen <-> world conversions through a camera, and node picking by boxes.
#include "TriangleSelectorTestSupport.h"

#include "scene/CCameraSceneNode.h"
#include "scene/CSceneCollisionManager.h"
#include "scene/CSceneManager.h"
#include "scene/CTriangleSelector.h"
#include "video/CNullDriver.h"

#include <cmath>

namespace collisiontest {
// Everything below stays inside this file when unity builds join test files.
namespace collision_manager_test {
namespace {

boost::intrusive_ptr<CTriangleSelector> selectorOf(const std::vector<core::triangle3df>& triangles) {
    return adopt(new CTriangleSelector(makeTriangleMesh(triangles), nullptr, false));
}

// Two triangles making a square in y = height, normal up, half size h.
std::vector<core::triangle3df> ground(f32 height = 0.f, f32 h = 50.f) {
    return {core::triangle3df({-h, height, -h}, {h, height, -h}, {-h, height, h}),
            core::triangle3df({h, height, h}, {-h, height, h}, {h, height, -h})};
}

class CollisionManagerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Driver = adopt(new CNullDriver(nullptr, core::dimension2di(480, 320)));
        Smgr = adopt(new CSceneManager(Driver.get(), nullptr));
        Collision = Smgr->getSceneCollisionManager();
    }

    CCameraSceneNode* addCamera(const core::vector3df& position, const core::vector3df& target) {
        CCameraSceneNode* camera = new CCameraSceneNode(-1, position, target);
        Smgr->Root->addChild(camera);
        camera->drop();
        camera->setAspectRatio(480.f / 320.f);
        camera->updateAbsolutePosition();
        camera->recalculateViewMatrix();
        Smgr->setActiveCamera(camera);
        return camera;
    }

    PlacedNode* addBoxNode(const core::vector3df& position, s32 id = -1, ISceneNode* parent = nullptr) {
        PlacedNode* node = new PlacedNode(id, position);
        (parent ? parent : Smgr->Root)->addChild(node);
        node->drop();
        node->updateAbsolutePosition(true);
        return node;
    }

    boost::intrusive_ptr<CNullDriver> Driver;
    boost::intrusive_ptr<CSceneManager> Smgr;
    CSceneCollisionManager* Collision = nullptr;
};

TEST_F(CollisionManagerFixture, SceneManagerHandsOutItsCollisionManager) {
    ASSERT_NE(Collision, nullptr);
    EXPECT_EQ(Collision->getReferenceCount(), 1);
}

TEST_F(CollisionManagerFixture, CollisionPointIsTheNearestStrictCrossing) {
    const auto far = ground(-5.f);
    const auto near = ground(0.f);
    auto selector = selectorOf({far[0], far[1], near[0], near[1]});
    core::vector3df point;
    core::triangle3df triangle;
    ASSERT_TRUE(Collision->getCollisionPoint(core::line3df(1, 10, 2, 1, -10, 2), selector.get(), point, triangle));
    EXPECT_TRUE(near3(point, {1.f, 0.f, 2.f}));
    EXPECT_TRUE(triangle == near[0] || triangle == near[1]);

    // misses, a segment ending on the floor, and a null selector leave the outputs alone
    const core::vector3df untouched(7, 7, 7);
    point = untouched;
    EXPECT_FALSE(Collision->getCollisionPoint(core::line3df(1, 10, 2, 1, 0, 2), selector.get(), point, triangle));
    EXPECT_FALSE(Collision->getCollisionPoint(core::line3df(1, 10, 2, 1, 1, 2), selector.get(), point, triangle));
    EXPECT_FALSE(Collision->getCollisionPoint(core::line3df(99, 10, 2, 99, -10, 2), selector.get(), point, triangle));
    EXPECT_FALSE(Collision->getCollisionPoint(core::line3df(1, 10, 2, 1, -10, 2), nullptr, point, triangle));
    EXPECT_EQ(point, untouched);
}

struct SSweep {
    core::vector3df Position;
    core::vector3df Velocity;
    core::vector3df Gravity;
    core::vector3df Radius{1.f, 1.f, 1.f};
};

struct SSweepResult {
    core::vector3df Position;
    core::triangle3df Triangle;
    bool Falling;
    bool TriangleSet;
};

SSweepResult sweep(CSceneCollisionManager& collision, ITriangleSelector* selector, const SSweep& s) {
    const core::triangle3df marker({-7, -7, -7}, {-7, -7, -7}, {-7, -7, -7});
    SSweepResult r{{}, marker, true, false};
    r.Position = collision.getCollisionResultPosition(selector, s.Position, s.Radius, s.Velocity, r.Triangle,
                                                      r.Falling, 0.0005f, s.Gravity);
    r.TriangleSet = r.Triangle != marker;
    return r;
}

TEST_F(CollisionManagerFixture, EllipsoidMovesFreelyAndFallsWithoutTriangles) {
    auto selector = selectorOf(ground(-100.f));
    SSweepResult r = sweep(*Collision, selector.get(), {{0, 5, 0}, {1, 0, 2}, {0, 0, 0}});
    EXPECT_TRUE(near3(r.Position, {1, 5, 2}));
    EXPECT_FALSE(r.Falling);
    EXPECT_FALSE(r.TriangleSet);
    r = sweep(*Collision, selector.get(), {{0, 5, 0}, {1, 0, 2}, {0, -1, 0}});
    EXPECT_TRUE(near3(r.Position, {1, 4, 2}));
    EXPECT_TRUE(r.Falling);
    // a null selector or a flat ellipsoid leaves the position and the outputs alone
    bool falling = true;
    core::triangle3df t;
    EXPECT_EQ(Collision->getCollisionResultPosition(nullptr, {1, 2, 3}, {1, 1, 1}, {5, 5, 5}, t, falling),
              core::vector3df(1, 2, 3));
    EXPECT_EQ(Collision->getCollisionResultPosition(selector.get(), {1, 2, 3}, {1, 0, 1}, {5, 5, 5}, t, falling),
              core::vector3df(1, 2, 3));
    EXPECT_TRUE(falling);
}

TEST_F(CollisionManagerFixture, SphereLandsOnTheGroundJustAboveIt) {
    auto selector = selectorOf(ground());
    const SSweepResult r = sweep(*Collision, selector.get(), {{0, 1.5f, 0}, {0, -2, 0}, {0, 0, 0}});
    EXPECT_TRUE(near3(r.Position, {0.f, 1.0005f, 0.f}, 1e-5f));
    EXPECT_FALSE(r.Falling);
    ASSERT_TRUE(r.TriangleSet);
    EXPECT_TRUE(r.Triangle == ground()[0] || r.Triangle == ground()[1]);

    // resting on the ground under gravity: not falling, stays up
    const SSweepResult resting = sweep(*Collision, selector.get(), {r.Position, {0.5f, 0, 0}, {0, -0.1f, 0}});
    EXPECT_FALSE(resting.Falling);
    EXPECT_NEAR(resting.Position.Y, 1.f, 1e-3f);
    EXPECT_NEAR(resting.Position.X, 0.5f, 1e-3f);
}

// A tall ellipsoid resting on the two-triangle floor under a small gravity push, above points on
// the tiles' shared diagonal, a shared corner, an outer edge, an outer corner and inside one tile.
TEST_F(CollisionManagerFixture, EllipsoidRestingOnTheFloorStaysOnItAcrossTheSeam) {
    constexpr f32 h = 1000.f;
    const auto floor = ground(0.f, h);
    auto selector = selectorOf(floor);
    const core::vector3df radius(30.f, 60.f, 30.f);
    struct SPlace {
        const char* Name;
        f32 X, Z;
    };
    const SPlace places[] = {
        {"diagonal centre", 0.f, 0.f},     {"diagonal", 100.f, -100.f},      {"diagonal", -250.f, 250.f},
        {"diagonal", 37.f, -37.f},         {"shared corner", h, -h},         {"shared corner", -h, h},
        {"outer edge x-", -h, 0.f},        {"outer edge z-", 0.f, -h},       {"outer edge x+", h, 0.f},
        {"outer edge z+", 0.f, h},         {"outer corner", -h, -h},         {"outer corner", h, h},
        {"off the seam", 100.f, 100.f},    {"off the seam", -300.f, -200.f},
    };
    const f32 heights[] = {60.f, 60.00005f, 60.0001f, 60.0005f, 60.01f};
    const f32 pushes[] = {-0.1f, -2.f};
    for (const SPlace& place : places) {
        for (f32 y : heights) {
            for (f32 push : pushes) {
                SCOPED_TRACE(::testing::Message() << place.Name << " (" << place.X << ", " << y << ", " << place.Z
                                                  << ") gravity " << push);
                const SSweep s{{place.X, y, place.Z}, {0, 0, 0}, {0, push, 0}, radius};
                const SSweepResult r = sweep(*Collision, selector.get(), s);
                EXPECT_FALSE(r.Falling);
                EXPECT_GE(r.Position.Y, 60.f - 1e-3f);
                EXPECT_LE(r.Position.Y, y + 1e-3f);
                EXPECT_NEAR(r.Position.X, place.X, 1e-3f);
                EXPECT_NEAR(r.Position.Z, place.Z, 1e-3f);
                ASSERT_TRUE(r.TriangleSet);
                // scaled into ellipsoid space and back: equal up to rounding
                const auto sameTriangle = [&](const core::triangle3df& t) {
                    return near3(r.Triangle.pointA, t.pointA, 1e-2f) && near3(r.Triangle.pointB, t.pointB, 1e-2f) &&
                           near3(r.Triangle.pointC, t.pointC, 1e-2f);
                };
                EXPECT_TRUE(sameTriangle(floor[0]) || sameTriangle(floor[1]));
            }
        }
    }
}

TEST_F(CollisionManagerFixture, EllipsoidWalkingAlongTheSeamNeverSinks) {
    auto selector = selectorOf(ground(0.f, 1000.f));
    const core::vector3df radius(30.f, 60.f, 30.f);
    // along the diagonal, then across it, frame after frame from exactly touching
    const core::vector3df steps[] = {{2.f, 0.f, -2.f}, {0.f, 0.f, 0.f}, {1.5f, 0.f, 1.5f}};
    for (const core::vector3df& step : steps) {
        SCOPED_TRACE(::testing::Message() << "step " << step.X << ", " << step.Z);
        core::vector3df position(-40.f, 60.f, 40.f);
        for (int frame = 0; frame < 60; ++frame) {
            const SSweepResult r = sweep(*Collision, selector.get(), {position, step, {0, -1.f, 0}, radius});
            ASSERT_FALSE(r.Falling) << "frame " << frame;
            position = r.Position;
        }
        EXPECT_NEAR(position.Y, 60.f, 1e-2f);
        EXPECT_NEAR(position.X, -40.f + 60.f * step.X, 1e-1f);
        EXPECT_NEAR(position.Z, 40.f + 60.f * step.Z, 1e-1f);
    }
}

TEST_F(CollisionManagerFixture, EllipsoidOverhangingTheOuterEdgeSettlesOnItOrFallsPast) {
    auto selector = selectorOf(ground(0.f, 1000.f));
    const core::vector3df radius(30.f, 60.f, 30.f);
    // half a radius beyond the edge x = -1000 it comes down onto the edge and slides off it
    // outwards, never cutting into it: in ellipsoid space the edge stays at least one unit away
    core::vector3df position(-1015.f, 60.f, 0.f);
    for (int frame = 0; frame < 40; ++frame) {
        const SSweepResult r = sweep(*Collision, selector.get(), {position, {0, 0, 0}, {0, -1.f, 0}, radius});
        position = r.Position;
        const f32 dx = (position.X + 1000.f) / radius.X;
        const f32 dy = position.Y / radius.Y;
        ASSERT_GE(dx * dx + dy * dy, 1.f - 1e-3f) << "frame " << frame;
    }
    EXPECT_LT(position.X, -1015.f);
    EXPECT_LT(position.Y, 60.f * std::sqrt(0.75f));
    SSweepResult r{};
    // clear of the edge it falls freely
    r = sweep(*Collision, selector.get(), {{-1031.f, 60.f, 0.f}, {0, 0, 0}, {0, -1.f, 0}, radius});
    EXPECT_TRUE(r.Falling);
    EXPECT_NEAR(r.Position.Y, 59.f, 1e-3f);
}

TEST_F(CollisionManagerFixture, EllipsoidRadiiScaleTheContact) {
    auto selector = selectorOf(ground());
    const SSweep s{{0, 5, 0}, {0, -10, 0}, {0, 0, 0}, {2, 3, 2}};
    const SSweepResult r = sweep(*Collision, selector.get(), s);
    EXPECT_NEAR(r.Position.Y, 3.f, 3e-3f);
    ASSERT_TRUE(r.TriangleSet);
    // the out triangle is back in world space
    EXPECT_TRUE(r.Triangle == ground()[0] || r.Triangle == ground()[1]);
}

TEST_F(CollisionManagerFixture, SphereSlidesAlongAWallAtFortyFiveDegrees) {
    // wall x = 0 facing -x
    const std::vector<core::triangle3df> wall = {core::triangle3df({0, -50, -50}, {0, 50, -50}, {0, -50, 50}),
                                                 core::triangle3df({0, 50, 50}, {0, -50, 50}, {0, 50, -50})};
    auto selector = selectorOf(wall);
    const SSweepResult r = sweep(*Collision, selector.get(), {{-2, 0, 0}, {3, 0, 3}, {0, 0, 0}});
    EXPECT_NEAR(r.Position.X, -1.f, 2e-3f);
    // the motion along the wall is kept beyond the part spent reaching it
    EXPECT_NEAR(r.Position.Z, 3.f, 2e-3f);
    EXPECT_TRUE(r.TriangleSet);

    // moving away from the wall's back it is not hit at all
    const SSweepResult behind = sweep(*Collision, selector.get(), {{2, 0, 0}, {-3, 0, 0}, {0, 0, 0}});
    EXPECT_TRUE(near3(behind.Position, {-1, 0, 0}));
    EXPECT_FALSE(behind.TriangleSet);
}

TEST_F(CollisionManagerFixture, SphereSlidesDownASlopeUnderGravity) {
    // plane y = -x tilted 45 degrees, normal (1, 1, 0) / sqrt 2
    const f32 h = 50.f;
    const std::vector<core::triangle3df> slope = {core::triangle3df({-h, h, -h}, {h, -h, -h}, {-h, h, h}),
                                                  core::triangle3df({h, -h, h}, {-h, h, h}, {h, -h, -h})};
    auto selector = selectorOf(slope);
    const f32 d = std::sqrt(2.f) + 0.0005f;
    const core::vector3df start(d / std::sqrt(2.f), d / std::sqrt(2.f), 0.f);
    const SSweepResult r = sweep(*Collision, selector.get(), {start, {0, 0, 0}, {0, -1, 0}});
    EXPECT_FALSE(r.Falling);
    // gravity projected on the slope carries it down and toward +x, keeping its distance
    EXPECT_LT(r.Position.Y, start.Y - 0.3f);
    EXPECT_GT(r.Position.X, start.X + 0.1f);
    EXPECT_NEAR((r.Position.X + r.Position.Y) / std::sqrt(2.f), 1.f, 2e-3f);
}

TEST_F(CollisionManagerFixture, SphereClimbsALowStepOverItsEdge) {
    // floor at y = 0 and a step up to y = 0.3 from x = 1 on, facing up; the riser faces -x
    std::vector<core::triangle3df> tris = ground(0.f);
    const f32 h = 50.f;
    tris.emplace_back(core::vector3df(1, 0.3f, -h), core::vector3df(h, 0.3f, -h), core::vector3df(1, 0.3f, h));
    tris.emplace_back(core::vector3df(h, 0.3f, h), core::vector3df(1, 0.3f, h), core::vector3df(h, 0.3f, -h));
    auto selector = selectorOf(tris);
    core::vector3df position(0, 1.0005f, 0);
    for (int frame = 0; frame < 20; ++frame)
        position = sweep(*Collision, selector.get(), {position, {0.25f, 0, 0}, {0, -0.05f, 0}}).Position;
    EXPECT_GT(position.X, 4.f);
    EXPECT_NEAR(position.Y, 1.3f, 1e-2f);
}

TEST_F(CollisionManagerFixture, EdgeOnTriangleIsTestedButFacingAwayIsNot) {
    // a triangle seen edge-on (normal along z) standing in the path along x
    auto edgeOn = selectorOf({core::triangle3df({2, -1, 0}, {2, 1, 0}, {3, -1, 0})});
    const SSweepResult r = sweep(*Collision, edgeOn.get(), {{0, 0, 0}, {5, 0, 0}, {0, 0, 0}});
    EXPECT_TRUE(r.TriangleSet);
    EXPECT_NEAR(r.Position.X, 1.f, 2e-3f);
}

TEST_F(CollisionManagerFixture, EqualDistanceHitsKeepTheFirstTriangle) {
    // two coincident floor tiles under the sphere, returned in stored order
    const core::triangle3df first({-5, 0, -5}, {5, 0, -5}, {-5, 0, 5});
    const core::triangle3df second({-6, 0, -6}, {6, 0, -6}, {-6, 0, 6});
    auto selector = selectorOf({first, second});
    const SSweepResult r = sweep(*Collision, selector.get(), {{-1, 3, -1}, {0, -4, 0}, {0, 0, 0}});
    ASSERT_TRUE(r.TriangleSet);
    EXPECT_EQ(r.Triangle, first);
}

// Forwards to a selector and counts the box queries: one per sweep step.
class CountingSelector : public ITriangleSelector {
public:
    explicit CountingSelector(ITriangleSelector* inner) : Inner(inner) {}
    s32 getTriangleCount() const override { return Inner->getTriangleCount(); }
    void getTriangles(core::triangle3df* t, s32 n, s32& out, const core::matrix4* m) override {
        Inner->getTriangles(t, n, out, m);
    }
    void getTriangles(core::triangle3df* t, s32 n, s32& out, const core::aabbox3df& box,
                      const core::matrix4* m) override {
        ++BoxQueries;
        Inner->getTriangles(t, n, out, box, m);
    }
    ITriangleSelector* Inner;
    int BoxQueries = 0;
};

TEST_F(CollisionManagerFixture, OnePassMakesAtMostSixSteps) {
    // a narrow wedge opening toward -x: the sphere keeps bouncing between its walls
    const f32 h = 50.f, len = 60.f, sn = std::sin(0.1745f), cs = std::cos(0.1745f);
    std::vector<core::triangle3df> wedge;
    for (f32 side : {1.f, -1.f}) {
        const core::vector3df p0(10, 0, -h), p1(10, 0, h), p2(10 - len * cs, side * len * sn, h),
            p3(10 - len * cs, side * len * sn, -h);
        for (const core::triangle3df& t : {core::triangle3df(p0, p1, p2), core::triangle3df(p0, p2, p3)}) {
            wedge.push_back(t);
            wedge.emplace_back(t.pointC, t.pointB, t.pointA);
        }
    }
    auto inner = selectorOf(wedge);
    auto counting = adopt(new CountingSelector(inner.get()));
    const SSweepResult r = sweep(*Collision, counting.get(), {{0, 0, 0}, {20, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(counting->BoxQueries, 6);
    EXPECT_TRUE(r.TriangleSet);
    EXPECT_LT(r.Position.X, 10.f);
    EXPECT_GT(r.Position.X, 3.f);
}

TEST_F(CollisionManagerFixture, SlidingSpeedAboveTheContactDistanceKeepsTheSphereInPlace) {
    auto selector = selectorOf(ground());
    core::triangle3df t;
    bool falling = true;
    const core::vector3df stay =
        Collision->getCollisionResultPosition(selector.get(), {0, 5, 0}, {1, 1, 1}, {0, -20, 0}, t, falling, 100.f);
    EXPECT_TRUE(near3(stay, {0, 5, 0}));
    EXPECT_FALSE(falling);
}

TEST_F(CollisionManagerFixture, ScreenAndWorldRoundTripThroughTheCamera) {
    CCameraSceneNode* camera = addCamera({0, 0, -10}, {0, 0, 0});
    // the view's centre
    EXPECT_EQ(Collision->getScreenCoordinatesFrom3DPosition({0, 0, 0}), core::vector2d<s32>(240, 160));
    // behind the camera
    EXPECT_EQ(Collision->getScreenCoordinatesFrom3DPosition({0, 0, -20}), core::vector2d<s32>(-10000, -10000));

    const core::vector2d<s32> pixels[] = {{240, 160}, {100, 50}, {479, 319}, {0, 0}, {300, 200}};
    for (const core::vector2d<s32>& pixel : pixels) {
        SCOPED_TRACE(::testing::Message() << pixel.X << ", " << pixel.Y);
        const core::line3df ray = Collision->getRayFromScreenCoordinates(pixel, camera);
        EXPECT_TRUE(near3(ray.start, {0, 0, -10}));
        EXPECT_NEAR(ray.end.Z, 2990.f, 1.f);
        for (f32 along : {0.01f, 0.5f}) {
            const core::vector3df p = ray.start + ray.getVector() * along;
            const core::vector2d<s32> back = Collision->getScreenCoordinatesFrom3DPosition(p, camera);
            EXPECT_LE(std::abs(back.X - pixel.X), 1);
            EXPECT_LE(std::abs(back.Y - pixel.Y), 1);
        }
    }
    // the ray from the centre runs along the view axis
    const core::line3df centre = Collision->getRayFromScreenCoordinates({240, 160});
    EXPECT_NEAR(centre.end.X, 0.f, 1e-2f);
    EXPECT_NEAR(centre.end.Y, 0.f, 1e-2f);
}

TEST_F(CollisionManagerFixture, MissingCameraGivesTheMarkers) {
    EXPECT_EQ(Collision->getScreenCoordinatesFrom3DPosition({0, 0, 0}), core::vector2d<s32>(-1000, -1000));
    EXPECT_EQ(Collision->getRayFromScreenCoordinates({10, 10}), core::line3df(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(Collision->getSceneNodeFromScreenCoordinatesBB({10, 10}), nullptr);
    EXPECT_EQ(Collision->getSceneNodeFromCameraBB(nullptr), nullptr);

    CSceneCollisionManager detached(nullptr, nullptr);
    auto camera = adopt(new CCameraSceneNode(-1, {0, 0, -10}, {0, 0, 0}));
    EXPECT_EQ(detached.getScreenCoordinatesFrom3DPosition({0, 0, 0}, camera.get()), core::vector2d<s32>(-1000, -1000));
    EXPECT_EQ(detached.getRayFromScreenCoordinates({1, 1}, camera.get()), core::line3df(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(detached.getSceneNodeFromRayBB(core::line3df(0, 0, -10, 0, 0, 10)), nullptr);
}

TEST_F(CollisionManagerFixture, PointOnTheCameraPlaneProjectsWithUnitScale) {
    addCamera({0, 0, -10}, {0, 0, 0});
    // w = 0 on the eye's plane: the point is projected without perspective division
    const core::vector2d<s32> p = Collision->getScreenCoordinatesFrom3DPosition({1e-3f, 0, -10});
    EXPECT_NE(p, core::vector2d<s32>(-10000, -10000));
    EXPECT_NE(p, core::vector2d<s32>(-1000, -1000));
    // points just in front project far off the screen without overflowing
    const core::vector2d<s32> edge = Collision->getScreenCoordinatesFrom3DPosition({1e30f, 0, -9.9999f});
    EXPECT_NE(edge, core::vector2d<s32>(-1000, -1000));
}

TEST_F(CollisionManagerFixture, RayPicksTheNodeWhoseBoxIsNearest) {
    PlacedNode* nearNode = addBoxNode({0, 0, 0}, 1);
    PlacedNode* farNode = addBoxNode({0, 0, 10}, 2);
    addBoxNode({10, 0, 5}, 4); // off the ray
    const core::line3df ray(0, 0, -20, 0, 0, 40);
    EXPECT_EQ(Collision->getSceneNodeFromRayBB(ray), nearNode);
    // the id mask and the debug filter
    EXPECT_EQ(Collision->getSceneNodeFromRayBB(ray, 2), farNode);
    EXPECT_EQ(Collision->getSceneNodeFromRayBB(ray, 4), nullptr);
    nearNode->setDebugObject(true);
    EXPECT_EQ(Collision->getSceneNodeFromRayBB(ray, 0, true), farNode);
    EXPECT_EQ(Collision->getSceneNodeFromRayBB(ray, 0, false), nearNode);
    // a search from a given root
    EXPECT_EQ(Collision->getSceneNodeFromRayBB(ray, 0, false, farNode), nullptr);
}

TEST_F(CollisionManagerFixture, InvisibleNodesHideTheirWholeSubtree) {
    PlacedNode* parent = addBoxNode({0, 0, 50});
    PlacedNode* child = addBoxNode({0, 0, -50}, -1, parent); // at the origin in the world
    child->updateAbsolutePosition();
    parent->updateAbsolutePosition(true);
    const core::line3df ray(0, 0, -20, 0, 0, 100);
    EXPECT_EQ(Collision->getSceneNodeFromRayBB(ray), child);
    parent->setVisible(false);
    EXPECT_EQ(Collision->getSceneNodeFromRayBB(ray), nullptr);
    // a filtered-out parent still has its subtree searched
    parent->setVisible(true);
    parent->setID(8);
    child->setID(16);
    EXPECT_EQ(Collision->getSceneNodeFromRayBB(ray, 16), child);
    // a singular node is skipped with its subtree
    core::matrix4 flat;
    flat.setScale({0.f, 0.f, 0.f});
    parent->setAbsoluteTransformation(flat);
    EXPECT_EQ(Collision->getSceneNodeFromRayBB(ray, 8), nullptr);
}

TEST_F(CollisionManagerFixture, ScreenAndCameraPickingFollowTheView) {
    CCameraSceneNode* camera = addCamera({0, 0, -10}, {0, 0, 0});
    camera->setID(0);
    PlacedNode* target = addBoxNode({0, 0, 0}, 3);
    addBoxNode({30, 0, 0}, 5);
    EXPECT_EQ(Collision->getSceneNodeFromScreenCoordinatesBB({240, 160}, 1), target);
    EXPECT_EQ(Collision->getSceneNodeFromScreenCoordinatesBB({0, 0}, 1), nullptr);
    EXPECT_EQ(Collision->getSceneNodeFromCameraBB(camera, 1), target);
    camera->setTarget({30, 0, -10});
    EXPECT_NE(Collision->getSceneNodeFromCameraBB(camera, 1), target);
}

} // namespace
}  // namespace collision_manager_test
} // namespace collisiontest
