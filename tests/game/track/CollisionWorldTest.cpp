// The collision world on scenes built in code: the order and switching of the surfaces, the floor
// casts (first floor with candidates wins, the height rules, the carry-over of floor data between
// reference points), the wall line test one- and two-sided, the sun's line of sight, the box
// contacts (closed overlap, the flat probes' dead zone, the running average, the moving box) and
// the ground probe; tracks missing their main nodes.
#include "game/track/CollisionWorldSupport.h"
#include "support/TestSupport.h"
#include "track/CollisionWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace collision_world_test {

using namespace worldscene;
using core::triangle3df;
using core::vector3df;

constexpr float kEps = 1e-3f;

void expectNear(const vector3df& a, const vector3df& b, float eps = kEps) { worldscene::expectNear(a, b, eps); }

// A collision root and a track root filled by the test, then a world over them.
struct Scenes {
    Scenes() : Collision(group("collision")), Track(group("track")) {}
    ~Scenes() {
        World.reset();
        if (Collision) Collision->drop();
        Track->drop();
    }
    CollisionWorld& build() {
        World = std::make_unique<CollisionWorld>(Collision, Track, [](const char* name) {
            const std::string n(name);
            return n == "routeA" ? 3 : n == "routeB" ? 4 : -1;
        });
        Collision = nullptr; // the world holds the reference now
        return *World;
    }

    PlacedNode* Collision;
    PlacedNode* Track;
    std::unique_ptr<CollisionWorld> World;
};

// Main floor at 300 over [-1000, 1000]^2, a shortcut floor at 100 and a plain optional floor at
// 200 (both over [-200, 200]^2), a main wall along x = 500 and two optional walls.
void fillStandard(Scenes& s) {
    addSurface(s.Collision, "Collision_Floor", quad(-1000, -1000, 1000, 1000, 300));
    addWall(s.Collision, "Collision_Wall", wall({500, 0, -1000}, {500, 0, 1000}, 0, 1000, {-1, 0, 0}));
    addSurface(s.Collision, "CollisionFloor_shortcut_a", quad(-200, -200, 200, 200, 100));
    addSurface(s.Collision, "CollisionFloor_bridge", quad(-200, -200, 200, 200, 200));
    addWall(s.Collision, "CollisionWall_gate", wall({-500, 0, -1000}, {-500, 0, 1000}, 0, 1000, {1, 0, 0}));
    addWall(s.Collision, "CollisionWall_barrier", wall({0, 0, 600}, {100, 0, 600}, 0, 1000, {0, 0, -1}));
}

TEST(CollisionWorld, EntriesFollowTheMainMeshesThenChildOrderAndStartAsSpecified) {
    Scenes s;
    fillStandard(s);
    CollisionWorld& world = s.build();
    ASSERT_EQ(world.GetFloors().size(), 3u);
    ASSERT_EQ(world.GetWalls().size(), 3u);
    const char* floors[3] = {"Collision_Floor", "CollisionFloor_shortcut_a", "CollisionFloor_bridge"};
    const bool floorOn[3] = {true, true, false};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(world.GetFloors()[k].name, floors[k]);
        EXPECT_EQ(world.GetFloors()[k].enabled, floorOn[k]) << k;
    }
    const char* walls[3] = {"Collision_Wall", "CollisionWall_gate", "CollisionWall_barrier"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(world.GetWalls()[k].name, walls[k]);
        EXPECT_EQ(world.GetWalls()[k].enabled, k == 0) << k;
    }
    // the main nodes left the scene, the optional ones stayed
    EXPECT_EQ(world.GetCollisionRoot()->getSceneNodeFromName("Collision_Floor"), nullptr);
    EXPECT_EQ(world.GetCollisionRoot()->getSceneNodeFromName("Collision_Wall"), nullptr);
    EXPECT_NE(world.GetCollisionRoot()->getSceneNodeFromName("CollisionWall_gate"), nullptr);
    // the range covers every floor with the margin, and 0
    EXPECT_FLOAT_EQ(world.GetMinHeight(), 0.f);
    EXPECT_FLOAT_EQ(world.GetMaxHeight(), 350.f);
}

