// The ready-made animators that follow a rule in time: fly circle, fly straight, follow spline,
// rotation, texture and deletion; their attribute exchange and copies.
#include "SceneNodeTestSupport.h"
#include "support/TestSupport.h"
#include "zorvik/video/MaterialTestSupport.h"

#include "CAttributes.h"
#include "scene/CSceneManager.h"
#include "scene/CSceneNodeAnimatorDeletion.h"
#include "scene/CSceneNodeAnimatorFlyCircle.h"
#include "scene/CSceneNodeAnimatorFlyStraight.h"
#include "scene/CSceneNodeAnimatorFollowSpline.h"
#include "scene/CSceneNodeAnimatorRotation.h"
#include "scene/CSceneNodeAnimatorTexture.h"
#include "video/CNullDriver.h"
#include "video/CNullTexture.h"

#include <cmath>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace path_animator_test {

using namespace scenetest;

namespace {

using qxtest::adopt;

// The returned pointer takes over the creation reference, so callers have nothing to drop.
boost::intrusive_ptr<io::CAttributes> newAttributes() { return adopt(new io::CAttributes()); }

// Attribute name of a numbered entry: the prefix and one character of code number.
std::string numbered(const char* prefix, u32 number) {
    // The number goes through unsigned char, so it wraps at 256. numbered("Point", 1) is six
    // characters long and ends in the character with code 1, not in the digit '1', whose code is
    // 49.
    return std::string(prefix) + static_cast<char>(static_cast<unsigned char>(number));
}

// Keeps the stored order, so a comparison with an expected list also fixes the order in which an
// animator writes its attributes.
std::vector<std::string> attributeNames(io::IAttributes& attributes) {
    std::vector<std::string> names;
    for (s32 i = 0; i < attributes.getAttributeCount(); ++i) names.emplace_back(attributes.getAttributeName(i));
    return names;
}

// The value sets the editor bit. With it the spline and texture animators write one empty entry
// after their last one, for an editor to fill in.
const io::SAttributeOptions EditorOptions{2};

// Kept as f32 so that the speed computed from it has the type the animator takes.
constexpr f32 Pi = 3.14159265f;

// ---- fly circle ----

TEST(FlyCircleAnimator, PositionsFollowTheCircleAboutItsAxis) {
    // The position is the centre plus radius times (cosine times cosine axis plus sine times sine
    // axis), with the angle being speed times elapsed time. For the Y axis at 1500 the angle is a
    // quarter turn, so the cosine is 0 and the sine 1, and 10 times (0, 0, -1) added to (1, 2, 3)
    // gives (1, 2, -7).
    struct Case {
        // Two rows use lengths 5 and 2, to show that the length of the direction changes neither
        // the radius nor the speed.
        core::vector3df direction;
        u32 time;
        core::vector3df expected;
    };
    // Centre (1, 2, 3), radius 10, a quarter turn per 1000 ms, started at 500.
    // Axis along Y: sine axis (0, 0, -1), cosine axis (-1, 0, 0).
    // Axis along X: sine axis (0, 0, 1), cosine axis (0, -1, 0).
    const Case cases[] = {
        {{0, 1, 0}, 500, {-9, 2, 3}},   {{0, 1, 0}, 1500, {1, 2, -7}},  {{0, 1, 0}, 2500, {11, 2, 3}},
        {{0, 5, 0}, 3500, {1, 2, 13}},  {{0, 1, 0}, 4500, {-9, 2, 3}},  {{1, 0, 0}, 500, {1, -8, 3}},
        {{2, 0, 0}, 1500, {1, 2, 13}},  {{1, 0, 0}, 2500, {1, 12, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction.X << " " << c.direction.Y << " time " << c.time);
        // Pi / 2000 radians per millisecond gives the quarter turn in 1000 ms on which the table
        // is built.
        auto animator = adopt(new CSceneNodeAnimatorFlyCircle(500, {1, 2, 3}, 10.f, Pi / 2000.f, c.direction));
        auto node = adopt(new TestNode());
        animator->animateNode(node.get(), c.time);
        // The loose tolerance allows for float sine and cosine scaled by the radius of 10.
        expectNear(node->getPosition(), c.expected, 1e-3f);
    }
}

TEST(FlyCircleAnimator, AxesComeFromTheDirection) {
    auto alongY = adopt(new CSceneNodeAnimatorFlyCircle(0, {0, 0, 0}, 1.f, 1.f, {0, 3, 4}));
    // The direction (0, 3, 4) has length 5, so it is stored as (0, 0.6, 0.8).
    expectNear(alongY->getDirection(), {0, 0.6f, 0.8f});
    // (0, 0.6, 0.8) x (50, 0, 0) normalised
    expectNear(alongY->getVecV(), {0, 0.8f, -0.6f});
    // The second axis is the direction crossed with the first: (0, 0.6, 0.8) x (0, 0.8, -0.6) =
    // (-1, 0, 0). The three vectors are then perpendicular and of length one, which keeps the path
    // a true circle.
    expectNear(alongY->getVecU(), alongY->getDirection().crossProduct(alongY->getVecV()));

    // A zero direction from the constructor stays zero: the node stays at the centre.
    auto zero = adopt(new CSceneNodeAnimatorFlyCircle(0, {4, 5, 6}, 10.f, 0.01f, {0, 0, 0}));
    // With both axes zero the circle adds nothing to the centre, whatever the time or radius, and
    // no division by a zero length spoils the position.
    EXPECT_EQ(zero->getVecU(), core::vector3df(0, 0, 0));
    EXPECT_EQ(zero->getVecV(), core::vector3df(0, 0, 0));
    auto node = adopt(new TestNode());
    zero->animateNode(node.get(), 1234);
    EXPECT_EQ(node->getPosition(), core::vector3df(4, 5, 6));
    // A null node has to be accepted; the line passes by not crashing.
    zero->animateNode(nullptr, 10);
}

TEST(FlyCircleAnimator, AttributesRoundTripAndZeroDirectionCirclesAboutY) {
    // A length of 2 shows that the direction is written in its normalised form, (0, 0, 1).
    auto animator = adopt(new CSceneNodeAnimatorFlyCircle(700, {1, 2, 3}, 5.f, 0.25f, {0, 0, 2}));
    auto attributes = newAttributes();
    animator->serializeAttributes(attributes.get());
    // Neither the start time nor the two axes are written. Reading therefore has to work out the
    // axes again, and the start time can't be restored.
    EXPECT_EQ(attributeNames(*attributes), (std::vector<std::string>{"Center", "Radius", "Speed", "Direction"}));
    EXPECT_EQ(attributes->getVector3d("Direction"), core::vector3df(0, 0, 1));

    // Starts with other values throughout, so a member that reading leaves out keeps a wrong value
    // and is noticed.
    auto copy = adopt(new CSceneNodeAnimatorFlyCircle(9, {0, 0, 0}, 1.f, 1.f, {1, 0, 0}));
    copy->deserializeAttributes(attributes.get());
    EXPECT_EQ(copy->getCenter(), core::vector3df(1, 2, 3));
    EXPECT_EQ(copy->getRadius(), 5.f);
    EXPECT_EQ(copy->getSpeed(), 0.25f);
    EXPECT_EQ(copy->getStartTime(), 0u) << "reading restarts the circle at time 0";
    // Equal axes show that reading the direction also recalculates what is derived from it.
    expectNear(copy->getVecV(), animator->getVecV());
    expectNear(copy->getVecU(), animator->getVecU());

    // Directions within 1e-6 of zero read as the Y axis.
    for (const core::vector3df& tiny : {core::vector3df(0, 0, 0), core::vector3df(1e-7f, -1e-7f, 5e-7f)}) {
        // The same copy is read into twice, so the second direction has to replace what the first
        // one left.
        attributes->setVector3d("Direction", tiny);
        copy->deserializeAttributes(attributes.get());
        EXPECT_EQ(copy->getDirection(), core::vector3df(0, 1, 0));
        // The first axis for a direction along Y: (0, 1, 0) x (50, 0, 0) = (0, 0, -50),
        // normalised. The constructor keeps a zero direction, while reading swaps it for Y.
        expectNear(copy->getVecV(), {0, 0, -1});
    }
    // Just above the limit of 1e-6, so this short vector counts as a direction and is scaled up to
    // length one; the comparison below allows for rounding.
    attributes->setVector3d("Direction", {0, 1e-5f, 0});
    copy->deserializeAttributes(attributes.get());
    expectNear(copy->getDirection(), {0, 1, 0}, 1e-6f);
}

// ---- fly straight ----

TEST(FlyStraightAnimator, PositionsAlongTheWayOnceAndLooping) {
    // Without looping the node stays at the end once the time is up. With looping the elapsed time
    // is taken modulo the duration: at 10600 it is 10100, which leaves 100 of 1000 ms and so X =
    // 10. At exactly 1500 the remainder is 0, so a looping node is back at the start while the
    // other has arrived.
    struct Case {
        bool loop;
        u32 time;
        f32 expectedX;
    };
    // (0, 0, 0) to (100, 0, 0) in 1000 ms, started at 500.
    const Case cases[] = {
        {false, 500, 0.f},  {false, 750, 25.f},  {false, 1499, 99.9f}, {false, 1500, 100.f},
        {false, 9000, 100.f}, {true, 500, 0.f},  {true, 1250, 75.f},   {true, 1500, 0.f},
        {true, 1750, 25.f}, {true, 10600, 10.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << " time " << c.time);
        // A new animator and node per row, so no row depends on the position left by the one
        // before.
        auto animator = adopt(new CSceneNodeAnimatorFlyStraight({0, 0, 0}, {100, 0, 0}, 1000, c.loop, 500));
        auto node = adopt(new TestNode());
        animator->animateNode(node.get(), c.time);
        expectNear(node->getPosition(), {c.expectedX, 0, 0}, 1e-3f);
    }
}

TEST(FlyStraightAnimator, DirectionAndSpeedComeFromTheEnds) {
    auto animator = adopt(new CSceneNodeAnimatorFlyStraight({1, 1, 1}, {4, 5, 1}, 100, true, 0));
    // From (1, 1, 1) to (4, 5, 1) is (3, 4, 0), of length 5, which normalises to (0.6, 0.8, 0).
    expectNear(animator->getWayDirection(), {0.6f, 0.8f, 0});
    // Length divided by duration, 5 / 100, is the distance covered per millisecond.
    EXPECT_FLOAT_EQ(animator->getTimeFactor(), 0.05f);

    // Start equal to end: zero direction, the node stays at the start.
    auto still = adopt(new CSceneNodeAnimatorFlyStraight({3, 3, 3}, {3, 3, 3}, 100, true, 0));
    // A way of no length can't be normalised; the direction must come out as zero and not as NaN,
    // which would spread into the node's position.
    EXPECT_EQ(still->getWayDirection(), core::vector3df(0, 0, 0));
    auto node = adopt(new TestNode());
    still->animateNode(node.get(), 42);
    EXPECT_EQ(node->getPosition(), core::vector3df(3, 3, 3));
}

TEST(FlyStraightAnimator, WayOfNoDurationPlacesTheNodeAtTheEnd) {
    // Both modes need the check: a looping animator takes a remainder by the duration, and that
    // must not happen with zero.
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        auto animator = adopt(new CSceneNodeAnimatorFlyStraight({0, 0, 0}, {10, 20, 30}, 0, loop, 100));
        EXPECT_EQ(animator->getTimeFactor(), 0.f) << "no division by a zero duration";
        auto node = adopt(new TestNode());
        // Time 100 is the start itself, so even with nothing elapsed the node is placed at the end
        // and not at the beginning.
        for (u32 time : {100u, 101u, 5000u}) {
            animator->animateNode(node.get(), time);
            EXPECT_EQ(node->getPosition(), core::vector3df(10, 20, 30)) << "time " << time;
        }
    }
}

TEST(FlyStraightAnimator, AttributesRoundTripKeepingTheStartTime) {
    auto animator = adopt(new CSceneNodeAnimatorFlyStraight({1, 2, 3}, {1, 2, 13}, 2000, true, 77));
    auto attributes = newAttributes();
    animator->serializeAttributes(attributes.get());
    // The start time is not among the names, which is why the copy below keeps its own.
    EXPECT_EQ(attributeNames(*attributes), (std::vector<std::string>{"Start", "End", "TimeForWay", "Loop"}));
    // The duration is unsigned in the animator but travels as a signed integer attribute.
    EXPECT_EQ(attributes->getInt("TimeForWay"), 2000);

    // Start and end coincide here, so the copy begins with a zero direction that reading has to
    // recalculate.
    auto copy = adopt(new CSceneNodeAnimatorFlyStraight({0, 0, 0}, {0, 0, 0}, 5, false, 300));
    copy->deserializeAttributes(attributes.get());
    EXPECT_EQ(copy->getStart(), core::vector3df(1, 2, 3));
    EXPECT_EQ(copy->getEnd(), core::vector3df(1, 2, 13));
    EXPECT_EQ(copy->getTimeForWay(), 2000u);
    EXPECT_TRUE(copy->getLoop());
    // Differs from the fly circle animator, which goes back to time 0 when it reads its
    // attributes.
    EXPECT_EQ(copy->getStartTime(), 300u);
    expectNear(copy->getWayDirection(), {0, 0, 1});
    // Length 10 over 2000 ms, recalculated from the values just read, not stored.
    EXPECT_FLOAT_EQ(copy->getTimeFactor(), 0.005f);
}

// ---- follow spline ----

core::array<core::vector3df> squarePoints() {
    // The corners are listed in order round the square, and the spline closes the loop from the
    // last point back to the first.
    return {core::vector3df(0, 0, 0), core::vector3df(10, 0, 0), core::vector3df(10, 10, 0),
            core::vector3df(0, 10, 0)};
}

// Tightness scales the tangent at a point, which is the difference of its two neighbours. At 500
// ms with 0.5 the tangents are (5, -5, 0) and (5, 5, 0); an eighth of their difference is (0,
// -1.25, 0), added to the midpoint (5, 0, 0). With tightness 0 the tangents vanish and the point
// lies on the straight side.
TEST(FollowSplineAnimator, PositionsThroughThePointsWithTightness) {
    // The four points take 4000 ms, so the rows at 4000 and 4500 repeat those at 0 and 500 and
    // prove the wrap.
    struct Case {
        f32 tightness;
        u32 time;
        core::vector3df expected;
    };
    // One point per second from time 0 round the square. Half way between two points the
    // position is the midpoint plus (t1 - t2) / 8.
    const Case cases[] = {
        {0.5f, 0, {0, 0, 0}},        {0.5f, 1000, {10, 0, 0}},     {0.5f, 3000, {0, 10, 0}},
        {0.5f, 4000, {0, 0, 0}},     {0.5f, 500, {5, -1.25f, 0}},  {0.f, 500, {5, 0, 0}},
        {1.f, 500, {5, -2.5f, 0}},   {0.5f, 2500, {5, 11.25f, 0}}, {0.5f, 4500, {5, -1.25f, 0}},
        {0.5f, 3500, {-1.25f, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tightness " << c.tightness << " time " << c.time);
        auto animator = adopt(new CSceneNodeAnimatorFollowSpline(0, squarePoints(), 1.f, c.tightness));
        auto node = adopt(new TestNode());
        animator->animateNode(node.get(), c.time);
        expectNear(node->getPosition(), c.expected, 1e-4f);
    }

    // Speed 2 and a later start: the second point after 500 ms.
    auto fast = adopt(new CSceneNodeAnimatorFollowSpline(1000, squarePoints(), 2.f, 0.5f));
    // 500 ms after the start at two points per second is one whole point, so the result is the
    // second point itself.
    expectNear(fast->getPositionAt(1500), {10, 0, 0}, 1e-4f);
}

TEST(FollowSplineAnimator, FewPointsWrapCyclically) {
    // Two points: p0 = p2 and p3 = p1, so both tangents vanish.
    auto two = adopt(new CSceneNodeAnimatorFollowSpline(0, {core::vector3df(0, 0, 0), core::vector3df(10, 0, 0)},
                                                        1.f, 0.5f));
    expectNear(two->getPositionAt(500), {5, 0, 0});
    // A quarter of the way from the second point back to the first. Without tangents the weight of
    // the target is 3u² - 2u³ with u = 0.25, which is 0.15625, so X is 10 - 1.5625 = 8.4375.
    expectNear(two->getPositionAt(1250), {10 - 10 * (3 * 0.0625f - 2 * 0.015625f), 0, 0}, 1e-4f);

    // A single point leaves nothing to interpolate, so the node is put there at whatever time.
    auto one = adopt(new CSceneNodeAnimatorFollowSpline(0, {core::vector3df(7, 8, 9)}, 1.f, 0.5f));
    auto node = adopt(new TestNode());
    one->animateNode(node.get(), 12345);
    EXPECT_EQ(node->getPosition(), core::vector3df(7, 8, 9));

    auto none = adopt(new CSceneNodeAnimatorFollowSpline(0, {}, 1.f, 0.5f));
    // Moves the node away from (7, 8, 9), where the single point left it, so that the check below
    // shows an empty spline leaving the position untouched.
    node->setPosition(core::vector3df(1, 1, 1));
    none->animateNode(node.get(), 500);
    EXPECT_EQ(node->getPosition(), core::vector3df(1, 1, 1));
}

TEST(FollowSplineAnimator, HugeTimesStayOnThePath) {
    // Far beyond any point counter the position is still a finite point of the loop.
    auto animator = adopt(new CSceneNodeAnimatorFollowSpline(0, squarePoints(), 1e9f, 0.5f));
    // About 4.3e9 ms at 1e9 points per second is some 4.3e15 points, far more than a 32-bit
    // counter holds; a plain conversion to an integer index would overflow.
    const core::vector3df p = animator->getPositionAt(0xFFFFFFF0u);
    EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z));
    // At this tightness the curve swings out by 1.25 beyond the square, so X runs from -1.25 to
    // 11.25, and the limits leave a little room.
    EXPECT_GE(p.X, -2.f);
    EXPECT_LE(p.X, 12.f);
}

TEST(FollowSplineAnimator, PointAttributesUseCharacterCodes) {
    auto animator = adopt(new CSceneNodeAnimatorFollowSpline(40, squarePoints(), 2.f, 0.25f));
    auto attributes = newAttributes();
    animator->serializeAttributes(attributes.get());
    // The numbering starts at 1; code 0 would be a NUL and would end the name early.
    EXPECT_EQ(attributeNames(*attributes),
              (std::vector<std::string>{"Speed", "Tightness", numbered("Point", 1), numbered("Point", 2),
                                        numbered("Point", 3), numbered("Point", 4)}));
    EXPECT_FALSE(attributes->hasAttribute("Point1")) << "the number is a character code, not a digit";

    // Begins with one other point, so the comparison below also shows that reading replaces the
    // list and does not add to it.
    auto copy = adopt(new CSceneNodeAnimatorFollowSpline(900, {core::vector3df(1, 1, 1)}, 1.f, 1.f));
    copy->deserializeAttributes(attributes.get());
    EXPECT_EQ(copy->getPoints(), squarePoints());
    EXPECT_EQ(copy->getSpeed(), 2.f);
    EXPECT_EQ(copy->getTightness(), 0.25f);
    EXPECT_EQ(copy->getStartTime(), 900u);
}

// Writing adds an origin as the empty entry, and reading takes trailing origins off again. The
// cases bear out two limits: no more than two points go, and two points are always left. "origin
// last" is read as four points and comes back as two; "two origins last" is read as five and comes
// back as three.
TEST(FollowSplineAnimator, EditorRoundTripAddsAndDropsTheEmptyEntry) {
    // written goes into the first animator, readBack is what the second one holds after the
    // exchange. They differ where the added entry can't be told from a real point or is too near
    // the start to be dropped.
    struct Case {
        const char* label;
        core::array<core::vector3df> written;
        core::array<core::vector3df> readBack;
    };
    // The empty entry of the editor is a zero vector, so it looks the same as a real point at this
    // place.
    const core::vector3df origin(0, 0, 0);
    const Case cases[] = {
        {"square", squarePoints(), squarePoints()},
        {"two", {core::vector3df(1, 2, 3), core::vector3df(4, 5, 6)},
         {core::vector3df(1, 2, 3), core::vector3df(4, 5, 6)}},
        {"one", {core::vector3df(1, 2, 3)}, {core::vector3df(1, 2, 3), origin}},
        {"empty", {}, {origin}},
        // a real last point at the origin goes as well
        {"origin last", {core::vector3df(1, 0, 0), core::vector3df(2, 0, 0), origin},
         {core::vector3df(1, 0, 0), core::vector3df(2, 0, 0)}},
        {"two origins last", {core::vector3df(1, 0, 0), core::vector3df(2, 0, 0), origin, origin},
         {core::vector3df(1, 0, 0), core::vector3df(2, 0, 0), origin}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto animator = adopt(new CSceneNodeAnimatorFollowSpline(0, c.written, 1.f, 0.5f));
        auto attributes = newAttributes();
        animator->serializeAttributes(attributes.get(), &EditorOptions);
        // Speed and tightness, the points themselves, and the extra entry; with no points at all
        // that still makes three.
        EXPECT_EQ(attributes->getAttributeCount(), static_cast<s32>(2 + c.written.size() + 1));
        // The extra entry takes the next free number after the last point.
        EXPECT_EQ(attributes->getVector3d(numbered("Point", static_cast<u32>(c.written.size()) + 1).c_str()), origin);
        auto copy = adopt(new CSceneNodeAnimatorFollowSpline(0, {}, 1.f, 0.5f));
        // The reader needs the same options as the writer; the editor bit is what makes it drop
        // trailing origins.
        copy->deserializeAttributes(attributes.get(), &EditorOptions);
        EXPECT_EQ(copy->getPoints(), c.readBack);
    }

    // Without the editor bit nothing extra is written and nothing is dropped.
    auto animator = adopt(new CSceneNodeAnimatorFollowSpline(0, cases[4].written, 1.f, 0.5f));
    auto attributes = newAttributes();
    animator->serializeAttributes(attributes.get());
    auto copy = adopt(new CSceneNodeAnimatorFollowSpline(0, {}, 1.f, 0.5f));
    copy->deserializeAttributes(attributes.get());
    // The row "origin last" keeps its three points, including the real one at the origin. The
    // index 4 refers to the table above, so inserting a row before it changes what is checked
    // here.
    EXPECT_EQ(copy->getPoints(), cases[4].written);
}

TEST(FollowSplineAnimator, AtMost255PointsHaveNames) {
    core::array<core::vector3df> many;
    // 300 points go beyond the 255 character codes that are usable in a name.
    for (int i = 0; i < 300; ++i) many.emplace_back(static_cast<f32>(i), 0.f, 0.f);
    auto animator = adopt(new CSceneNodeAnimatorFollowSpline(0, many, 1.f, 0.5f));
    auto attributes = newAttributes();
    animator->serializeAttributes(attributes.get(), &EditorOptions);
    // The names are used up, so there is no room for the editor's empty entry either, although the
    // options ask for it.
    EXPECT_EQ(attributes->getAttributeCount(), 2 + 255);
    EXPECT_FALSE(attributes->hasAttribute("Point")) << "no name with a NUL character";
    auto copy = adopt(new CSceneNodeAnimatorFollowSpline(0, {}, 1.f, 0.5f));
    copy->deserializeAttributes(attributes.get());
    ASSERT_EQ(copy->getPoints().size(), 255u);
    // The point with number 255 is at index 254, and its X equals its index, so the first 255
    // points were kept in order.
    EXPECT_EQ(copy->getPoints()[254], core::vector3df(254, 0, 0));
}

// ---- rotation ----

TEST(RotationAnimator, AddsTheStepPerTenMilliseconds) {
    struct Step {
        u32 time;
        core::quaternion expected;
    };
    // The quaternion is the amount added per 10 ms, component by component; it is not multiplied
    // onto the rotation. From 100 to 150 that is five times, so X becomes 0.5, Z becomes -1 and W
    // goes from 1 to 1.05.
    auto animator = adopt(new CSceneNodeAnimatorRotation(100, core::quaternion(0.1f, 0.f, -0.2f, 0.01f)));
    auto node = adopt(new TestNode());
    node->setRotation(core::quaternion(0.f, 0.f, 0.f, 1.f));
    // The rows build on one another, as the same animator and node are used throughout. An update
    // adds for the time since the last one: 155 is half a step further, 255 another ten. Changing
    // the order changes the results.
    const Step steps[] = {
        {150, {0.5f, 0.f, -1.f, 1.05f}},
        {150, {0.5f, 0.f, -1.f, 1.05f}}, // the same time changes nothing
        {155, {0.55f, 0.f, -1.1f, 1.055f}},
        {255, {1.55f, 0.f, -3.1f, 1.155f}}, // not normalised
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "time " << s.time);
        animator->animateNode(node.get(), s.time);
        const core::quaternion& q = node->getRotation();
        EXPECT_NEAR(q.X, s.expected.X, 1e-5f);
        EXPECT_NEAR(q.Y, s.expected.Y, 1e-5f);
        EXPECT_NEAR(q.Z, s.expected.Z, 1e-5f);
        EXPECT_NEAR(q.W, s.expected.W, 1e-5f);
        // The last time moves forward with each update; were it to stay at 100, the second row
        // would add the five steps again.
        EXPECT_EQ(animator->getLastTime(), s.time);
    }
    animator->animateNode(nullptr, 999);
    // If the null node moved the time on, the next real update would miss the rotation for the
    // skipped interval.
    EXPECT_EQ(animator->getLastTime(), 255u) << "a null node changes nothing";
}

TEST(RotationAnimator, RotationAttributeRoundTripsAndDefaults) {
    auto animator = adopt(new CSceneNodeAnimatorRotation(0, core::quaternion(0.149438f, 0.f, 0.f, 0.988771f)));
    auto attributes = newAttributes();
    animator->serializeAttributes(attributes.get());
    EXPECT_EQ(attributeNames(*attributes), std::vector<std::string>{"Rotation"});
    auto copy = adopt(new CSceneNodeAnimatorRotation(5, core::quaternion()));
    copy->deserializeAttributes(attributes.get());
    EXPECT_EQ(copy->getRotation(), animator->getRotation());

    auto empty = newAttributes();
    copy->deserializeAttributes(empty.get());
    // Reading does not keep the old value when the attribute is absent. The components are in the
    // order X, Y, Z, W, so this is a half turn about Y and not the identity, whose W would be 1.
    EXPECT_EQ(copy->getRotation(), core::quaternion(0.f, 1.f, 0.f, 0.f)) << "a missing attribute";
}

// ---- texture ----

class TexturedNode : public TestNode {
public:
    // One material at index 0 and null for the others; the tests also set the member to null to
    // get a node without a material.
    boost::intrusive_ptr<video::CMaterial> getMaterial(u32 index) override { return index == 0 ? Material : nullptr; }
    boost::intrusive_ptr<video::CMaterial> Material;
};

// Sets up what the texture tests share: three textures, a renderer whose shader has a texture
// parameter and one without, and a node with a material of the first kind. The tests read the
// parameter back from the material to see which texture an animator chose.
class TextureAnimatorFixture : public materialtest::MaterialFixture {
protected:
    void SetUp() override {
        MaterialFixture::SetUp();
        for (int i = 0; i < 3; ++i) Textures.push_back(makeTexture(("t" + std::to_string(i)).c_str()));
        auto textured = materialtest::makeShader(Driver, "Textured", {{"DiffuseColor", video::ESPVT_FLOAT4},
                                                                     {"texture0", video::ESPVT_SAMPLER2D}});
        auto plain = materialtest::makeShader(Driver, "Plain", {{"DiffuseColor", video::ESPVT_FLOAT4}});
        TexturedRenderer = renderers().getMaterialRenderer(materialtest::buildSimple(renderers(), "Textured", {textured}));
        PlainRenderer = renderers().getMaterialRenderer(materialtest::buildSimple(renderers(), "Plain", {plain}));
        // Looked up by what the parameter is for, not by its name "texture0".
        TextureParameter = TexturedRenderer->getParameterIDBySemantic(video::ESPT_TEXTURE);
        // 0xffff stands for a parameter that was not found. Without it the later checks would have
        // nothing to read.
        ASSERT_NE(TextureParameter, 0xffff);
        Node = adopt(new TexturedNode());
        Node->Material = video::CMaterial::allocate(TexturedRenderer, "m");
    }
    void TearDown() override {
        // The node holds the material, so it goes first, then the renderers and textures, and the
        // base fixture is torn down last because these objects were built on what it set up.
        Node = nullptr;
        TexturedRenderer = PlainRenderer = nullptr;
        Textures.clear();
        MaterialFixture::TearDown();
    }

