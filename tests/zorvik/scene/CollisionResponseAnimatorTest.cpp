// The collision response animator: a node kept out of a floor and a wall, sliding along the
// wall, falling under gravity and landing, jumps, camera targets and its settings.
#include "SceneNodeTestSupport.h"
#include "TriangleSelectorTestSupport.h"

#include "CAttributes.h"
#include "os.h"
#include "scene/CSceneManager.h"
#include "scene/CSceneNodeAnimatorCollisionResponse.h"
#include "scene/CTriangleSelector.h"
#include "video/CNullDriver.h"

#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace collision_response_animator_test {

namespace {

using scenetest::TestCamera;
using scenetest::TestNode;
using namespace zorvik;
using namespace zorvik::scene;
using collisiontest::adopt;
using collisiontest::near3;

// Reaches far past the distances the nodes travel here, so a floor or wall ends within their path
// just where a test passes a smaller xEnd.
constexpr f32 Half = 1000.f;

// Floor y = height facing up, over x and z in [-Half, xEnd].
std::vector<core::triangle3df> floorTriangles(f32 height = 0.f, f32 xEnd = Half) {
    // The two triangles meet along the diagonal from (xEnd, -Half) to (-Half, Half). With the
    // default xEnd that is the line x + z = 0, the seam the jump test starts away from.
    return {core::triangle3df({-Half, height, -Half}, {xEnd, height, -Half}, {-Half, height, Half}),
            core::triangle3df({xEnd, height, Half}, {-Half, height, Half}, {xEnd, height, -Half})};
}

// Wall x = x facing -x.
std::vector<core::triangle3df> wallTriangles(f32 x) {
    return {core::triangle3df({x, -Half, -Half}, {x, Half, -Half}, {x, -Half, Half}),
            core::triangle3df({x, Half, Half}, {x, -Half, Half}, {x, Half, -Half})};
}

// The animator takes a single world selector, so floor and wall are merged into one triangle list.
// The first list is taken by value and can grow without changing the caller's; the default empty
// second list adds nothing.
boost::intrusive_ptr<CTriangleSelector> selectorOf(std::vector<core::triangle3df> a,
                                                   const std::vector<core::triangle3df>& b = {}) {
    a.insert(a.end(), b.begin(), b.end());
    return adopt(new CTriangleSelector(collisiontest::makeTriangleMesh(a), nullptr, false));
}

// An ellipsoid of half height 60 standing on the floor has its centre at y = 60.
const core::vector3df Radius(30.f, 60.f, 30.f);
// As passed to the constructor, which stores it times 0.001. The tests therefore calculate with
// 0.1: a falling frame drops the node by 0.1 x milliseconds since the fall began x milliseconds in
// the frame.
const core::vector3df Gravity(0.f, -100.f, 0.f);
// Has to equal Radius.Y, since the expected heights are those of an ellipsoid centre above a floor
// at y = 0.
constexpr f32 Standing = 60.f;
// Not zero, so that a time field left at zero cannot pass for one read from the timer.
constexpr u32 StartTime = 10000;
constexpr u32 Frame = 20;

// Two clocks are at work. The engine's virtual timer is paused and moves when a test sets it; the
// animator reads it when it is built, given a world or handed a new node. Now is the fixture's own
// frame time, passed to animateNode. They agree at the start and then drift apart, which lets a
// test tell which of them a stored time came from.
class CollisionResponseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Paused before the time is set, so the value stays put and the tests can compare times
        // for exact equality.
        os::Timer::pauseVirtual();
        os::Timer::setVirtualTime(StartTime);
        Driver = adopt(new video::CNullDriver(nullptr, core::dimension2di(64, 64)));
        Smgr = adopt(new CSceneManager(Driver.get(), nullptr));
        Node = adopt(new TestNode());
    }
    void TearDown() override {
        // The scene manager was built on the driver, so it is released first. Animators are locals
        // of the test bodies and are already gone by now.
        Node = nullptr;
        Smgr = nullptr;
        Driver = nullptr;
        // The timer is global state; without this a later test in the same process would start
        // with it paused at this test's time.
        os::Timer::resetForTesting();
    }

    // Both world and node may be null. The returned pointer takes over the creation reference, so
    // letting go of it destroys the animator and releases its world.
    boost::intrusive_ptr<CSceneNodeAnimatorCollisionResponse> make(ITriangleSelector* world, ISceneNode* node,
                                                                   const core::vector3df& translation = {0, 0, 0}) {
        return adopt(new CSceneNodeAnimatorCollisionResponse(Smgr.get(), world, node, Radius, Gravity, translation,
                                                             0.0005f));
    }

    // Runs frames of Frame ms from the current time on, moving the node by step before each.
    void run(CSceneNodeAnimatorCollisionResponse& animator, ISceneNode& node, int frames,
             const core::vector3df& step = {0, 0, 0}) {
        for (int i = 0; i < frames; ++i) {
            // Now is a member and advances before the call: the first frame after SetUp runs at
            // StartTime + 20, and a later run() continues where the previous one stopped.
            Now += Frame;
            // The step is applied directly to the node, the way user movement would be. The
            // animator then sees it as the distance from the position it last stored and corrects
            // it.
            node.setPosition(node.getPosition() + step);
            animator.animateNode(&node, Now);
        }
    }

    boost::intrusive_ptr<video::CNullDriver> Driver;
    boost::intrusive_ptr<CSceneManager> Smgr;
    boost::intrusive_ptr<TestNode> Node;
    u32 Now = StartTime;
};

