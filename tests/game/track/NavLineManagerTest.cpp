// Navigation lines on synthetic loops built in code and on the sample track: loading into the
// fixed slots, index wrap, nearest segments (the bend wedge, a point on a point), advancing along
// and across points in both directions, lanes and their free flags next to walls and through a
// gap, side-route joins and distances, and the traffic and camera projections.
#include "game/track/CollisionWorldSupport.h"
#include "game/track/TrackTestSupport.h"
#include "support/TestSupport.h"
#include "track/CollisionWorld.h"
#include "track/NavLineManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>

// Everything below stays inside this file when unity builds join test files.
namespace nav_line_manager_test {

using namespace worldscene;
using core::vector3df;

// Absolute tolerance in world units. The coordinates here run into the thousands, so it leaves
// room for float rounding while still telling neighbouring points and lanes apart.
constexpr float kEps = 1e-2f;

// The qualified call matters: an unqualified one would find this wrapper first and recurse without
// end.
void expectNear(const vector3df& a, const vector3df& b, float eps = kEps) { worldscene::expectNear(a, b, eps); }

// A square loop of side 4000 with a point every 1000, driven +x, +z, -x, -z from the origin:
// points 0..4 along z = 0, 4..8 along x = 4000, 8..12 along z = 4000, 12..15 along x = 0.
std::vector<vector3df> square() {
    // Each side stops one step before its corner and the next side supplies that corner, so no
    // point is doubled. The last point is (0, 0, 1000), which leaves a closing segment of 1000
    // back to point 0 and 16 segments in all.
    std::vector<vector3df> out;
    for (int k = 0; k < 4; ++k) out.emplace_back(1000.f * k, 0.f, 0.f);
    for (int k = 0; k < 4; ++k) out.emplace_back(4000.f, 0.f, 1000.f * k);
    for (int k = 0; k < 4; ++k) out.emplace_back(4000.f - 1000.f * k, 0.f, 4000.f);
    for (int k = 0; k < 4; ++k) out.emplace_back(0.f, 0.f, 4000.f - 1000.f * k);
    return out;
}

// Holds one reference to the scene root for the length of a test. Tests add line nodes in the
// order they want them found, because the slots after the fixed ones are filled in child order.
struct Track {
    Track() : Root(group("root")) {}
    ~Track() { Root->drop(); }
    scene::ISceneNode* line(const std::string& name, const std::vector<vector3df>& points) {
        return addLine(Root, name, points);
    }
    PlacedNode* Root;
};

// A loaded square with the given extra lines, built without a collision world.
struct Loaded {
    // The scene lives only as long as this constructor, so the tests using Lines afterwards also
    // show that a loaded line does not need its node any more.
    explicit Loaded(const std::vector<std::pair<std::string, std::vector<vector3df>>>& extra = {}) {
        Track t;
        t.line("CENTER_ROUTE", square());
        for (const auto& [name, points] : extra) t.line(name, points);
        // A non-fatal check, because the fatal gtest assertions return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(Lines.Load(t.Root));
        Lines.BuildLines(nullptr);
    }
    NavLineManager Lines;
};

// Slot 0 is the centre route, 1 the camera line and 2 to 7 the start lines, so start3 lands in 2 +
// 3 = 5. From slot 8 on, traffic lines and side routes share one sequence in child order. The
// nodes are added out of slot order on purpose, so that only the name can decide a fixed slot.
TEST(NavLineManager, LoadFillsTheFixedSlotsThenTrafficAndSideRoutesInChildOrder) {
    Track t;
    const std::vector<vector3df> two = {{0, 0, 0}, {10, 0, 0}};
    t.line("traffic_b", two);
    t.line("camera_customspline", two);
    t.line("CENTER_ROUTE", square());
    t.line("shortcut_customspline", {{2500, 0, 300}, {3500, 0, 1500}});
    t.line("start3_customspline", two);
    t.line("traffic_a", two);
    t.line("traffic_b", two); // a second node of a known name is skipped
    t.line("TRAFFIC_c", two); // names are case-sensitive: not a traffic line
    scene::ISceneNode* deco = attach(t.Root, group("decoration"));
    t.line("traffic_deep", two);
    (void)deco;
    NavLineManager m;
    ASSERT_TRUE(m.Load(t.Root));
    // The count includes empty fixed slots: 8 fixed ones plus the four named lines that follow.
    // Code that loops up to it must therefore test each slot for null.
    EXPECT_EQ(m.count, 12);
    // A null name stands for a slot that must be empty; the type listed for such a slot is not
    // compared.
    const char* names[12] = {"CENTER_ROUTE", "camera_customspline", nullptr, nullptr, nullptr, "start3_customspline",
                             nullptr, nullptr, "traffic_b", "shortcut_customspline", "traffic_a", "traffic_deep"};
    const eNavLineType types[12] = {NAV_CENTER_ROUTE, NAV_CAMERA, NAV_START, NAV_START, NAV_START, NAV_START,
                                    NAV_START, NAV_START, NAV_TRAFFIC, NAV_CUSTOM_SPLINE, NAV_TRAFFIC, NAV_TRAFFIC};
    for (int k = 0; k < 12; ++k) {
        if (!names[k]) {
            EXPECT_EQ(m.lines[k], nullptr) << k;
            continue;
        }
        ASSERT_NE(m.lines[k], nullptr) << k;
        EXPECT_EQ(m.lines[k]->name, names[k]);
        EXPECT_EQ(m.lines[k]->type, types[k]) << k;
        EXPECT_EQ(m.lines[k]->index, k);
        EXPECT_EQ(m.FindLineByName(names[k]), k);
    }
    // The lookup wants the whole name in its exact case; a different case or a mere prefix gives
    // -1.
    EXPECT_EQ(m.FindLineByName("Traffic_a"), -1);
    EXPECT_EQ(m.FindLineByName("traffic_"), -1);
    // typeIndex counts within one type and ignores the slots between: traffic_b is 0 in slot 8,
    // traffic_a is 1 in slot 10 although a side route sits in slot 9.
    EXPECT_EQ(m.lines[10]->typeIndex, 1);
    EXPECT_EQ(m.lines[11]->typeIndex, 2);
    ASSERT_EQ(m.GetLinesOfType(NAV_TRAFFIC).size(), 3u);
    EXPECT_EQ(m.GetLinesOfType(NAV_TRAFFIC)[1], m.lines[10]);
    // The five empty start slots are left out, so the result lists slots that hold a line, not the
    // whole range.
    EXPECT_EQ(m.GetLineSlotsOfType(NAV_START), std::vector<int32_t>{5});
    // the line nodes left the scene; other nodes stayed
    EXPECT_EQ(t.Root->getSceneNodeFromName("CENTER_ROUTE"), nullptr);
    EXPECT_EQ(t.Root->getSceneNodeFromName("traffic_a"), nullptr);
    EXPECT_NE(t.Root->getSceneNodeFromName("TRAFFIC_c"), nullptr);
    EXPECT_NE(t.Root->getSceneNodeFromName("decoration"), nullptr);
    // settings at load
    const NavLine& traffic = *m.lines[8];
    EXPECT_EQ(traffic.trafficModel, -1);
    EXPECT_EQ(traffic.trafficCount, -1);
    // The two ends of this line are 10 apart, which counts as closed. The next test has ends 2000
    // apart and expects 1.
    EXPECT_EQ(traffic.openLine, 0);
    const NavLine& side = *m.lines[9];
    EXPECT_EQ(side.choicePercent, 50);
    EXPECT_TRUE(side.shortcutName.empty());
    EXPECT_EQ(side.discovered, 0);

    // The references taken above must not be used after this call, which empties the slots.
    m.Clear();
    EXPECT_EQ(m.count, 0);
    EXPECT_EQ(m.lines[0], nullptr);
    EXPECT_TRUE(m.GetLinesOfType(NAV_TRAFFIC).empty());
}

TEST(NavLineManager, AtMostThirtyThreeLinesAndACentreRouteIsRequired) {
    Track t;
    t.line("CENTER_ROUTE", square());
    // With 8 fixed slots, 33 - 8 = 25 of these 30 fit: traffic_0 to traffic_24 in slots 8 to 32.
    // The other five are dropped and Load still succeeds.
    for (int k = 0; k < 30; ++k) t.line("traffic_" + std::to_string(k), {{0, 0, 0}, {0, 0, 2000.f}});
    NavLineManager m;
    ASSERT_TRUE(m.Load(t.Root));
    EXPECT_EQ(m.count, NavLineManager::kMaxLines);
    EXPECT_EQ(m.lines[32]->name, "traffic_24");
    EXPECT_EQ(m.lines[32]->openLine, 1);
    EXPECT_EQ(m.FindLineByName("traffic_25"), -1);

    Track none;
    none.line("camera_customspline", square());
    // The same manager is loaded again, so the null slot 0 also proves that the earlier centre
    // route was discarded. A failed Load still keeps the lines it did find, here the camera line
    // in slot 1.
    EXPECT_FALSE(m.Load(none.Root));
    EXPECT_EQ(m.lines[0], nullptr);
    ASSERT_NE(m.lines[1], nullptr);
    Track single;
    // One point makes no segment, so a centre route like this fails Load just as a missing one
    // does.
    single.line("CENTER_ROUTE", {{1, 2, 3}});
    EXPECT_FALSE(m.Load(single.Root));
    m.BuildLines(nullptr); // lines too short to build are skipped
    // Queries on a line that cannot be used answer with -1 or a zero vector, so callers have to
    // check for those values.
    EXPECT_EQ(m.GetNextPointIndex(0, 0), -1);
    EXPECT_EQ(m.FindNearestSegment(0, {0, 0, 0}).end, -1);
    expectNear(m.GetSegmentDirection(0, 0, false), {0, 0, 0});
}

TEST(NavLineManager, IndicesWrap) {
    Loaded l;
    const NavLineManager& m = l.Lines;
    // Only valid indices wrap: 15 goes on to 0 and 0 back to 15. One past the end (16) and -1 are
    // refused with -1, not folded back into the range.
    struct Case {
        int i, next, prev;
    } cases[] = {{0, 1, 15}, {7, 8, 6}, {15, 0, 14}, {16, -1, -1}, {-1, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(m.GetNextPointIndex(0, c.i), c.next) << c.i;
        EXPECT_EQ(m.GetPrevPointIndex(0, c.i), c.prev) << c.i;
        EXPECT_EQ(m.GetAdjacentPointIndex(0, c.i, true), c.next) << c.i;
        EXPECT_EQ(m.GetAdjacentPointIndex(0, c.i, false), c.prev) << c.i;
    }
    EXPECT_EQ(m.GetNextPointIndex(5, 0), -1); // an empty slot
    EXPECT_FLOAT_EQ(m.GetLineLength(0), 16000.f);
    // remaining runs to the loop's closing point, so the last point still has the closing segment
    // of 1000 ahead of it.
    EXPECT_FLOAT_EQ(m.lines[0]->remaining[15], 1000.f);
    // The span runs forward across the wrap: 14, 15, 0, 1, 2 makes four segments.
    EXPECT_FLOAT_EQ(m.GetSpanLength(0, 14, 2), 4000.f);
    EXPECT_FLOAT_EQ(m.GetSpanLength(0, 2, 5), 3000.f);
    // Equal indices mean no distance, not a whole lap.
    EXPECT_FLOAT_EQ(m.GetSpanLength(0, 3, 3), 0.f);
    // A segment is named by the point it ends at. Index 0 is the closing segment from point 15 at
    // z = 1000 to the origin, hence -z.
    expectNear(m.GetSegmentVectorXZ(0, 0), {0, 0, -1000});
    // The flag reverses the direction: the segment ending at point 5 runs along +z, so the answer
    // is -z.
    expectNear(m.GetSegmentDirection(0, 5, true), {0, 0, -1});
    expectNear(m.GetSegmentDirection(0, -1, false), {0, 0, 0});
}

TEST(NavLineManager, NearestSegment) {
    Loaded l;
    const NavLineManager& m = l.Lines;
    // The nearer end point decides inside a bend, not the nearer line. (3900, 150) is only 100
    // from the segment ending at 5 and 150 from the one ending at 4, yet 4 wins because its end is
    // about 180 away against 856. At (3950, 600) the ends are about 602 and 403 away, so 5 wins.
    struct Case {
        const char* what;
        vector3df p;
        int end, start;
    } cases[] = {
        {"on a straight", {2500, 0, 40}, 3, 2},
        {"exactly on point 2: the segment ending there", {2000, 0, 0}, 2, 1},
        {"in the wedge outside a bend", {4500, 0, -700}, 5, 4},
        {"inside the bend: the candidate whose end is nearer", {3900, 0, 150}, 4, 3},
        {"inside the bend, nearer the next end", {3950, 0, 600}, 5, 4},
        {"before point 0, on the closing segment", {-30, 0, 400}, 0, 15},
        {"far away and high up", {2000, 90000, -50000}, 2, 1},
    };
    for (const Case& c : cases) {
        const NavSegment s = m.FindNearestSegment(0, c.p);
        EXPECT_EQ(s.end, c.end) << c.what;
        EXPECT_EQ(s.start, c.start) << c.what;
    }
}

TEST(NavLineManager, SegmentParametersAndUpdates) {
    Loaded l;
    const NavLineManager& m = l.Lines;
    float t0 = 0, t1 = 0;
    // t1 is the position along the segment ending at point 3, (2250 - 2000) / 1000. t0 is the same
    // position measured on the segment before it, (2250 - 1000) / 1000, so a value above 1 lies
    // past that segment's end. The sideways 99 has no influence.
    m.GetSegmentParameters(0, 3, {2250, 0, 99}, t0, t1);
    EXPECT_FLOAT_EQ(t0, 1.25f);
    EXPECT_FLOAT_EQ(t1, 0.25f);
    // Here the parameter starts at point 2 and runs towards the next point, or with false towards
    // the previous one, which makes the same position negative.
    EXPECT_FLOAT_EQ(m.GetSegmentParameter(0, 2, true, {2250, 0, 0}), 0.25f);
    EXPECT_FLOAT_EQ(m.GetSegmentParameter(0, 2, false, {2250, 0, 0}), -0.25f);
    // The index moves to a neighbour once the position leaves its segment: x = 3200 is past point
    // 3 and gives 4, x = 1900 is before point 2 and gives 2. The last case stays on the closing
    // segment, index 0.
    struct Case {
        int i;
        vector3df p;
        int expected;
    } cases[] = {{3, {2500, 0, 0}, 3}, {3, {3200, 0, 0}, 4}, {3, {1900, 0, 0}, 2}, {0, {0, 0, 500}, 0}};
    for (const Case& c : cases) EXPECT_EQ(m.UpdateSegmentIndex(0, c.i, c.p), c.expected) << c.p.X;
}

TEST(NavLineManager, AdvanceAlongTheLine) {
    // Index and position are both updated by the call. For the last case, 1500 + 3000 passes the
    // corner at 4000 by 500; heading +z there, right is -x, so a lateral of -100 ends at x = 4100.
    // A distance above the loop's 16000 is not walked at all; the position is only projected onto
    // its segment, keeping its height.
    struct Case {
        const char* what;
        int i;
        vector3df p;
        float distance, lateral;
        int endI;
        vector3df end;
    } cases[] = {
        {"within the segment", 1, {500, 0, 0}, 200, 0, 1, {700, 0, 0}},
        {"over several points", 1, {500, 0, 0}, 2700, 0, 4, {3200, 0, 0}},
        {"round the bend", 1, {500, 0, 0}, 3700, 0, 5, {4000, 0, 200}},
        {"backwards past point 0", 1, {500, 0, 0}, -700, 0, 0, {0, 0, 200}},
        {"backwards over several points", 6, {4000, 0, 1500}, -2000, 0, 4, {3500, 0, 0}},
        {"longer than the loop only projects", 1, {500, 17, 60}, 16001, 0, 1, {500, 17, 0}},
        {"sideways to the right", 1, {500, 0, 0}, 0, 100, 1, {500, 0, 100}},
        {"on and sideways after the bend", 2, {1500, 0, 0}, 3000, -100, 5, {4100, 0, 500}},
    };
    Loaded l;
    for (const Case& c : cases) {
        int i = c.i;
        vector3df p = c.p;
        const vector3df r = l.Lines.AdvanceAlongLine(0, i, p, c.distance, c.lateral);
        EXPECT_EQ(i, c.endI) << c.what;
        expectNear(r, c.end);
        expectNear(p, c.end);
        // Measured with the updated index, so this also shows that the sideways step was taken
        // relative to the final segment and not the first one.
        if (c.lateral != 0.f) EXPECT_NEAR(l.Lines.GetLateralOffset(0, i, p), c.lateral, kEps) << c.what;
    }
    // a long generated loop: many points crossed without recursion
    std::vector<vector3df> ring;
    for (int k = 0; k < 20000; ++k) {
        const float a = 6.2831853f * k / 20000.f;
        ring.emplace_back(100000.f * std::cos(a), 0.f, 100000.f * std::sin(a));
    }
    Loaded big({{"traffic_ring", ring}});
    const int n = big.Lines.FindLineByName("traffic_ring");
    // The segment ending at point 1 starts at point 0, so index and position agree before the
    // walk.
    int i = 1;
    vector3df p = ring[0];
    big.Lines.AdvanceAlongLine(n, i, p, big.Lines.GetLineLength(n) * 0.5f, 0.f);
    // Half the length leads to the opposite side of the circle, near point 10000. Points are about
    // 31 apart, so the tolerances on Z and on the index allow a few segments of rounding error
    // built up over 10000 steps.
    EXPECT_NEAR(p.X, -100000.f, 1.f);
    EXPECT_NEAR(p.Z, 0.f, 200.f);
    EXPECT_NEAR(i, 10001, 5);
}

TEST(NavLineManager, NearestLaneAndLateralOffsets) {
    Loaded l;
    // The 13 lanes lie 250 apart with lane 6 on the line, so lane k is at (k - 6) * 250. An exact
    // half goes to the lower lane: 125 stays in 6 and -125 falls to 5. Values beyond the outer
    // lanes are clamped, as 5000 is to lane 12.
    struct Case {
        float lateral;
        int lane;
    } cases[] = {{0, 6}, {125, 6}, {-125, 5}, {126, 7}, {1500, 12}, {5000, 12}, {-1376, 0}, {-1374, 1}};
    for (const Case& c : cases) {
        const vector3df p(500, 0, c.lateral); // right of the first straight is +z
        EXPECT_NEAR(l.Lines.GetLateralOffset(0, 1, p), c.lateral, 1e-3f);
        EXPECT_EQ(l.Lines.GetNearestLane(0, 1, p), c.lane) << c.lateral;
    }
}

TEST(NavLineManager, LaneFreeNeedsTheNextPointOnTheCentreRouteOnly) {
    Loaded l({{"traffic_1", square()}});
    NavLineManager& m = l.Lines;
    const int traffic = m.FindLineByName("traffic_1");
    for (int n : {0, traffic}) {
        std::vector<NavLanePoint>& lane = m.lines[n]->lanes[6];
        // Clears the lane first, so that only the flags set below can make it free.
        for (NavLanePoint& p : lane) p.free = 0;
        lane[4].free = lane[5].free = 1;
        // Segment 5 runs from point 4 to point 5, and both are free. That is enough for the
        // traffic line, while the centre route also needs point 6, still blocked here.
        EXPECT_EQ(m.IsLaneFree(n, 5, 6), n != 0) << n;
        lane[6].free = 1;
        EXPECT_TRUE(m.IsLaneFree(n, 5, 6)) << n;
        lane[4].free = 0;
        EXPECT_FALSE(m.IsLaneFree(n, 5, 6)) << n;
    }
    // Valid lanes are 0 to 12; one past them reads as not free.
    EXPECT_FALSE(m.IsLaneFree(0, 5, 13));
    // a traffic line has lane 6 only
    EXPECT_EQ(m.lines[traffic]->lanes[3][2].position, vector3df());
    expectNear(m.lines[0]->lanes[3][2].position, {2000, 0, -750});
}

TEST(NavLineManager, SideRouteJoinsAndDistances) {
    Loaded l({{"shortcut_customspline", {{2500, 0, 300}, {3500, 0, 1500}}}});
    const NavLineManager& m = l.Lines;
    const int s = m.FindLineByName("shortcut_customspline");
    const NavLine& side = *m.lines[s];
    EXPECT_EQ(side.type, NAV_CUSTOM_SPLINE);
    // The route leaves at the start of the centre segment nearest its first point (2 to 3) and
    // rejoins at the end of the one nearest its last point (5 to 6). Those two centre points are
    // added at its ends, which turns two points into four.
    EXPECT_EQ(side.joinStart, 2);
    EXPECT_EQ(side.joinEnd, 6);
    ASSERT_EQ(side.pointCount, 4);
    expectNear(side.points[0], {2000, 0, 0});
    expectNear(side.points[3], {4000, 0, 2000});
    // point 0's lanes turn the other way: its segment is the closing one, run backwards
    expectNear(side.lanes[8][0].position, {2000.f - 353.553f, 0, 353.553f});
    // Lanes are offset at right angles to the segment ending at their point. From point 0 to 1 the
    // step is (500, 300), so its right is (-300, 500) / 583.1, and lane 8 at 500 gives (-257.248,
    // 428.746).
    expectNear(side.lanes[8][1].position, {2500.f - 257.248f, 0, 300.f + 428.746f});

    // The three segments of the joined route: from the leaving point, between the two given
    // points, and on to the rejoining point.
    const float l0 = std::sqrt(500.f * 500 + 300 * 300), l1 = std::sqrt(1000.f * 1000 + 1200 * 1200),
                l2 = std::sqrt(500.f * 500 + 500 * 500);
    // The 10000 is what remains of the lap from rejoining point 6: 16000 - 6000. On a side route
    // the call also moves the position to that point, while on the other lines it leaves it alone.
    struct Case {
        const char* what;
        int n, i;
        vector3df p;
        float distance;
        vector3df after; // p afterwards
    } cases[] = {
        {"side route: to its end, then on from the rejoining point", s, 2, {3000, 0, 900},
         l1 * 0.5f + l2 + 10000.f, {4000, 0, 2000}},
        {"side route from point 0", s, 0, {1900, 0, 0}, 100.f + l0 + l1 + l2 + 10000.f, {4000, 0, 2000}},
        {"centre route", 0, 3, {2500, 0, 0}, 13500.f, {2500, 0, 0}},
        {"centre route, a lap's end", 0, 0, {0, 0, 100}, 100.f, {0, 0, 100}},
        {"traffic line: measured on the centre route", m.FindLineByName("traffic_1"), 7, {2500, 0, 100}, 13500.f,
         {2500, 0, 100}},
    };
    // The shortcut has to come first here too, so that it gets the same slot as in the set above
    // and the index s is valid for both.
    Loaded withTraffic({{"shortcut_customspline", {{2500, 0, 300}, {3500, 0, 1500}}},
                        {"traffic_1", {{0, 0, 100}, {4000, 0, 100}}}});
    for (const Case& c : cases) {
        vector3df p = c.p;
        // The first set has no traffic_1, so its lookup in the table gives -1, and this line
        // replaces it with the slot from the set that does.
        const int n = c.n < 0 ? withTraffic.Lines.FindLineByName("traffic_1") : c.n;
        EXPECT_NEAR(withTraffic.Lines.GetDistanceAlongLine(n, c.i, p), c.distance, 0.05f) << c.what;
        expectNear(p, c.after);
    }
    // This distance stays on the side route and stops at its last point, with no centre route part
    // added.
    EXPECT_NEAR(m.GetDistanceToLastPoint(s, 3, {3750, 0, 1750}), l2 * 0.5f, 0.01f);
    EXPECT_NEAR(m.GetDistanceToLastPoint(s, 1, {2250, 0, 150}), l0 * 0.5f + l1 + l2, 0.01f);
    // With true the closing segment counts, 16000 - 2500; with false the end is point 15, 15000 -
    // 2500.
    EXPECT_FLOAT_EQ(m.GetDistanceToLineEnd(0, 3, {2500, 0, 0}, true), 13500.f);
    EXPECT_FLOAT_EQ(m.GetDistanceToLineEnd(0, 3, {2500, 0, 0}, false), 12500.f);
    expectNear(m.ProjectOntoLine(0, 3, {2500, 33, 70}, 0.f), {2500, 33, 0});
    // The last argument is a fraction of the segment added to the projected position: 0.25 of 1000
    // moves x from 2500 to 2750. The height is kept, even for the invalid index below.
    expectNear(m.ProjectOntoLine(0, 3, {2500, 33, 70}, 0.25f), {2750, 33, 0});
    expectNear(m.ProjectOntoLine(0, -1, {2500, 33, 70}, 0.25f), {0, 33, 0});
}

TEST(NavLineManager, ZeroLengthSegmentsNeitherDivideNorLoop) {
    std::vector<vector3df> points = square();
    // Later points move up by one, so the segment ending at 3 has no length and x = 3000 is now
    // point 4.
    points.insert(points.begin() + 2, points[2]); // points 2 and 3 coincide
    Loaded l({{"traffic_z", points}});
    NavLineManager& m = l.Lines;
    const int n = m.FindLineByName("traffic_z");
    // The position is 500 off the line, but a segment without length has no side to measure from,
    // so the answer is 0 and not a division by zero.
    EXPECT_FLOAT_EQ(m.GetLateralOffset(n, 3, {2000, 0, 500}), 0.f);
    EXPECT_FLOAT_EQ(m.GetSegmentParameter(n, 2, true, {2500, 0, 0}), 0.f);
    expectNear(m.GetSegmentDirection(n, 3, false), {0, 0, 0});
    int i = 1;
    vector3df p(500, 0, 0);
    m.AdvanceAlongLine(n, i, p, 2000.f, 0.f);
    expectNear(p, {2500, 0, 0});
    // The walk crosses the doubled point and stops between points 3 and 4; on the plain square the
    // same walk would end on index 3.
    EXPECT_EQ(i, 4);
    const float d = m.GetDistanceAlongLine(n, 4, p);
    EXPECT_TRUE(std::isfinite(d));
}

TEST(NavLineManager, LaneFlagsFollowTheFloorAndTheWalls) {
    // the square over a floor at 50 reaching 1300 beyond the route, a wall 700 to the right of the
    // first straight (facing the route) with a gap from x = 1500 to 2500
    PlacedNode* collision = group("collision");
    addSurface(collision, "Collision_Floor", quad(-1300, -1300, 5300, 5300, 50));
    // Two wall pieces leave the gap, both with normals towards the route. Point 1 at x = 1000 lies
    // beside the first piece and point 2 at x = 2000 in the gap, which is why the cases use these
    // two points.
    std::vector<core::triangle3df> walls = wall({-500, 0, 700}, {1500, 0, 700}, -100, 300, {0, 0, -1});
    for (const core::triangle3df& t : wall({2500, 0, 700}, {4500, 0, 700}, -100, 300, {0, 0, -1})) walls.push_back(t);
    addWall(collision, "Collision_Wall", walls);
    // The world takes over the reference to the collision node, so this test does not drop it.
    CollisionWorld world(collision, nullptr);
    Track t;
    t.line("CENTER_ROUTE", square());
    NavLineManager m;
    ASSERT_TRUE(m.Load(t.Root));
    // The route points are at height 0 and the floor at 50, so the expected heights show that
    // lanes are set on the floor. Lane 0 at -1500 is beyond the floor's edge at -1300, so it is
    // blocked and borrows the height of lane 6.
    m.BuildLines(&world);
    const NavLine& centre = *m.lines[0];
    struct Case {
        const char* what;
        int lane, point;
        bool free;
        float height;
    } cases[] = {
        {"the line itself", 6, 1, true, 50},
        {"a lane well inside the wall", 7, 1, true, 50},
        {"250 short of the wall", 8, 1, false, 50},
        {"the same lane in the gap", 8, 2, true, 50},
        {"behind the wall: the tests see its back only", 9, 1, true, 50},
        {"beyond the floor on the left: lane 6's height", 0, 1, false, 50},
        {"near the floor's edge", 1, 1, true, 50},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centre.lanes[c.lane][c.point].free != 0, c.free) << c.what;
        EXPECT_FLOAT_EQ(centre.lanes[c.lane][c.point].position.Y, c.height) << c.what;
        // On the first straight, which runs along z = 0, the lane offset is simply the Z
        // coordinate.
        EXPECT_NEAR(centre.lanes[c.lane][c.point].position.Z, NavLine::LaneOffset(c.lane), 0.01f) << c.what;
    }
}

class SampleNavigation : public tracktest::SampleTrackFixture {
protected:
    static void SetUpTestSuite() { generateOnce("Alps"); }
};

TEST_F(SampleNavigation, ProjectionsListEveryTrafficPointOnceAndTheOpenLineIsOpen) {
    collada::CRootSceneNode* track = load(*s_track->file("Alps.bdae"), "Alps.bdae");
    collada::CRootSceneNode* collision = load(*s_track->file("AlpsCol.bdae"), "AlpsCol.bdae");
    ASSERT_TRUE(track && collision);
    NavLineManager m;
    ASSERT_TRUE(m.Load(track));
    collision->grab(); // the world takes a reference over
    // The lines must be loaded before the world is made, since the world finds the lines its
    // floors name through this lookup. BuildLines comes last because it needs the finished world.
    CollisionWorld world(collision, track, [&m](const char* name) { return m.FindLineByName(name); });
    m.BuildLines(&world);

    const std::vector<NavLine*> traffic = m.GetLinesOfType(NAV_TRAFFIC);
    ASSERT_EQ(traffic.size(), 2u);
    EXPECT_EQ(traffic[0]->openLine, 0);
    EXPECT_EQ(traffic[1]->openLine, 1);
    std::map<std::pair<int, int>, int> seen;
    // The centre route stores which points of the other lines project onto it, listed per centre
    // point. Counting each pair of line and point reveals both missing and doubled entries.
    for (const auto& list : m.lines[0]->trafficProjections)
        for (const sTrafficPointProjection& p : list) ++seen[{p.lineIndex, p.pointIndex}];
    size_t points = 0;
    for (const NavLine* line : traffic) {
        points += static_cast<size_t>(line->pointCount);
        for (int i = 0; i < line->pointCount; ++i) EXPECT_EQ((seen[{line->index, i}]), 1) << line->name << " " << i;
    }
    // The loop above has looked up each traffic point, so an equal size means that no projection
    // names any other line or point.
    EXPECT_EQ(seen.size(), points);
    size_t cameraPoints = 0;
    for (const auto& list : m.lines[0]->cameraProjections) cameraPoints += list.size();
    // Only the total is compared for the camera line, not whether each point occurs once.
    EXPECT_EQ(cameraPoints, static_cast<size_t>(m.lines[NavLineManager::kCameraLine]->pointCount));

    // every start line and the side route are there; the side route joins the centre route
    for (int k = 0; k < 6; ++k) ASSERT_NE(m.lines[NavLineManager::kFirstStartLine + k], nullptr) << k;
    const std::vector<NavLine*> side = m.GetLinesOfType(NAV_CUSTOM_SPLINE);
    ASSERT_EQ(side.size(), 1u);
    EXPECT_GE(side[0]->joinStart, 0);
    EXPECT_GE(side[0]->joinEnd, 0);
    // the shortcut floor names the side route
    const int shortcutFloor = 1;
    ASSERT_GT(world.GetFloors().size(), 1u);
    core::vector3df p = side[0]->points[side[0]->pointCount / 2];
    TriangleSection under;
    ASSERT_TRUE(world.FindFloorNear(p, 500, 1000, true, &under, true));
    // The floor under the middle of the side route carries the slot that the name lookup returned
    // when the world was made.
    EXPECT_EQ(under.navLineIndex, side[0]->index);
    (void)shortcutFloor;

    // the road is drivable along the centre line, the lanes beyond the floor hardly ever
    int centreFree = 0, outerFree = 0;
    const NavLine& centre = *m.lines[0];
    for (int k = 0; k < centre.pointCount; ++k) {
        centreFree += centre.lanes[6][k].free;
        outerFree += centre.lanes[0][k].free + centre.lanes[12][k].free;
    }
    EXPECT_GT(centreFree, centre.pointCount * 9 / 10);
    // The sum covers two lanes, so a fifth of the point count allows about a tenth of their points
    // to be free.
    EXPECT_LT(outerFree, centre.pointCount / 5);
}

TEST(NavLineManager, PointGridFindsTheSameSegmentAsThePlainScan) {
    // One fixed seed drives both the loop and the positions, and a failure prints it, so a failing
    // case can be repeated.
    const unsigned seed = 20261218u;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    // a wiggly loop with bends, a doubled point and a hairpin, then positions near it, on its
    // points, far away and high above
    std::vector<vector3df> loop;
    for (int k = 0; k < 600; ++k) {
        const float a = 6.2831853f * k / 600.f;
        const float r = 30000.f + 4000.f * std::sin(7.f * a) + 300.f * unit(rng);
        loop.emplace_back(r * std::cos(a), 200.f * std::sin(3.f * a), r * std::sin(a));
        // Makes points 100 and 101 coincide, so the grid also has to agree with the scan where two
        // points tie.
        if (k == 100) loop.push_back(loop.back());
    }
    Loaded l({{"traffic_wiggle", loop}});
    const NavLineManager& m = l.Lines;
    for (int n : {0, m.FindLineByName("traffic_wiggle")}) {
        // Without a grid the comparison below would prove nothing.
        ASSERT_FALSE(m.lines[n]->pointGrid.empty());
        for (int k = 0; k < 3000; ++k) {
            vector3df p;
            const int kind = k % 4;
            // The loop has 601 points, a number sharing no factor with the four kinds, so over
            // 3000 rounds each kind meets each of its points. On the 16-point square a kind meets
            // the same four points again and again.
            const vector3df& near = m.lines[n]->points[static_cast<size_t>(k) % m.lines[n]->points.size()];
            if (kind == 0) p = near;
            else if (kind == 1) p = near + vector3df(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f) * 3000.f;
            else if (kind == 2) p = vector3df(unit(rng) - 0.5f, 0.f, unit(rng) - 0.5f) * 200000.f;
            else p = near + vector3df(0.f, 50000.f * unit(rng), 0.f);
            const NavSegment a = m.FindNearestSegment(n, p), b = m.FindNearestSegmentLinear(n, p);
            ASSERT_EQ(a.end, b.end) << "seed " << seed << " line " << n << " at " << p.X << "," << p.Y << "," << p.Z;
            ASSERT_EQ(a.start, b.start);
        }
    }
    // Comparisons with NaN are false, so no point can count as nearer; both searches still have to
    // return the same answer.
    const NavSegment nan = m.FindNearestSegment(0, {NAN, 0.f, NAN});
    EXPECT_EQ(nan.end, m.FindNearestSegmentLinear(0, {NAN, 0.f, NAN}).end);
}

TEST(NavLineManager, FloorsNameTheirLinesThroughTheGameLinesByDefault) {
    NavLineManager* game = NavLineManager::ManageInstance();
    Track t;
    t.line("CENTER_ROUTE", square());
    t.line("shortcut_customspline", {{2500, 0, 300}, {3500, 0, 1500}});
    // Loading is enough here: the floors need only the names and slots, so BuildLines is not
    // called.
    ASSERT_TRUE(game->Load(t.Root));
    PlacedNode* collision = group("collision");
    addSurface(collision, "Collision_Floor", quad(-1000, -1000, 5000, 5000, 0), "CENTER_ROUTE");
    addSurface(collision, "CollisionFloor_shortcut", quad(2400, 200, 3600, 1600, 10), "shortcut_customspline");
    {
        // No lookup is passed, so floor names are resolved through the shared instance, which
        // therefore had to be loaded first. The inner scope ends the world before that instance is
        // given up.
        CollisionWorld world(collision, nullptr);
        TriangleSection under;
        vector3df p(3000, 100, 900);
        // Both floors lie under this position, at 0 and 10, and the higher one is found. Its line
        // is the first after the fixed slots, hence 8; the second position has only the large
        // floor below it.
        ASSERT_TRUE(world.FindFloorNear(p, 500, 500, true, &under, true));
        EXPECT_EQ(under.navLineIndex, 8);
        p.set(500, 100, 4000);
        ASSERT_TRUE(world.FindFloorNear(p, 500, 500, true, &under, true));
        EXPECT_EQ(under.navLineIndex, 0);
    }
    NavLineManager::ManageInstance(true);
}

} // namespace nav_line_manager_test