    static boost::intrusive_ptr<video::ITexture> makeTexture(const c8* name) {
        video::STextureDesc desc;
        desc.Width = desc.Height = 4;
        return adopt<video::ITexture>(new video::CNullTexture(name, nullptr, desc));
    }

    // The local reference ends with the function, so the raw pointer is good for comparing as long
    // as the material or the Textures list still holds the texture. It is null when the parameter
    // was cleared.
    video::ITexture* shownTexture() const {
        boost::intrusive_ptr<video::ITexture> out;
        EXPECT_TRUE(Node->Material->getParameter(TextureParameter, 0, out));
        return out.get();
    }

    CSceneNodeAnimatorTexture::TextureList Textures;
    boost::intrusive_ptr<video::CMaterialRenderer> TexturedRenderer;
    boost::intrusive_ptr<video::CMaterialRenderer> PlainRenderer;
    u16 TextureParameter = 0xffff;
    boost::intrusive_ptr<TexturedNode> Node;
};

// The frame is the elapsed time divided by 100. At 1750 that is 7, and 7 modulo 3 textures is
// frame 1. Without looping the last frame stays from the end time on, so 1300 shows frame 2 where
// the looping animator is back at 0.
TEST_F(TextureAnimatorFixture, CyclesFramesOverTimeAndStopsAtTheEnd) {
    struct Case {
        bool loop;
        u32 time;
        int frame;
    };
    // Three textures of 100 ms from time 1000: the end time is 1300.
    const Case cases[] = {
        {true, 1000, 0},  {true, 1099, 0}, {true, 1100, 1}, {true, 1250, 2}, {true, 1300, 0},
        {true, 1750, 1},  {false, 1000, 0}, {false, 1299, 2}, {false, 1300, 2}, {false, 99999, 2},
        {false, 1150, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << " time " << c.time);
        auto animator = adopt(new CSceneNodeAnimatorTexture(Textures, 100, c.loop, 1000));
        // 1000 plus three frames of 100 ms, the same with and without looping.
        EXPECT_EQ(animator->getEndTime(), 1300u);
        animator->animateNode(Node.get(), c.time);
        EXPECT_EQ(shownTexture(), Textures[c.frame].get());
    }
}

TEST_F(TextureAnimatorFixture, OneTextureAlwaysShowsAndNoDurationShowsTheLast) {
    // With one texture the frame is 0 at whatever time, so the wrap at 100 ms makes no visible
    // change.
    auto single = adopt(new CSceneNodeAnimatorTexture({Textures[1]}, 100, true, 0));
    for (u32 time : {0u, 50u, 100u, 12345u}) {
        single->animateNode(Node.get(), time);
        EXPECT_EQ(shownTexture(), Textures[1].get());
    }

    // Frames of no duration: the last texture, looping or not, before or after the start.
    for (bool loop : {true, false}) {
        auto instant = adopt(new CSceneNodeAnimatorTexture(Textures, 0, loop, 500));
        // Frames of no duration add nothing, so the end time equals the start time; a division by
        // the frame time must not take place.
        EXPECT_EQ(instant->getEndTime(), 500u);
        // 0 and 499 lie before the start, where the elapsed time would be negative; the last
        // texture is expected there too.
        for (u32 time : {0u, 499u, 500u, 501u}) {
            // Cleared before each update, because the texture left by the previous round would
            // otherwise let an animator that does nothing pass.
            Node->Material->setParameter(TextureParameter, 0, boost::intrusive_ptr<video::ITexture>());
            instant->animateNode(Node.get(), time);
            EXPECT_EQ(shownTexture(), Textures[2].get()) << "loop " << loop << " time " << time;
        }
    }
}

TEST_F(TextureAnimatorFixture, LeavesMaterialsWithoutTextureParameterAlone) {
    auto animator = adopt(new CSceneNodeAnimatorTexture(Textures, 100, true, 0));
    // This renderer has no texture parameter, so the animator finds no place to put its texture.
    Node->Material = video::CMaterial::allocate(PlainRenderer, "plain");
    const u16 diffuse = PlainRenderer->getParameterID("DiffuseColor");
    const core::vector4df before(0.25f, 0.5f, 0.75f, 1.f);
    ASSERT_TRUE(Node->Material->setParameter(diffuse, 0, before));
    animator->animateNode(Node.get(), 150);
    core::vector4df after;
    ASSERT_TRUE(Node->Material->getParameter(diffuse, 0, after));
    // The colour is the material's one parameter, so an animator that wrote to a wrong index would
    // be likely to show up here.
    EXPECT_EQ(after, before);

    // No material, no node, no textures: nothing happens.
    Node->Material = nullptr;
    animator->animateNode(Node.get(), 150);
    animator->animateNode(nullptr, 150);
    // An empty list has no frame to choose from, and a remainder by its size would divide by zero.
    auto none = adopt(new CSceneNodeAnimatorTexture({}, 100, true, 0));
    none->animateNode(Node.get(), 150);
}

TEST_F(TextureAnimatorFixture, HoldsAReferenceOnEachTexture) {
    video::ITexture* first = Textures[0].get();
    // Measured and not assumed, since the fixture's own list already holds a reference.
    const s32 before = first->getReferenceCount();
    {
        auto animator = adopt(new CSceneNodeAnimatorTexture(Textures, 100, true, 0));
        EXPECT_EQ(first->getReferenceCount(), before + 1);
        // The copy takes references of its own, so either animator can go first without leaving
        // the other with a dead texture.
        auto copy = adopt(static_cast<CSceneNodeAnimatorTexture*>(animator->clone()));
        EXPECT_EQ(first->getReferenceCount(), before + 2);
        EXPECT_EQ(copy->getTextures(), Textures);
        EXPECT_EQ(copy->getTimePerFrame(), 100u);
        EXPECT_TRUE(copy->getLoop());
    }
    // Both animators ended with the block, and their references went with them.
    EXPECT_EQ(first->getReferenceCount(), before);
}

TEST_F(TextureAnimatorFixture, AttributesReplaceTheListAndSkipEmptyEntries) {
    auto animator = adopt(new CSceneNodeAnimatorTexture(Textures, 80, false, 10));
    auto attributes = newAttributes();
    animator->serializeAttributes(attributes.get(), &EditorOptions);
    EXPECT_EQ(attributeNames(*attributes),
              (std::vector<std::string>{"TimePerFrame", "Loop", numbered("Texture", 1), numbered("Texture", 2),
                                        numbered("Texture", 3), numbered("Texture", 4)}));
    // A null texture is what an empty slot looks like here, where the spline animator uses a zero
    // vector.
    EXPECT_EQ(attributes->getTexture(numbered("Texture", 4).c_str()), nullptr) << "the editor's empty entry";

    auto copy = adopt(new CSceneNodeAnimatorTexture({makeTexture("old")}, 5, true, 1000));
    // Reads without the editor options, yet the empty fourth entry is still skipped, so for
    // textures the null itself decides and not the editor bit.
    copy->deserializeAttributes(attributes.get());
    EXPECT_EQ(copy->getTextures(), Textures);
    EXPECT_EQ(copy->getTimePerFrame(), 80u);
    EXPECT_FALSE(copy->getLoop());
    EXPECT_EQ(copy->getStartTime(), 1000u);
    // 1000 plus one frame of 5 ms from the constructor. Three textures of 80 ms would give 1240,
    // but reading does not recalculate the end.
    EXPECT_EQ(copy->getEndTime(), 1005u) << "start and end times stay";

    // A second read leaves only the textures it read; a null entry inside is skipped.
    auto second = newAttributes();
    second->addInt("TimePerFrame", 20, false);
    second->addBool("Loop", true, false);
    // The textures are written in another order than in the fixture, so the result must follow the
    // numbers in the attributes.
    second->addTexture(numbered("Texture", 1).c_str(), Textures[2], false);
    second->addTexture(numbered("Texture", 2).c_str(), nullptr, false);
    second->addTexture(numbered("Texture", 3).c_str(), Textures[0], false);
    copy->deserializeAttributes(second.get());
    // The null at number 2 is passed over and does not end the list, since number 3 is still read.
    EXPECT_EQ(copy->getTextures(), (CSceneNodeAnimatorTexture::TextureList{Textures[2], Textures[0]}));
}

// ---- deletion ----

class DeletionAnimatorFixture : public ::testing::Test {
protected:
    // The manager is built on the driver, and the node is then handed to the manager's root.
    void SetUp() override {
        Driver = adopt(new video::CNullDriver(nullptr, core::dimension2di(64, 64)));
        Smgr = adopt(new CSceneManager(Driver.get(), nullptr));
        Node = new TestNode();
        Smgr->Root->addChild(Node);
        // From here the scene graph alone owns the node. The Node member is a plain pointer and is
        // good only as long as the node stays in the scene.
        Node->drop();
    }