TEST_F(CollisionResponseFixture, NodeStandingOnTheFloorStaysPut) {
    auto world = selectorOf(floorTriangles());
    // The extra 0.1 equals the push of a single frame while not falling, so the first frame
    // already finds the floor and no fall begins.
    Node->setPosition(core::vector3df(5.f, Standing + 0.1f, 7.f));
    auto animator = make(world.get(), Node.get());
    EXPECT_EQ(animator->getGravity(), core::vector3df(0.f, -0.1f, 0.f)) << "stored scaled by 0.001";
    EXPECT_EQ(animator->getLastTime(), StartTime);
    run(*animator, *Node, 30);
    EXPECT_FALSE(animator->isFalling());
    EXPECT_TRUE(near3(Node->getPosition(), {5.f, Standing, 7.f}, 0.05f));
    // After a normal frame the stored time is the one passed in, not the engine timer, which still
    // reads StartTime.
    EXPECT_EQ(animator->getLastTime(), Now);
}

// With the floor at standing height 60 the heights run 400, 399.9, 359.9, 279.9, 159.9. The next
// drop would be 160, but the floor stops it after about 100. That makes four drops, three of them
// at full length.
TEST_F(CollisionResponseFixture, FallsFasterAndFasterThenLands) {
    auto world = selectorOf(floorTriangles());
    Node->setPosition(core::vector3df(0.f, 400.f, 0.f));
    auto animator = make(world.get(), Node.get());

    // First frame: the small constant push finds nothing below; the fall starts now.
    run(*animator, *Node, 1);
    EXPECT_TRUE(animator->isFalling());
    EXPECT_EQ(animator->getFallStartTime(), Now);
    // The first push is a plain 0.1, not multiplied by the frame time: 400 - 0.1 = 399.9.
    EXPECT_NEAR(Node->getPosition().Y, 399.9f, 1e-3f);

    // Each later frame falls by 0.1 x time since the fall began x frame time.
    std::vector<f32> drops;
    u32 fallStart = Now;
    // The cap on the count ends the loop even if the node never lands; the falling check after it
    // then fails.
    while (animator->isFalling() && drops.size() < 50) {
        const f32 before = Node->getPosition().Y;
        run(*animator, *Node, 1);
        const f32 drop = before - Node->getPosition().Y;
        // The landing frame is left out of the comparison, because the floor cuts its drop short.
        if (animator->isFalling()) {
            // Drops grow by 40 per frame: 0.1 x 20 x 20 = 40, then 0.1 x 40 x 20 = 80, then 120.
            EXPECT_NEAR(drop, 0.1f * static_cast<f32>((Now - fallStart) * Frame), 1e-2f) << "frame " << drops.size();
            if (!drops.empty()) EXPECT_GT(drop, drops.back());
        }
        drops.push_back(drop);
    }
    EXPECT_FALSE(animator->isFalling()) << "landed";
    EXPECT_GE(drops.size(), 3u);
    // Landing clears the falling flag but leaves the start time of the finished fall in place.
    EXPECT_EQ(animator->getFallStartTime(), fallStart);
    EXPECT_TRUE(near3(Node->getPosition(), {0.f, Standing, 0.f}, 0.05f));

    // Resting afterwards: the push is the constant one again.
    run(*animator, *Node, 10);
    EXPECT_FALSE(animator->isFalling());
    EXPECT_NEAR(Node->getPosition().Y, Standing, 0.05f);
}