TEST(CollisionWorld, HeightRangeAlwaysHoldsZero) {
    struct Case {
        float floorY, min, max;
    } cases[] = {{300, 0, 350}, {-400, -450, 0}, {20, -30, 70}};
    for (const Case& c : cases) {
        Scenes s;
        addSurface(s.Collision, "Collision_Floor", quad(-10, -10, 10, 10, c.floorY));
        CollisionWorld& world = s.build();
        EXPECT_FLOAT_EQ(world.GetMinHeight(), c.min) << c.floorY;
        EXPECT_FLOAT_EQ(world.GetMaxHeight(), c.max) << c.floorY;
    }
}

TEST(CollisionWorld, FloorCastsTakeTheFirstFloorWithCandidates) {
    struct Case {
        const char* what;
        vector3df point;
        bool bridge;    // the optional floor at 200 switched on
        bool shortcut;  // the shortcut floor at 100 left on
        bool found;
        float height;
    } cases[] = {
        {"the shortcut under the higher main floor wins", {0, 500, 0}, false, true, true, 100},
        {"outside the shortcut the main floor answers", {600, 500, 600}, false, true, true, 300},
        {"a later floor is asked first", {0, 500, 0}, true, true, true, 200},
        {"the bridge alone", {0, 500, 0}, true, false, true, 200},
        {"without optional floors", {0, 500, 0}, false, false, true, 300},
        {"beyond every floor the point stays", {5000, 500, 5000}, false, true, false, 500},
    };
    for (const Case& c : cases) {
        Scenes s;
        fillStandard(s);
        CollisionWorld& world = s.build();
        world.SetFloorEnabled("CollisionFloor_bridge", c.bridge);
        world.SetFloorEnabled("CollisionFloor_shortcut_a", c.shortcut);
        vector3df p = c.point;
        EXPECT_EQ(world.FindFloorAt(p, true), c.found) << c.what;
        EXPECT_FLOAT_EQ(p.Y, c.height) << c.what;
        // without wantHeight the point is left alone
        vector3df q = c.point;
        EXPECT_EQ(world.FindFloorAt(q, false), c.found) << c.what;
        EXPECT_FLOAT_EQ(q.Y, c.point.Y) << c.what;
    }
}

TEST(CollisionWorld, FindFloorNearPicksHighestOrLowestWithinItsClampedCast) {
    Scenes s;
    // two floors in one mesh: 100 and 250 over the same place
    std::vector<triangle3df> twoLevels = quad(-100, -100, 100, 100, 100);
    for (const triangle3df& t : quad(-100, -100, 100, 100, 250)) twoLevels.push_back(t);
    addSurface(s.Collision, "Collision_Floor", twoLevels);
    CollisionWorld& world = s.build();
    ASSERT_FLOAT_EQ(world.GetMaxHeight(), 300.f);

    TriangleSection chosen;
    vector3df p(0, 200, 0);
    ASSERT_TRUE(world.FindFloorNear(p, 1000, 1000, true, &chosen, true));
    EXPECT_FLOAT_EQ(p.Y, 250.f);
    EXPECT_FLOAT_EQ(chosen.triangle.pointA.Y, 250.f);
    p.set(0, 200, 0);
    ASSERT_TRUE(world.FindFloorNear(p, 1000, 1000, true, &chosen, false));
    EXPECT_FLOAT_EQ(p.Y, 100.f);
    EXPECT_FLOAT_EQ(chosen.triangle.pointA.Y, 100.f);
    // a cast that reaches only the lower level
    p.set(0, 200, 0);
    EXPECT_TRUE(world.FindFloorNear(p, 10, 1000, true, nullptr, true));
    EXPECT_FLOAT_EQ(p.Y, 100.f);
    // a cast that reaches neither
    p.set(0, 200, 0);
    EXPECT_FALSE(world.FindFloorNear(p, 10, 10, true, nullptr, true));
    EXPECT_FLOAT_EQ(p.Y, 200.f);
}