    boost::intrusive_ptr<video::CNullDriver> Driver;
    boost::intrusive_ptr<CSceneManager> Smgr;
    TestNode* Node = nullptr;
};

// The node is queued and not removed on the spot; it stays a child of the root until
// clearDeletionList() is called, so a node is not destroyed while its own animator is running.
TEST_F(DeletionAnimatorFixture, QueuesTheNodeAfterItsTime) {
    auto animator = adopt(new CSceneNodeAnimatorDeletion(Smgr.get(), 5000));
    animator->animateNode(Node, 4000);
    // The finish time itself does not count; the time has to be greater than 5000.
    animator->animateNode(Node, 5000);
    EXPECT_TRUE(Smgr->DeletionList.empty()) << "only after the finish time";
    animator->animateNode(nullptr, 6000);
    EXPECT_TRUE(Smgr->DeletionList.empty());

    animator->animateNode(Node, 5001);
    ASSERT_EQ(Smgr->DeletionList.size(), 1u);
    EXPECT_EQ(Smgr->DeletionList[0], Node);
    // The animator keeps no note of having queued the node, so the list can hold the same node
    // twice.
    animator->animateNode(Node, 5020);
    EXPECT_EQ(Smgr->DeletionList.size(), 2u) << "queued again every frame until gone";

    // Has to cope with the double entry without removing or releasing the node twice. The fixture
    // owns no reference, so Node must not be used after this call.
    Smgr->clearDeletionList();
    EXPECT_TRUE(Smgr->Root->getChildren().empty());
}

TEST_F(DeletionAnimatorFixture, EditorSceneKeepsItsNodes) {
    // The time 20 is past the finish time of 10, so the parameter is the one thing that keeps the
    // node out of the list.
    Smgr->Parameters.setBool("VELM_Editor", true);
    auto animator = adopt(new CSceneNodeAnimatorDeletion(Smgr.get(), 10));
    animator->animateNode(Node, 20);
    EXPECT_TRUE(Smgr->DeletionList.empty());
    Smgr->Parameters.setBool("VELM_Editor", false);
    // The same animator now queues the node, which shows that the parameter is looked up at each
    // update and not remembered from construction.
    animator->animateNode(Node, 20);
    EXPECT_EQ(Smgr->DeletionList.size(), 1u);
}

TEST_F(DeletionAnimatorFixture, OutlivingItsManagerIsHarmless) {
    auto animator = adopt(new CSceneNodeAnimatorDeletion(Smgr.get(), 10));
    auto copy = adopt(static_cast<CSceneNodeAnimatorDeletion*>(animator->clone()));
    EXPECT_EQ(copy->getSceneManager(), Smgr.get());
    EXPECT_EQ(copy->getFinishTime(), 10u);
    // Stands outside the scene, because Node goes away together with the manager.
    auto detached = adopt(new TestNode());
    // Releases the last reference to the manager. Neither animator keeps it alive, and the null
    // checked below shows that they do not go on pointing at a destroyed object either.
    Smgr = nullptr;
    EXPECT_EQ(animator->getSceneManager(), nullptr);
    animator->animateNode(detached.get(), 50);
    // Without a manager from the start, and with a finish time that has long passed, so the update
    // gets as far as wanting to queue the node.
    auto orphan = adopt(new CSceneNodeAnimatorDeletion(nullptr, 0));
    orphan->animateNode(detached.get(), 50);
    // Nothing took a reference to the node, so the animators without a manager did not queue it
    // anywhere.
    EXPECT_EQ(detached->getReferenceCount(), 1);
}

// ---- the family ----

TEST(PathAnimators, TypesAndCopiesKeepTheirSettings) {
    auto circle = adopt(new CSceneNodeAnimatorFlyCircle(5, {1, 2, 3}, 4.f, 0.5f, {0, 0, 3}));
    auto straight = adopt(new CSceneNodeAnimatorFlyStraight({1, 0, 0}, {2, 0, 0}, 300, true, 6));
    auto spline = adopt(new CSceneNodeAnimatorFollowSpline(7, squarePoints(), 3.f, 0.75f));
    auto rotation = adopt(new CSceneNodeAnimatorRotation(8, core::quaternion(1, 2, 3, 4)));
    auto texture = adopt(new CSceneNodeAnimatorTexture({}, 250, true, 9));
    auto deletion = adopt(new CSceneNodeAnimatorDeletion(nullptr, 10));
    // Plain pointers to the animators above, which own the objects and have to live as long as the
    // table.
    const std::pair<ISceneNodeAnimator*, s32> family[] = {
        {circle.get(), ESNAT_FLY_CIRCLE}, {straight.get(), ESNAT_FLY_STRAIGHT}, {spline.get(), ESNAT_FOLLOW_SPLINE},
        {rotation.get(), ESNAT_ROTATION}, {texture.get(), ESNAT_TEXTURE},       {deletion.get(), ESNAT_DELETION},
    };
    for (const auto& [animator, type] : family) {
        EXPECT_EQ(animator->getType(), type);
        // The table adds no reference, and the updates and copies in earlier rows left none
        // behind.
        EXPECT_EQ(animator->getReferenceCount(), 1);
        EXPECT_FALSE(animator->isEventReceiverEnabled());
        // clone() returns an object with a creation reference, which adopt takes over.
        auto copy = adopt(animator->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy.get(), animator);
        EXPECT_EQ(copy->getType(), type);
        EXPECT_EQ(copy->getReferenceCount(), 1);
        // The copy moves a node exactly as the original does.
        auto a = adopt(new TestNode());
        auto b = adopt(new TestNode());
        // At 1234 the looping flight is 28 ms into its fifth round and the rotation has added
        // 122.6 steps, so a copy that lost a setting or start time would end up elsewhere. The
        // texture animator has no textures and the deletion animator no manager, so those two
        // leave the nodes as they were.
        animator->animateNode(a.get(), 1234);
        copy->animateNode(b.get(), 1234);
        EXPECT_EQ(a->getPosition(), b->getPosition()) << "type " << type;
        EXPECT_EQ(a->getRotation(), b->getRotation()) << "type " << type;
    }

    auto circleCopy = adopt(static_cast<CSceneNodeAnimatorFlyCircle*>(circle->clone()));
    // A copy keeps the start time, whereas a circle read from attributes starts again at 0.
    EXPECT_EQ(circleCopy->getStartTime(), 5u);
    EXPECT_EQ(circleCopy->getVecU(), circle->getVecU());
    auto splineCopy = adopt(static_cast<CSceneNodeAnimatorFollowSpline*>(spline->clone()));
    EXPECT_EQ(splineCopy->getPoints(), squarePoints());
    EXPECT_EQ(splineCopy->getTightness(), 0.75f);
    auto textureCopy = adopt(static_cast<CSceneNodeAnimatorTexture*>(texture->clone()));
    EXPECT_EQ(textureCopy->getStartTime(), 9u);
    EXPECT_EQ(textureCopy->getTimePerFrame(), 250u);

    auto attributes = newAttributes();
    deletion->serializeAttributes(attributes.get());
    // The finish time is not written, so a deletion animator can be copied by clone() but not
    // rebuilt from its attributes.
    EXPECT_EQ(attributes->getAttributeCount(), 0);
}

TEST(PathAnimators, NodeDrivesItsAnimatorEachFrame) {
    auto node = adopt(new TestNode());
    auto animator = adopt(new CSceneNodeAnimatorFlyStraight({0, 0, 0}, {0, 50, 0}, 500, false, 0));
    // The node now refers to the animator as well, and onAnimate runs it with the time it is
    // given.
    node->addAnimator(animator.get());
    node->onAnimate(250);
    expectNear(node->getPosition(), {0, 25, 0});
    // The absolute position follows within the same call, so the animators have to run before it
    // is calculated. Half of the 500 ms gives 25 of the 50 units.
    expectNear(node->getAbsolutePosition(), {0, 25, 0});
    // Beyond the end of the way, so the node is placed at the end point and not carried further
    // along the direction.
    node->onAnimate(800);
    EXPECT_EQ(node->getPosition(), core::vector3df(0, 50, 0));
    EXPECT_EQ(node->getAnimators().size(), 1u) << "an arrived flight stays attached";
}

} // namespace

}  // namespace path_animator_test