TEST_F(CollisionResponseFixture, WalkingOffAnEdgeStartsTheFallThere) {
    // Floor ends at x = 100; the node walks toward +x.
    auto world = selectorOf(floorTriangles(0.f, 100.f));
    Node->setPosition(core::vector3df(0.f, Standing + 0.1f, 20.f));
    auto animator = make(world.get(), Node.get());
    // Zero stands for no fall seen yet. Now starts at 10000, so a real start time cannot be
    // mistaken for it.
    u32 fallBegan = 0;
    bool wasFalling = false;
    for (int i = 0; i < 40; ++i) {
        run(*animator, *Node, 1, {10.f, 0.f, 0.f});
        // Between x = 100 and x = 130 the centre is past the edge while the ellipsoid, 30 wide to
        // each side, can still rest on it. The height there depends on how it tips over, so a
        // frame in that stretch that is not falling gets no height check.
        if (animator->isFalling()) {
            // The ellipsoid may catch the edge once more while it tips over; each fall starts
            // at its own first falling frame.
            if (!wasFalling) fallBegan = Now;
            EXPECT_EQ(animator->getFallStartTime(), fallBegan) << "frame " << i;
        } else if (Node->getPosition().X <= 100.f) {
            // Wholly above the floor: carried at standing height.
            EXPECT_NEAR(Node->getPosition().Y, Standing, 0.05f) << "frame " << i;
        }
        wasFalling = animator->isFalling();
    }
    ASSERT_NE(fallBegan, 0u);
    EXPECT_TRUE(animator->isFalling());
    // Forty steps of 10 from x = 0 add up to 400; anything beyond that comes from sliding outward
    // off the edge.
    EXPECT_GT(Node->getPosition().X, 400.f);
    EXPECT_LT(Node->getPosition().Y, Standing - 500.f) << "the fall speeds up";
}

TEST_F(CollisionResponseFixture, SlidesAlongAWall) {
    // Wall x = 200: the ellipsoid centre cannot pass x = 170.
    auto world = selectorOf(floorTriangles(), wallTriangles(200.f));
    Node->setPosition(core::vector3df(100.f, Standing, 0.f));
    auto animator = make(world.get(), Node.get());
    // Unhindered, 30 steps would end at x = 400, z = 300. The x part is stopped at 200 - 30 = 170,
    // and the bound of 250 on z leaves room for some motion lost at the contact.
    run(*animator, *Node, 30, {10.f, 0.f, 10.f});
    const core::vector3df p = Node->getPosition();
    EXPECT_NEAR(p.X, 170.f, 0.1f) << "held at the wall";
    EXPECT_GT(p.Z, 250.f) << "kept moving along it";
    EXPECT_NEAR(p.Y, Standing, 0.05f);
    EXPECT_FALSE(animator->isFalling());
}

TEST_F(CollisionResponseFixture, JumpRisesFallsBackAndLands) {
    auto world = selectorOf(floorTriangles());
    // Away from the floor's diagonal, where its two triangles meet.
    Node->setPosition(core::vector3df(30.f, Standing + 0.1f, 70.f));
    auto animator = make(world.get(), Node.get());
    // Lets the node settle first, so that the falling flag seen after the jump was raised by the
    // jump itself.
    run(*animator, *Node, 3);
    EXPECT_FALSE(animator->isFalling());
    // A jump moves the node up in one frame; it is airborne from there on.
    run(*animator, *Node, 1, {0.f, 40.f, 0.f});
    // The push of 0.1 cannot reach a floor 40 below, so the fall starts in the same frame as the
    // jump.
    EXPECT_TRUE(animator->isFalling());
    EXPECT_NEAR(Node->getPosition().Y, Standing + 40.f, 0.2f);
    const u32 jumpTime = Now;
    EXPECT_EQ(animator->getFallStartTime(), jumpTime);

    f32 highest = Node->getPosition().Y;
    int frames = 0;
    // The first falling frame drops 0.1 x 20 x 20 = 40, about the whole jump, so few passes are
    // expected. The cap guards against a node that never lands.
    while (animator->isFalling() && frames++ < 100) {
        run(*animator, *Node, 1);
        highest = std::max(highest, Node->getPosition().Y);
    }
    EXPECT_FALSE(animator->isFalling());
    EXPECT_LE(highest, Standing + 40.f + 0.2f);
    EXPECT_NEAR(Node->getPosition().Y, Standing, 0.05f);
}