// The ground around the track answers its own casts only: the floor queries never see it (the
// main floor's height range stays its own), its records name no navigation line, and it leaves
// the scene like the main surfaces.
TEST(CollisionWorld, TheGroundAnswersOnlyItsOwnCastsWithoutALine) {
    Scenes s;
    addSurface(s.Collision, "Collision_Floor", quad(-100, -100, 100, 100, 0));
    addSurface(s.Collision, "Collision_Ground", quad(-5000, -5000, 5000, 5000, -400));
    CollisionWorld& world = s.build();
    ASSERT_TRUE(world.HasGround());
    EXPECT_EQ(world.GetCollisionRoot()->getSceneNodeFromName("Collision_Ground"), nullptr);
    EXPECT_FLOAT_EQ(world.GetMinHeight(), -50.f);
    EXPECT_FLOAT_EQ(world.GetGroundBounds().MinEdge.X, -5000.f);
    struct Case {
        const char* what;
        vector3df point;
        bool floor, ground;
        float groundHeight;
    } cases[] = {
        {"over the floor both answer", {0, 50, 0}, true, true, -400},
        {"beside the floor only the ground", {1000, 50, 1000}, false, true, -400},
        {"from under the ground nothing", {1000, -1000, 1000}, false, false, -1000},
        {"beyond the ground nothing", {9000, 50, 0}, false, false, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vector3df p = c.point;
        EXPECT_EQ(world.FindFloorNear(p, 500, 10000, true, nullptr, true), c.floor);
        TriangleSection record;
        record.navLineIndex = 3;
        p = c.point;
        EXPECT_EQ(world.FindGroundNear(p, 500, 10000, &record, true), c.ground);
        if (!c.ground) continue;
        EXPECT_FLOAT_EQ(p.Y, c.groundHeight);
        EXPECT_EQ(record.navLineIndex, CollisionWorld::kGroundLine);
    }
}

TEST(CollisionWorld, CastWithCandidatesButNoHitEndsAtTheLowEnd) {
    Scenes s;
    addSurface(s.Collision, "Collision_Floor", quad(-1000, -1000, 1000, 1000, 0));
    // A floor whose node flattens it: its queries run in mesh space (candidates at 100) while its
    // triangles come out at 800, above the cast, so none of them is hit.
    scene::ISceneNode* odd = addSurface(s.Collision, "CollisionFloor_shortcut_flat", quad(-100, -100, 100, 100, 100));
    core::matrix4 flatten;
    flatten[5] = 0.f;
    flatten[13] = 800.f;
    static_cast<PlacedNode*>(odd)->place(flatten);
    CollisionWorld& world = s.build();
    TriangleSection untouched;
    untouched.surfaceType = 9;
    vector3df p(0, 50, 0);
    const core::line3df cast(0, 500, 0, 0, -20, 0);
    EXPECT_TRUE(world.CastFloor(cast, p, true, &untouched, true));
    EXPECT_FLOAT_EQ(p.Y, -20.f);
    EXPECT_EQ(untouched.surfaceType, 9u);
    // picking the lowest starts from the upper end instead
    p.set(0, 50, 0);
    EXPECT_TRUE(world.CastFloor(cast, p, true, nullptr, false));
    EXPECT_FLOAT_EQ(p.Y, 500.f);
}

TEST(CollisionWorld, SwitchingByNameIgnoresCaseAndRestartKeepsShortcuts) {
    Scenes s;
    fillStandard(s);
    CollisionWorld& world = s.build();
    world.SetWallEnabled("collisionwall_GATE", true);
    world.SetFloorEnabled("COLLISIONFLOOR_BRIDGE", true);
    world.SetWallEnabled("no such wall", true);
    EXPECT_TRUE(world.GetWalls()[1].enabled);
    EXPECT_FALSE(world.GetWalls()[2].enabled);
    EXPECT_TRUE(world.GetFloors()[2].enabled);

    world.ResetOptionalSurfaces(false);
    EXPECT_TRUE(world.GetWalls()[0].enabled);
    EXPECT_FALSE(world.GetWalls()[1].enabled);
    EXPECT_TRUE(world.GetFloors()[0].enabled);
    EXPECT_TRUE(world.GetFloors()[1].enabled) << "an enabled shortcut floor stays enabled";
    EXPECT_FALSE(world.GetFloors()[2].enabled);

    world.SetFloorEnabled("CollisionFloor_Shortcut_A", false);
    world.ResetOptionalSurfaces(true);
    EXPECT_FALSE(world.GetFloors()[1].enabled) << "a disabled shortcut floor stays disabled";
    EXPECT_TRUE(world.GetFloors()[2].enabled);
    EXPECT_TRUE(world.GetWalls()[2].enabled);
}

TEST(CollisionWorld, WallLineOneSidedSeesOnlyTheFace) {
    struct Case {
        const char* what;
        vector3df from, to;
        bool twoSided;
        bool hit;
        vector3df point, push;
    } cases[] = {
        // the main wall at x = 500 faces -x
        {"from the front", {400, 100, 0}, {560, 100, 0}, false, true, {500, 100, 0}, {-60, 0, 0}},
        {"from behind, one-sided", {560, 100, 0}, {400, 100, 0}, false, false, {}, {}},
        {"from behind, two-sided", {560, 100, 0}, {400, 100, 0}, true, true, {500, 100, 0}, {100, 0, 0}},
        {"short of the wall", {400, 100, 0}, {490, 100, 0}, true, false, {}, {}},
        {"above the wall", {400, 1100, 0}, {560, 1100, 0}, true, false, {}, {}},
        {"ending on the wall", {400, 100, 0}, {500, 100, 0}, false, true, {500, 100, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Scenes s;
        fillStandard(s);
        CollisionWorld& world = s.build();
        WallLineHit hit;
        hit.point.set(7, 7, 7);
        EXPECT_EQ(world.TestWallLine(core::line3df(c.from, c.to), hit, c.twoSided), c.hit) << c.what;
        if (c.hit) {
            expectNear(hit.point, c.point);
            expectNear(hit.normal, {-1, 0, 0});
            expectNear(hit.push, c.push);
        } else {
            expectNear(hit.point, {7, 7, 7}); // not written
        }
    }
}

TEST(CollisionWorld, DisabledWallsDoNotBlockLines) {
    Scenes s;
    fillStandard(s);
    CollisionWorld& world = s.build();
    WallLineHit hit;
    const core::line3df across(-400, 100, 0, -600, 100, 0); // through the gate at x = -500
    EXPECT_FALSE(world.TestWallLine(across, hit, false));
    world.SetWallEnabled("CollisionWall_gate", true);
    EXPECT_TRUE(world.TestWallLine(across, hit, false));
    expectNear(hit.normal, {1, 0, 0});
}

TEST(CollisionWorld, SunLineIsBlockedByTheLowDetailMesh) {
    Scenes s;
    addSurface(s.Collision, "Collision_Floor", quad(-10, -10, 10, 10, 0));
    scene::ISceneNode* scenery = attach(s.Track, group("scenery"));
    addSurface(scenery, "LOD_low", wall({-1000, 0, 2000}, {1000, 0, 2000}, 0, 3000, {0, 0, -1}));
    CollisionWorld& world = s.build();
    EXPECT_TRUE(world.IsLineBlocked({0, 100, 0}, {0, 100, 5000}));
    EXPECT_FALSE(world.IsLineBlocked({0, 100, 0}, {0, 5000, 1000}));
    EXPECT_FALSE(world.IsLineBlocked({0, 100, 0}, {0, 100, -5000}));
}

TEST(CollisionWorld, MissingMainNodesKeepEmptyEntriesAndAnswerNothing) {
    Scenes s;
    // no main floor, a main wall node without a mesh, no "LOD_low"
    attach(s.Collision, group("Collision_Wall"));
    addSurface(s.Collision, "CollisionFloor_shortcut", quad(-100, -100, 100, 100, 50));
    addWall(s.Collision, "CollisionWall_gate", wall({0, 0, -100}, {0, 0, 100}, 0, 100, {1, 0, 0}));
    CollisionWorld& world = s.build();
    ASSERT_EQ(world.GetFloors().size(), 2u);
    ASSERT_EQ(world.GetWalls().size(), 2u);
    EXPECT_EQ(world.GetFloors()[0].selector, nullptr);
    EXPECT_EQ(world.GetWalls()[0].selector, nullptr);
    EXPECT_EQ(world.GetWalls()[0].name, "Collision_Wall");
    EXPECT_EQ(world.GetFloors()[1].name, "CollisionFloor_shortcut");
    EXPECT_TRUE(world.GetFloors()[1].enabled);

    vector3df p(500, 80, 500);
    EXPECT_FALSE(world.FindFloorAt(p, true));
    EXPECT_FLOAT_EQ(p.Y, 80.f);
    p.set(0, 80, 0);
    EXPECT_TRUE(world.FindFloorAt(p, true));
    EXPECT_FLOAT_EQ(p.Y, 50.f);
    WallLineHit hit;
    EXPECT_FALSE(world.TestWallLine(core::line3df(50, 50, 0, -50, 50, 0), hit, true));
    world.SetWallEnabled("CollisionWall_gate", true);
    EXPECT_TRUE(world.TestWallLine(core::line3df(50, 50, 0, -50, 50, 0), hit, true));
    world.ResetOptionalSurfaces(false);
    EXPECT_FALSE(world.GetWalls()[1].enabled);
    EXPECT_FALSE(world.IsLineBlocked({0, 0, 0}, {0, 0, 1000}));

    // nothing at all
    CollisionWorld empty(nullptr, nullptr);
    EXPECT_EQ(empty.GetFloors().size(), 1u);
    EXPECT_EQ(empty.GetWalls().size(), 1u);
    EXPECT_FALSE(empty.FindFloorAt(p, true));
    CollisionBox box;
    WallContact contact;
    EXPECT_FALSE(empty.CollideBoxWithWalls(box, contact, 0));
}

TEST(CollisionWorld, ProbeFloorPointsCarriesTheLastFloorDataOver) {
    Scenes s;
    addSurface(s.Collision, "Collision_Floor", quad(-1000, -1000, 1000, 1000, -5000));
    // two optional floors with their own colours and routes, high above the main floor
    addSurface(s.Collision, "CollisionFloor_shortcut_a", quad(-150, 50, -50, 150, 10), "routeA", {255, 0, 0, 255});
    addSurface(s.Collision, "CollisionFloor_shortcut_b", quad(50, -150, 150, -50, 20), "routeB", {0, 0, 255, 255});
    CollisionWorld& world = s.build();
    world.SetFloorEnabled("Collision_Floor", false);

    CollisionBox box;
    box.SetReferenceExtents(100, 100, 100, 100); // points at (+-100, ., +-100)
    box.SetPosition({0, 0, 0});
    box.Update();
    // the reference points: 0 (100, 100) over nothing, 1 (-100, 100) over A, 2 (100, -100) over B,
    // 3 (-100, -100) over nothing
    ASSERT_TRUE(world.ProbeFloorPoints(box, true, false, false));
    const int surface = 0;
    const float colours[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}};
    const uint8_t routes[4] = {0, 3, 4, 4};
    const float heights[4] = {0, 10, 20, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(box.m_surface[k], surface) << k;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(box.m_colour[k][c], colours[k][c], 0.01f) << k;
        EXPECT_EQ(box.m_route[k], routes[k]) << k;
        EXPECT_FLOAT_EQ(box.m_referencePoints[k].Y, heights[k]) << k;
    }
    // without heights the points stay where they are
    box.m_referencePoints[1].Y = 77.f;
    ASSERT_TRUE(world.ProbeFloorPoints(box, false, false, false));
    EXPECT_FLOAT_EQ(box.m_referencePoints[1].Y, 77.f);
}

TEST(CollisionWorld, BodiesFindTheirFloorThroughTheInstalledWorld) {
    Scenes s;
    addSurface(s.Collision, "Collision_Floor", quad(-1000, -1000, 1000, 1000, 40));
    CollisionWorld& world = s.build();
    PhysicsBody body;
    body.m_box.SetReferenceExtents(100, 100, 50, 50);
    body.SetPosition({0, 100, 0});
    EXPECT_FALSE(body.ProbeFloor(false, false));
    CollisionWorld::SetInstance(&world);
    EXPECT_EQ(CollisionWorld::GetInstance(), &world);
    EXPECT_TRUE(body.ProbeFloor(false, false));
    for (const vector3df& p : body.m_box.m_referencePoints) EXPECT_FLOAT_EQ(p.Y, 40.f);
    s.World.reset();
    EXPECT_EQ(CollisionWorld::GetInstance(), nullptr);
    EXPECT_EQ(PhysicsBody::GetFloorProbe(), nullptr);
}

// A box at the origin: 200 to the front and back, 100 to each side, 100 high.
CollisionBox carBox(float yaw = 0.f) {
    CollisionBox box;
    box.SetBodyExtents(200, 200, 100, 100, 100);
    box.SetReferenceExtents(150, 150, 80, 80);
    box.SetAngles({0, yaw, 0}, {0, 0, 0});
    box.SetPosition({0, 0, 0});
    box.Update();
    return box;
}

TEST(CollisionWorld, FlatContactRules) {
    struct Case {
        const char* what;
        std::vector<triangle3df> triangles; // local frame
        bool contact;
        vector3df push;
    } cases[] = {
        {"a wall across the +x side", wall({80, 0, -500}, {80, 0, 500}, -100, 300, {-1, 0, 0}), true, {-20, 0, 0}},
        {"a wall touching the +x face only", wall({100, 0, -500}, {100, 0, 500}, -100, 300, {-1, 0, 0}), true,
         {0, 0, 0}},
        {"a wall just outside", wall({100.5f, 0, -500}, {100.5f, 0, 500}, -100, 300, {-1, 0, 0}), false, {0, 0, 0}},
        // crosses only the first diagonal, 0.5 from its start (-100, 50, -200)
        {"a hit within 1.0 of a diagonal's start",
         {triangle3df({-100.4f, 0, -199.5f}, {-99.5f, 0, -200.4f}, {-100, 100, -200})}, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const CollisionBox box = carBox();
        bool any = false;
        vector3df push(9, 9, 9), point;
        for (const triangle3df& t : c.triangles) {
            vector3df p, q;
            if (CollisionWorld::BoxTriangleContactFlat(box, t, p, q)) {
                any = true;
                push = q;
                point = p;
            }
        }
        EXPECT_EQ(any, c.contact) << c.what;
        if (c.contact) expectNear(push, c.push);
    }
}

TEST(CollisionWorld, ContactPointIsARunningAverageAndNormalsAdd) {
    // three walls crossing the box (local = world for a box at the origin without angles)
    const std::vector<triangle3df> walls[3] = {
        wall({80, 0, -500}, {80, 0, 500}, -100, 300, {-1, 0, 0}),
        wall({-90, 0, -500}, {-90, 0, 500}, -100, 300, {1, 0, 0}),
        wall({-500, 0, 170}, {500, 0, 170}, -100, 300, {0, 0, -1}),
    };
    const CollisionBox box = carBox();
    std::vector<triangle3df> list;
    vector3df points[3], normals[3];
    for (int k = 0; k < 3; ++k) {
        int found = 0;
        for (const triangle3df& t : walls[k]) {
            vector3df p, push;
            if (found == 0 && CollisionWorld::BoxTriangleContact(box, t, p, push)) {
                points[k] = p;
                normals[k] = (t.pointC - t.pointA).crossProduct(t.pointB - t.pointA);
                list.push_back(t);
                ++found;
            }
        }
        ASSERT_EQ(found, 1) << k;
    }
    CollisionBox moving = box;
    WallContact contact;
    ASSERT_TRUE(CollisionWorld(nullptr, nullptr).CollideBoxWithTriangles(list.data(), 3, moving, contact, false, 1.f));
    expectNear(contact.point, ((points[0] + points[1]) / 2.f + points[2]) / 2.f);
    expectNear(contact.normal, normals[0] + normals[1] + normals[2]);
    expectNear(moving.m_position, {0, 0, 0}); // no push asked
}

TEST(CollisionWorld, PushOutMovesTheBoxBetweenTriangles) {
    // the gate (asked first, being later in the array) crosses the box at x = 80; the main wall at
    // x = 90 touches only the box before it moved
    Scenes s;
    addWall(s.Collision, "Collision_Wall", wall({90, 0, -500}, {90, 0, 500}, -100, 300, {-1, 0, 0}));
    addWall(s.Collision, "CollisionWall_gate", wall({80, 0, -500}, {80, 0, 500}, -100, 300, {-1, 0, 0}));
    CollisionWorld& world = s.build();
    world.SetWallEnabled("CollisionWall_gate", true);

    CollisionBox box = carBox();
    WallContact contact;
    ASSERT_TRUE(world.CollideBoxWithWalls(box, contact, 0));
    expectNear(box.m_position, {-20, 0, 0});
    EXPECT_NEAR(contact.point.X, 80.f, kEps);
    // one triangle of the gate made contact (the other shares the diagonal's crossing or not)
    EXPECT_LT(contact.normal.X, 0.f);

    // the full-frame routine with its push keeps the starting frame, so the main wall counts too
    CollisionBox full = carBox();
    WallContact fullContact;
    const int count = world.GatherWallTriangles(full.m_bounds);
    std::vector<triangle3df> gathered(world.GetWallScratch(), world.GetWallScratch() + count);
    ASSERT_TRUE(world.CollideBoxWithTriangles(gathered.data(), count, full, fullContact, true, 1.f));
    EXPECT_LT(full.m_position.X, -20.f - 5.f);
}

TEST(CollisionWorld, BothRoutinesUseTheSameFrameWithoutPitchAndRoll) {
    // one large triangle at x = 150 facing -x
    std::vector<triangle3df> w = {triangle3df({150, -1000, -3000}, {150, -1000, 3000}, {150, 2000, 0})};
    if ((w[0].pointC - w[0].pointA).crossProduct(w[0].pointB - w[0].pointA).X > 0.f)
        w[0] = triangle3df(w[0].pointA, w[0].pointC, w[0].pointB);
    for (float yaw : {1.5707964f, 0.6f, 2.4f}) {
        Scenes s;
        addWall(s.Collision, "Collision_Wall", w);
        CollisionWorld& world = s.build();
        CollisionBox flat = carBox(yaw);
        WallContact flatContact;
        const bool flatHit = world.CollideBoxWithWalls(flat, flatContact, 0);
        // the wall selector may list the triangle once per leaf: the full routine gets it once
        CollisionBox full = carBox(yaw);
        WallContact fullContact;
        const bool fullHit = world.CollideBoxWithTriangles(w.data(), 1, full, fullContact, true, 1.f);
        ASSERT_EQ(flatHit, fullHit) << yaw;
        ASSERT_TRUE(flatHit) << yaw;
        // the vertical wall makes the flat and the space diagonals cross at the same fraction, so
        // both pushes agree when both frames do
        expectNear(flat.m_position, full.m_position, 0.01f);
        EXPECT_LT(flat.m_position.X, 0.f) << yaw;
        EXPECT_NEAR(flat.m_position.Z, 0.f, kEps) << yaw;
    }
    // the quarter turn exactly: the front reaches x = 200, the first diagonal crosses at 7/8
    // (the box's side x is world -z, its forward z is world +x)
    Scenes s;
    addWall(s.Collision, "Collision_Wall", w);
    CollisionWorld& world = s.build();
    CollisionBox box = carBox(1.5707964f);
    WallContact contact;
    ASSERT_TRUE(world.CollideBoxWithWalls(box, contact, 0));
    expectNear(box.m_position, {-50, 0, 0}, 0.01f);
}

TEST(CollisionWorld, CollideBodyReportsGroundAndWallsWithoutMovingOrTouchingFloorData) {
    Scenes s;
    addSurface(s.Collision, "Collision_Floor", quad(-1000, -1000, 1000, 1000, 0));
    addWall(s.Collision, "Collision_Wall", wall({80, 0, -500}, {80, 0, 500}, -100, 300, {-1, 0, 0}));
    CollisionWorld& world = s.build();
    struct Case {
        vector3df position;
        bool ground, wall;
    } cases[] = {{{0, 0, 0}, true, true}, {{-400, 5, 0}, true, false}, {{0, 150, 0}, false, true},
                 {{5000, 0, 0}, false, false}};
    for (const Case& c : cases) {
        PhysicsBody body;
        body.m_box.SetBodyExtents(200, 200, 100, 100, 100);
        body.m_box.SetReferenceExtents(150, 150, 80, 80);
        body.SetPosition(c.position);
        body.m_box.SetPosition(c.position);
        body.m_box.m_surface[2] = 7;
        body.m_box.m_route[1] = 5;
        body.m_box.m_colour[0][1] = 0.25f;
        WallContact contact;
        bool onGround = !c.ground, hitWall = !c.wall;
        EXPECT_EQ(world.CollideBody(body, contact, onGround, hitWall), c.wall);
        EXPECT_EQ(onGround, c.ground) << c.position.X << "," << c.position.Y;
        EXPECT_EQ(hitWall, c.wall) << c.position.X;
        expectNear(body.m_box.m_position, c.position);
        EXPECT_EQ(body.m_box.m_surface[2], 7);
        EXPECT_EQ(body.m_box.m_route[1], 5);
        EXPECT_FLOAT_EQ(body.m_box.m_colour[0][1], 0.25f);
    }
}

} // namespace collision_world_test
