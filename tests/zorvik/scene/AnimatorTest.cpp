/*
 * Checks the defaults of an animator, the way clip selection reaches its time controller, and the
 * reference counts between animators, clocks and nodes. BareAnimator overrides just animateNode
 * and clone, so the tests see the base class at work, while TestClock brings three clips and can
 * count its own destruction. A clip request on the animator looks the clip up in the clock and
 * then changes the clock's range, time and ended flag; without a clock, or for an unknown clip, it
 * returns -1. Clocks and animators can be shared, so the later tests follow each reference from
 * attach to release.
 */
#include "SceneNodeTestSupport.h"
#include "support/TestSupport.h"

#include "CAttributes.h"
#include "scene/IAnimationClock.h"

#include <boost/intrusive_ptr.hpp>

// Everything below stays inside this file when unity builds join test files.
namespace animator_test {

using namespace scenetest;

namespace {

using qxtest::adopt;

class TestClock : public IAnimationClock {
public:
    // Run and run differ only in case, so a lookup that ignores case stops at index 1 and the
    // third clip can be reached by index alone. The counter behind destroyed must outlive the
    // clock.
    explicit TestClock(int* destroyed = nullptr) : Destroyed(destroyed) {
        addClip("Idle", 0, 1000);
        addClip("Run", 1000, 1600);
        addClip("run", 5000, 5100);
    }
    ~TestClock() override {
        if (Destroyed) ++*Destroyed;
    }
    int* Destroyed;
};

// An animator that keeps every base behaviour.
class BareAnimator : public ISceneNodeAnimator {
public:
    void animateNode(ISceneNode*, u32) override {}
    ISceneNodeAnimator* clone() override { return nullptr; }
};

TEST(Animator, BaseBehaviourIsInert) {
    auto a = adopt(new BareAnimator());
    EXPECT_EQ(a->getReferenceCount(), 1);
    EXPECT_EQ(a->getType(), ESNAT_UNKNOWN);
    EXPECT_EQ(a->getType(), 10) << "never 9";
    EXPECT_FALSE(a->isEventReceiverEnabled());
    SEvent e;
    e.EventType = EET_KEY_INPUT_EVENT;
    EXPECT_FALSE(a->OnEvent(e));
    IEventReceiver* receiver = a.get();
    EXPECT_FALSE(receiver->OnEvent(e)) << "the receiver entry runs the same behaviour";
    EXPECT_EQ(a->getLength(), 0);
    EXPECT_EQ(a->getTimeController(), nullptr);
    // These calls have nothing to check afterwards; they only have to return without a controller
    // or node.
    a->onPostAnimate(5);
    a->sampleAt(5);
    a->animateAt(5);
    auto attributes = adopt(new io::CAttributes());
    a->serializeAttributes(attributes.get());
    EXPECT_EQ(attributes->getAttributeCount(), 0);
}

TEST(Animator, TypeNamesFollowTheTypeNumbers) {
    const char* expected[] = {"flyCircle", "flyStraight",       "followSpline", "rotation",  "texture",
                              "deletion",  "collisionResponse", "cameraFPS",    "cameraMaya"};
    for (s32 i = 0; i < ESNAT_COUNT; ++i) EXPECT_STREQ(SceneNodeAnimatorTypeNames[i], expected[i]);
    // A null entry closes the table, so it can be walked without knowing the count.
    EXPECT_EQ(SceneNodeAnimatorTypeNames[ESNAT_COUNT], nullptr);
}

TEST(Animator, ClipControlGoesThroughTheTimeController) {
    auto a = adopt(new BareAnimator());
    EXPECT_EQ(a->findClip("Run"), -1) << "no controller";
    EXPECT_EQ(a->setClip(0), -1);
    EXPECT_EQ(a->setClipByName("Run"), -1);

    auto clock = adopt(new TestClock());
    a->setTimeController(clock.get());
    EXPECT_EQ(clock->getReferenceCount(), 2);
    EXPECT_EQ(a->getTimeController(), clock.get());
    const ISceneNodeAnimator& constView = *a;
    EXPECT_EQ(constView.getTimeController(), clock.get());

    struct Case {
        const char* name;
        s32 index;
    };
    const Case finds[] = {{"idle", 0}, {"RUN", 1}, {"run", 1}, {"walk", -1}};
    for (const Case& c : finds) EXPECT_EQ(a->findClip(c.name), c.index) << c.name;

    // A stale time and a set ended flag make it visible that choosing a clip resets both.
    clock->setCurrentTime(777);
    clock->setEnded(true);
    EXPECT_EQ(a->setClipByName("Run"), 1);
    EXPECT_EQ(clock->getRangeStart(), 1000u);
    EXPECT_EQ(clock->getRangeEnd(), 1600u);
    EXPECT_EQ(clock->getCurrentTime(), 1000u);
    EXPECT_FALSE(clock->hasEnded());

    // setClip returns the clip's length, 5100 - 5000 = 100, whereas setClipByName returns its
    // index.
    EXPECT_EQ(a->setClip(2), 100) << "end - start";
    EXPECT_EQ(clock->getCurrentTime(), 5000u);

    // 5050 lies inside the current clip, so a reset to 5000 by a failed request would show.
    clock->setCurrentTime(5050);
    EXPECT_EQ(a->setClipByName("walk"), -1);
    EXPECT_EQ(a->setClip(3), -1);
    EXPECT_EQ(clock->getCurrentTime(), 5050u) << "nothing changes for an unknown clip";
    EXPECT_EQ(clock->getRangeStart(), 5000u);
}

TEST(Animator, TimeControllerReferencesAreBalanced) {
    int destroyed = 0;
    TestClock* first = new TestClock(&destroyed);
    TestClock* second = new TestClock(&destroyed);
    {
        auto a = adopt(new BareAnimator());
        a->setTimeController(first);
        first->drop();
        // The animator now holds the last reference. Releasing it before taking the new one would
        // destroy the clock here.
        a->setTimeController(first); // the one it holds
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(first->getReferenceCount(), 1);

        a->setTimeController(second);
        EXPECT_EQ(destroyed, 1) << "the previous controller is released";
        EXPECT_EQ(second->getReferenceCount(), 2);
        a->setTimeController(nullptr);
        EXPECT_EQ(a->getTimeController(), nullptr);
        EXPECT_EQ(second->getReferenceCount(), 1);
        // Attached again so that the animator's destructor has a reference to release at the end
        // of the block.
        a->setTimeController(second);
    }
    EXPECT_EQ(second->getReferenceCount(), 1) << "the destructor released it";
    second->drop();
    EXPECT_EQ(destroyed, 2);
}

TEST(Animator, CopiesShareTheTimeController) {
    auto clock = adopt(new TestClock());
    auto a = adopt(new TestAnimator());
    a->setTimeController(clock.get());
    auto copy = adopt(static_cast<TestAnimator*>(a->clone()));
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_EQ(copy->getTimeController(), clock.get());
    // One reference each for the test, the animator and its copy.
    EXPECT_EQ(clock->getReferenceCount(), 3);
    copy.reset();
    EXPECT_EQ(clock->getReferenceCount(), 2);
}

TEST(Animator, OneAnimatorServesSeveralNodes) {
    std::vector<std::string> log;
    auto a = adopt(new TestAnimator(&log, "shared"));
    auto n1 = adopt(new TestNode());
    auto n2 = adopt(new TestNode());
    n1->setName("one");
    n2->setName("two");
    n1->addAnimator(a.get());
    n2->addAnimator(a.get());
    EXPECT_EQ(a->getReferenceCount(), 3);
    n1->onAnimate(10);
    n2->onAnimate(20);
    n1->removeAnimator(a.get());
    // Destroying a node has to detach its animators just as removeAnimator does; the log's last
    // entry comes from here.
    n2.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"attach:shared:one", "attach:shared:two", "animate:shared:one:10",
                                             "animate:shared:two:20", "detach:shared:one", "detach:shared:two"}));
    EXPECT_EQ(a->getReferenceCount(), 1);
}

} // namespace

}  // namespace animator_test