TEST_F(CollisionResponseFixture, TranslationOffsetsTheEllipsoid) {
    // The node sits 60 above the ellipsoid centre, so it stands at y = 120.
    auto world = selectorOf(floorTriangles());
    Node->setPosition(core::vector3df(0.f, 200.f, 0.f));
    // The translation is subtracted from the node's position to get the ellipsoid centre: a node
    // at y = 120 has its centre at 60, resting on the floor.
    auto animator = make(world.get(), Node.get(), {0.f, 60.f, 0.f});
    run(*animator, *Node, 60);
    EXPECT_FALSE(animator->isFalling());
    EXPECT_NEAR(Node->getPosition().Y, Standing + 60.f, 0.05f);
}

TEST_F(CollisionResponseFixture, LongFallDoesNotWrapTheGravityFactor) {
    // Nothing below: one huge frame after a long fall. 100000 x 100000 does not fit in 32 bits.
    auto world = selectorOf({core::triangle3df({1e6f, 0, 0}, {1e6f, 1, 0}, {1e6f, 0, 1})});
    Node->setPosition(core::vector3df(0.f, 0.f, 0.f));
    auto animator = make(world.get(), Node.get());
    // This call just starts the fall, at StartTime + 1. In the next one the time since the fall
    // began and the frame time are therefore both 100000.
    animator->animateNode(Node.get(), StartTime + 1);
    ASSERT_TRUE(animator->isFalling());
    const f32 before = Node->getPosition().Y;
    animator->animateNode(Node.get(), StartTime + 1 + 100000);
    const f32 drop = before - Node->getPosition().Y;
    // Expected drop: 0.1 x 1e10 = 1e9. A product wrapped at 32 bits would be 1410065408 and give
    // about 1.4e8, far outside the tolerance. The tolerance itself is needed because neighbouring
    // floats near 1e9 lie 64 apart.
    EXPECT_NEAR(drop, 0.1f * 1e10f, 1e4f);
}

TEST_F(CollisionResponseFixture, CameraTargetFollowsTheCorrection) {
    auto world = selectorOf(floorTriangles(), wallTriangles(200.f));
    for (bool followTarget : {true, false}) {
        SCOPED_TRACE(followTarget ? "target follows" : "target stays");
        auto camera = adopt(new TestCamera());
        camera->setPosition(core::vector3df(100.f, Standing, 0.f));
        camera->setTarget(core::vector3df(300.f, Standing + 10.f, 50.f));
        const core::vector3df view = camera->getTarget() - camera->getPosition();
        // Each pass builds a new animator that takes its last time from the paused timer, still at
        // StartTime. Without the reset the second pass would begin with a frame of more than 400
        // ms.
        Now = StartTime;
        auto animator = make(world.get(), camera.get());
        animator->setAnimateCameraTarget(followTarget);
        // The camera pushes into the wall, moving its target along with it as an FPS camera does.
        for (int i = 0; i < 20; ++i) {
            Now += Frame;
            const core::vector3df step(10.f, 0.f, 5.f);
            camera->setPosition(camera->getPosition() + step);
            // Position and target move by the same step, so the view vector can change only
            // through the animator's correction.
            camera->setTarget(camera->getTarget() + step);
            animator->animateNode(camera.get(), Now);
        }
        EXPECT_NEAR(camera->getPosition().X, 170.f, 0.1f);
        const core::vector3df viewAfter = camera->getTarget() - camera->getPosition();
        // Twenty steps of 10 from x = 100 would reach 300, but the wall holds the camera at 170. A
        // target that does not follow ends up about 130 further ahead in x, well over the 50 asked
        // for.
        if (followTarget)
            EXPECT_TRUE(near3(viewAfter, view, 1e-2f));
        else
            EXPECT_GT(viewAfter.X, view.X + 50.f);
    }
}

// Five steps of 1 show up unchanged and y stays at 100, so neither collision nor gravity was
// applied.
TEST_F(CollisionResponseFixture, WithoutWorldNothingHappens) {
    Node->setPosition(core::vector3df(0.f, 100.f, 0.f));
    auto animator = make(nullptr, Node.get());
    run(*animator, *Node, 5, {1.f, 0.f, 0.f});
    EXPECT_EQ(Node->getPosition(), core::vector3df(5.f, 100.f, 0.f));
    EXPECT_EQ(animator->getLastTime(), StartTime) << "the times are not touched either";
    EXPECT_FALSE(animator->isFalling());
    // Nothing to compare here: the call has to return without touching the null node.
    animator->animateNode(nullptr, Now);
}

TEST_F(CollisionResponseFixture, NewNodeRestartsTrackingWithoutMoving) {
    auto world = selectorOf(floorTriangles());
    auto animator = make(world.get(), nullptr);
    // Built without a node: the first node restarts the tracking and stays where it is.
    Node->setPosition(core::vector3df(0.f, 300.f, 0.f));
    // The timer is set 100 ms apart from Now, so the checks below show which clock the restart
    // uses.
    os::Timer::setVirtualTime(StartTime + 500);
    Now = StartTime + 600;
    animator->animateNode(Node.get(), Now);
    EXPECT_EQ(Node->getPosition(), core::vector3df(0.f, 300.f, 0.f));
    EXPECT_EQ(animator->getLastTime(), StartTime + 500) << "reset from the engine timer";
    EXPECT_EQ(animator->getFallStartTime(), StartTime + 500);

    // Two frames are needed: the first finds no floor and starts the fall, the second falls with
    // growing speed.
    run(*animator, *Node, 2);
    EXPECT_TRUE(animator->isFalling());
    EXPECT_LT(Node->getPosition().Y, 300.f);

    // Another node: restart again, the falling flag keeps its value.
    auto other = adopt(new TestNode());
    other->setPosition(core::vector3df(50.f, 500.f, 0.f));
    // A change of node takes up one frame for the restart, in which the new node is not moved even
    // though the flag still says falling. The frame after it moves the node.
    run(*animator, *other, 1);
    EXPECT_EQ(other->getPosition(), core::vector3df(50.f, 500.f, 0.f));
    EXPECT_TRUE(animator->isFalling());
    run(*animator, *other, 1);
    EXPECT_LT(other->getPosition().Y, 500.f);
}

TEST_F(CollisionResponseFixture, SettingAWorldEndsTheFall) {
    auto world = selectorOf(floorTriangles());
    Node->setPosition(core::vector3df(0.f, 500.f, 0.f));
    auto animator = make(world.get(), Node.get());
    run(*animator, *Node, 2);
    ASSERT_TRUE(animator->isFalling());

    auto other = selectorOf(floorTriangles(-100.f));
    // Taken before the hand-over, so the checks measure just the reference the animator adds and
    // later gives back.
    const s32 references = other->getReferenceCount();
    // Now is at StartTime + 40 by this point, so a match with 777 can come only from the engine
    // timer.
    os::Timer::setVirtualTime(StartTime + 777);
    animator->setWorld(other.get());
    EXPECT_FALSE(animator->isFalling());
    EXPECT_EQ(animator->getWorld(), other.get());
    EXPECT_EQ(other->getReferenceCount(), references + 1);
    EXPECT_EQ(world->getReferenceCount(), 1) << "the old world is released";
    EXPECT_EQ(animator->getLastTime(), StartTime + 777);
    EXPECT_EQ(animator->getFallStartTime(), StartTime + 777);
    animator->setWorld(nullptr);
    EXPECT_EQ(other->getReferenceCount(), references);
    EXPECT_EQ(animator->getWorld(), nullptr);
}

TEST_F(CollisionResponseFixture, FlatEllipsoidReturnsToItsLastPosition) {
    auto world = selectorOf(floorTriangles());
    Node->setPosition(core::vector3df(0.f, 100.f, 0.f));
    auto animator = make(world.get(), Node.get());
    // With a zero radius the collision manager returns the start position unchanged, without
    // adding the step or gravity. The animator writes that back, so each step of 5 is undone and
    // the node returns to exactly (0, 100, 0).
    animator->setEllipsoidRadius(core::vector3df(30.f, 0.f, 30.f));
    run(*animator, *Node, 3, {5.f, 0.f, 0.f});
    EXPECT_EQ(Node->getPosition(), core::vector3df(0.f, 100.f, 0.f));
}

TEST_F(CollisionResponseFixture, SettingsRoundTripThroughAttributes) {
    auto world = selectorOf(floorTriangles());
    auto animator = make(world.get(), Node.get(), {1.f, 2.f, 3.f});
    animator->setAnimateCameraTarget(false);
    auto attributes = adopt(new io::CAttributes());
    animator->serializeAttributes(attributes.get());
    std::vector<std::string> names;
    for (s32 i = 0; i < attributes->getAttributeCount(); ++i) names.emplace_back(attributes->getAttributeName(i));
    // Comparing the whole list fixes the order as well as the set of names. The world, the sliding
    // speed and the times are not written.
    EXPECT_EQ(names, (std::vector<std::string>{"Radius", "Gravity", "Translation", "AnimateCameraTarget"}));
    EXPECT_EQ(attributes->getVector3d("Gravity"), core::vector3df(0.f, -0.1f, 0.f));

    auto copy = make(nullptr, nullptr);
    // Differs from the saved radius, so the later match proves that the value was read.
    copy->setEllipsoidRadius(core::vector3df(9, 9, 9));
    copy->deserializeAttributes(attributes.get());
    EXPECT_EQ(copy->getEllipsoidRadius(), Radius);
    // The attribute holds the scaled value, -0.1. Scaling it once more on reading would give
    // -0.0001.
    EXPECT_EQ(copy->getGravity(), animator->getGravity()) << "no second scaling";
    EXPECT_EQ(copy->getEllipsoidTranslation(), core::vector3df(1.f, 2.f, 3.f));
    EXPECT_FALSE(copy->getAnimateCameraTarget());
    EXPECT_EQ(copy->getWorld(), nullptr) << "reading leaves the world alone";

    // Accessors store as given.
    copy->setGravity(core::vector3df(0.f, -5.f, 0.f));
    // Unlike the constructor, the setter does not scale: -5 stays -5 and does not become -0.005.
    EXPECT_EQ(copy->getGravity(), core::vector3df(0.f, -5.f, 0.f));
    copy->setSlidingSpeed(0.25f);
    EXPECT_EQ(copy->getSlidingSpeed(), 0.25f);
    copy->setEllipsoidTranslation(core::vector3df(0.f, 0.f, 0.f));
    EXPECT_EQ(copy->getEllipsoidTranslation(), core::vector3df(0.f, 0.f, 0.f));
}

TEST_F(CollisionResponseFixture, CloneKeepsSettingsAndFollowsTheCameraTarget) {
    auto world = selectorOf(floorTriangles());
    auto animator = make(world.get(), Node.get(), {0.f, 5.f, 0.f});
    animator->setAnimateCameraTarget(false);
    EXPECT_EQ(animator->getType(), ESNAT_COLLISION_RESPONSE);
    // One reference belongs to this test and one to the animator; the clone adds its own as a
    // third.
    EXPECT_EQ(world->getReferenceCount(), 2);
    // clone() returns an object whose single reference belongs to the caller, so it is adopted
    // here without adding another.
    auto copy = adopt(static_cast<CSceneNodeAnimatorCollisionResponse*>(animator->clone()));
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_EQ(copy->getWorld(), world.get());
    EXPECT_EQ(world->getReferenceCount(), 3);
    EXPECT_EQ(copy->getEllipsoidRadius(), Radius);
    // The constructor multiplies gravity by 0.001, so a value sent through it again may come back
    // rounded; hence the tolerance.
    EXPECT_TRUE(near3(copy->getGravity(), animator->getGravity(), 1e-7f));
    EXPECT_EQ(copy->getEllipsoidTranslation(), core::vector3df(0.f, 5.f, 0.f));
    EXPECT_EQ(copy->getSlidingSpeed(), 0.0005f);
    EXPECT_EQ(copy->getSceneManager(), Smgr.get());
    // This setting is not carried over: the source has it switched off, yet the clone has it on.
    // Code that clones an animator has to set it again.
    EXPECT_TRUE(copy->getAnimateCameraTarget()) << "the constructor's value";
    copy = nullptr;
    animator = nullptr;
    EXPECT_EQ(world->getReferenceCount(), 1);
}

TEST_F(CollisionResponseFixture, OutlivingTheSceneManagerIsHarmless) {
    auto world = selectorOf(floorTriangles());
    Node->setPosition(core::vector3df(0.f, 300.f, 0.f));
    auto animator = make(world.get(), Node.get());
    // Gives up the fixture's reference while the animator is still alive. The animator does not
    // keep the manager alive and reports null afterwards; its frames then leave the node where it
    // is, although it hangs in the air above the floor.
    Smgr = nullptr;
    run(*animator, *Node, 3);
    EXPECT_EQ(Node->getPosition(), core::vector3df(0.f, 300.f, 0.f));
    EXPECT_EQ(animator->getSceneManager(), nullptr);
}

} // namespace

}  // namespace collision_response_animator_test
