// The animated mesh node: frame playback (looping, once with an end callback, speeds, loops of
// no length), frame loop clamping, the shadow child and the speed attribute.
#include "ShadowVolumeTestSupport.h"

#include "CAttributes.h"
#include "os.h"
#include "scene/CAnimatedMeshSceneNode.h"
#include "scene/CShadowVolumeSceneNode.h"

#include <cmath>

namespace rendertest {
// Everything below stays inside this file when unity builds join test files.
namespace animated_mesh_node_test {
namespace {

// A test mesh that claims a number of frames (each frame is the mesh itself).
class CFramesMesh : public CTestMesh {
public:
    explicit CFramesMesh(u32 frames) : Frames(frames) {}
    u32 getFrameCount() const override { return Frames; }
    // getFrameCount reports this number as it stands, so a test can claim zero frames or twenty
    // without building data for them.
    u32 Frames;
};

// Switches a driver feature on any driver (through the member pointer a subclass may form).
struct FeatureSwitch : CSceneRecordingDriver {
    // The member pointer's type names the class that declares m_features, not FeatureSwitch, so it
    // can be applied to a plain IVideoDriver pointer without a cast. The setting lives in the
    // driver object, so a test makes it before the node asks for the feature.
    static void set(IVideoDriver* driver, E_DRIVER_FEATURE feature, bool on) {
        (driver->*(&FeatureSwitch::m_features)).set(feature, on);
    }
};

// Counts the calls and remembers the node of the latest one. Last holds no reference, so it is
// compared while the node is still in the scene.
class CCountingCallback : public IAnimationEndCallback {
public:
    void onAnimationEnd(IAnimatedMeshSceneNode* node) override {
        ++Calls;
        Last = node;
    }
    int Calls = 0;
    IAnimatedMeshSceneNode* Last = nullptr;
};

class AnimatedMeshNodeTest : public SceneFixture {
protected:
    // After the drop the root's child list keeps the node alive, so the returned pointer is
    // borrowed and must not be used once remove() has taken the node out.
    CAnimatedMeshSceneNode* addNode(IAnimatedMesh* mesh) {
        auto* node = new CAnimatedMeshSceneNode(mesh, 7, core::vector3df(0.f, 0.f, 0.f), noRotation(),
                                                core::vector3df(1.f, 1.f, 1.f));
        Smgr->Root->addChild(node);
        node->drop();
        return node;
    }
    boost::intrusive_ptr<CFramesMesh> makeMesh(u32 frames) {
        auto mesh = adopt(new CFramesMesh(frames));
        mesh->add(makeTriangleBuffer(Driver.get()), solidMaterial());
        return mesh;
    }
};

TEST_F(AnimatedMeshNodeTest, PlaysFramesByTimeSpeedAndLoopMode) {
    struct Case {
        const char* Name;
        s32 Begin, End;
        f32 FramesPerSecond;
        bool Looping;
        u32 ElapsedMs;
        f32 Frame;
        int Callbacks;
    };
    // The expected frame is the begin frame plus elapsed time times speed, wrapped to the loop
    // length: 500 ms at 25 fps is 12.5 frames, which leaves 2.5 in a loop of 10. After exactly 10
    // frames a loop shows its begin frame, not its end. Backwards it counts down from the end, 10
    // - 2.5 = 7.5. Playing once stops at the limit and reports it, but a loop whose ends are equal
    // reports no end.
    const Case cases[] = {
        {"loop 0..10 at 25 fps, 500 ms", 0, 10, 25.f, true, 500, 2.5f, 0},
        {"loop wraps exactly", 0, 10, 25.f, true, 400, 0.f, 0},
        {"loop from frame 3", 3, 8, 25.f, true, 100, 5.5f, 0},
        {"loop backwards", 0, 10, -25.f, true, 100, 7.5f, 0},
        {"once inside", 0, 10, 25.f, false, 200, 5.f, 0},
        {"once past the end", 0, 10, 25.f, false, 1000, 10.f, 1},
        {"once backwards inside", 0, 10, -25.f, false, 200, 5.f, 0},
        {"once backwards past the start", 0, 10, -25.f, false, 1000, 0.f, 1},
        {"fast", 0, 10, 100.f, true, 50, 5.f, 0},
        {"speed 0 stays", 2, 9, 0.f, true, 12345, 2.f, 0},
        {"one-frame loop stays", 4, 4, 25.f, false, 99999, 4.f, 0},
        // 1000 frames per second over one frame: a loop of no whole millisecond.
        {"loop shorter than 1 ms", 0, 1, 2000.f, true, 777, 0.f, 0},
    };
    auto mesh = makeMesh(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CAnimatedMeshSceneNode* node = addNode(mesh.get());
        auto callback = adopt(new CCountingCallback());
        node->setAnimationEndCallback(callback.get());
        node->setAnimationSpeed(c.FramesPerSecond);
        node->setLoopMode(c.Looping);
        node->setFrameLoop(c.Begin, c.End);
        // setFrameLoop puts the node on its begin frame, so a backward case is moved to its end
        // frame afterwards; in the other order the move would be undone.
        if (c.FramesPerSecond < 0.f) node->setCurrentFrame(static_cast<f32>(node->getEndFrame()));
        // Read after the setters, because setCurrentFrame moves the start time.
        const u32 start = node->getStartTime();
        node->onAnimate(start + c.ElapsedMs);
        EXPECT_NEAR(node->getFrameNr(), c.Frame, 1e-4f);
        EXPECT_EQ(callback->Calls, c.Callbacks);
        if (c.Callbacks) EXPECT_EQ(callback->Last, node);
        node->remove();
    }
}

TEST_F(AnimatedMeshNodeTest, CallsTheEndCallbackAtEveryStepPastTheEnd) {
    auto mesh = makeMesh(11);
    CAnimatedMeshSceneNode* node = addNode(mesh.get());
    auto callback = adopt(new CCountingCallback());
    node->setAnimationEndCallback(callback.get());
    node->setLoopMode(false);
    const u32 start = node->getStartTime();
    // The steps at 100 and 300 ms are before the end; those at 500, 800 and 2000 ms are past it
    // and call back once each, which makes 3. Reaching the end does not silence the later steps.
    for (u32 t : {100u, 300u, 500u, 800u, 2000u}) node->onAnimate(start + t);
    // 10 frames at 25 fps end at 400 ms.
    EXPECT_EQ(callback->Calls, 3);
    EXPECT_EQ(node->getFrameNr(), 10.f);
    node->setAnimationEndCallback(nullptr);
    // This step is past the end too, so an unchanged count shows that null really detached the
    // callback.
    node->onAnimate(start + 3000);
    EXPECT_EQ(callback->Calls, 3);
}

TEST_F(AnimatedMeshNodeTest, ClampsTheFrameLoopToTheMesh) {
    struct Case {
        u32 Frames;
        s32 Begin, End, Start, Stop;
    };
    // Reversed ends are swapped, then each is clamped to 0..frames - 1: 8..3 becomes 3..8, and
    // 12..15 in 10 frames collapses to 9..9. A mesh without frames gives 0..0 rather than a last
    // frame of -1.
    const Case cases[] = {
        {10, 8, 3, 3, 8}, {10, -5, 20, 0, 9}, {10, 4, 4, 4, 4}, {10, 12, 15, 9, 9}, {1, 0, 5, 0, 0}, {0, 0, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Frames << " frames, " << c.Begin << ".." << c.End);
        auto mesh = makeMesh(c.Frames);
        CAnimatedMeshSceneNode* node = addNode(mesh.get());
        // The call reports success even where it had to swap or clamp the values.
        EXPECT_TRUE(node->setFrameLoop(c.Begin, c.End));
        EXPECT_EQ(node->getStartFrame(), c.Start);
        EXPECT_EQ(node->getEndFrame(), c.Stop);
        EXPECT_EQ(node->getFrameNr(), static_cast<f32>(c.Start));
        node->remove();
    }
    // A new mesh resets the loop to all of its frames; null is ignored.
    auto small = makeMesh(4);
    // The temporary mesh pointer is gone after this statement, so the node has to hold a reference
    // of its own for the checks below.
    CAnimatedMeshSceneNode* node = addNode(makeMesh(20).get());
    EXPECT_EQ(node->getEndFrame(), 19);
    node->setMesh(small.get());
    EXPECT_EQ(node->getEndFrame(), 3);
    node->setMesh(nullptr);
    EXPECT_EQ(node->getMesh(), small.get());
}

TEST_F(AnimatedMeshNodeTest, SetCurrentFrameIsClampedAndPlaybackContinuesFromIt) {
    auto mesh = makeMesh(11);
    CAnimatedMeshSceneNode* node = addNode(mesh.get());
    node->setFrameLoop(2, 8);
    // The loop is 2..8, so 0 is raised to 2, 20 is lowered to 8 and 5 is kept.
    for (const auto& [asked, kept] : {std::pair{0.f, 2.f}, {20.f, 8.f}, {5.f, 5.f}}) {
        node->setCurrentFrame(asked);
        EXPECT_EQ(node->getFrameNr(), kept);
    }
    // Frame 5 is three frames into the loop, so the start time is put 3 / 25 s = 120 ms back. That
    // is the 120 added to the start time in the next step.
    node->setCurrentFrame(5.f);
    // 5 -> 6 after 40 ms at 25 fps.
    node->onAnimate(node->getStartTime() + 120 + 40);
    EXPECT_NEAR(node->getFrameNr(), 6.f, 1e-4f);
    // Speed 0: the clock does not divide by zero.
    node->setAnimationSpeed(0.f);
    // At speed 0 no time offset corresponds to frame 7, so the start time is simply the current
    // time.
    node->setCurrentFrame(7.f);
    EXPECT_EQ(node->getStartTime(), os::Timer::getTime());
}

TEST_F(AnimatedMeshNodeTest, UpdatesTheShadowOncePerFrameInEveryPass) {
    // The stencil feature must be on before the shadow is asked for; without it the node returns
    // null.
    FeatureSwitch::set(Driver.get(), EDF_STENCIL_BUFFER, true);
    auto mesh = adopt(new CFramesMesh(1));
    mesh->add(shadowtest::makeCubeBuffer(Driver.get(), true), solidMaterial());
    mesh->add(shadowtest::makeCubeBuffer(Driver.get(), false), blendMaterial());
    CAnimatedMeshSceneNode* node = addNode(mesh.get());
    IShadowVolumeSceneNode* shadow = node->addShadowVolumeSceneNode(nullptr, 3, false, 100.f);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->getParent(), node);
    EXPECT_EQ(shadow->getID(), 3);
    EXPECT_FALSE(static_cast<CShadowVolumeSceneNode*>(shadow)->isDepthFail());

    // Counting from here keeps earlier log lines out of the check that the second request logs
    // exactly one line.
    const size_t before = Logger.lines().size();
    EXPECT_EQ(node->addShadowVolumeSceneNode(), nullptr);
    ASSERT_EQ(Logger.lines().size(), before + 1);
    EXPECT_EQ(Logger.lines().back().text, "This node already has a shadow.");
    EXPECT_EQ(Logger.lines().back().level, 2);

    // A light for the volume: one rebuild fills one volume per buffer.
    auto light = CLight::allocate();
    light->Transformation->setTranslation(core::vector3df(0.f, 0.f, 5.f));
    Driver->addDynamicLight(light);
    auto* volumes = static_cast<CShadowVolumeSceneNode*>(shadow);
    // Registering starts a new frame for the node: the first render after it rebuilds the shadow,
    // and later renders only raise the render count.
    node->onRegisterSceneNode();
    Smgr->CurrentRenderPass = ENP_SOLID;
    node->render(nullptr);
    EXPECT_EQ(volumes->getVolumeCount(), 2u);
    // A probe for a second rebuild: with a null shadow mesh a rebuild would leave 0 volumes, so a
    // count of 2 after the next render proves that none took place.
    volumes->setShadowMesh(nullptr);
    Smgr->CurrentRenderPass = ENP_TRANSPARENT;
    node->render(nullptr);
    // Not rebuilt in the second pass: the old volumes stay.
    EXPECT_EQ(volumes->getVolumeCount(), 2u);
    EXPECT_EQ(node->getRenderCount(), 2u);
    node->onRegisterSceneNode();
    // The pass is still the transparent one, so the rebuild belongs to the first render after
    // registering and not to the solid pass. The null shadow mesh now takes effect.
    node->render(nullptr);
    EXPECT_EQ(volumes->getVolumeCount(), 0u);

    // Removing the shadow keeps it in the child list.
    EXPECT_TRUE(node->removeChild(shadow));
    EXPECT_EQ(node->getShadow(), nullptr);
    EXPECT_EQ(node->getChildren().size(), 1u);
    // A new shadow is accepted although the old one is still a child, because the refusal depends
    // on the node's shadow pointer, which removeChild cleared.
    EXPECT_NE(node->addShadowVolumeSceneNode(), nullptr);
}

TEST_F(AnimatedMeshNodeTest, RefusesAShadowWithoutStencil) {
    FeatureSwitch::set(Driver.get(), EDF_STENCIL_BUFFER, false);
    CAnimatedMeshSceneNode* node = addNode(makeMesh(2).get());
    EXPECT_EQ(node->addShadowVolumeSceneNode(), nullptr);
    // The refusal must come before a child is attached, or the node would keep a shadow that
    // nobody was given.
    EXPECT_TRUE(node->getChildren().empty());
}

TEST_F(AnimatedMeshNodeTest, SpeedAndLoopingSurviveAttributes) {
    auto mesh = makeMesh(11);
    CAnimatedMeshSceneNode* a = addNode(mesh.get());
    a->setAnimationSpeed(40.f);
    a->setLoopMode(false);
    auto attributes = adopt(new io::CAttributes());
    a->serializeAttributes(attributes.get());
    // The attribute holds frames per millisecond in spite of its name: 40 / 1000 = 0.04.
    EXPECT_FLOAT_EQ(attributes->getFloat("FramesPerSecond"), 0.04f);
    EXPECT_FALSE(attributes->getBool("Looping"));
    EXPECT_STREQ(attributes->getString("Mesh").c_str(), "");
    CAnimatedMeshSceneNode* b = addNode(mesh.get());
    b->deserializeAttributes(attributes.get());
    EXPECT_EQ(b->getFramesPerMs(), a->getFramesPerMs());
    b->setCurrentFrame(0.f);
    // 1000 ms at 40 fps is 40 frames. With looping off the node stops at frame 10; had the flag
    // been lost, 40 would wrap to frame 0.
    b->onAnimate(b->getStartTime() + 1000);
    EXPECT_EQ(b->getFrameNr(), 10.f);
}

TEST_F(AnimatedMeshNodeTest, WithoutMeshRegistersAndDrawsNothing) {
    CAnimatedMeshSceneNode* node = addNode(nullptr);
    // Registration succeeds without a mesh, yet adds no entry to either render list.
    EXPECT_TRUE(node->onRegisterSceneNode());
    EXPECT_TRUE(Smgr->SolidEntries.empty());
    EXPECT_TRUE(Smgr->TransparentEntries.empty());
    EXPECT_EQ(node->getMaterialCount(), 0u);
    EXPECT_EQ(node->getMaterial(0), nullptr);
    node->render(nullptr);
    // A render call without a mesh returns before it is counted.
    EXPECT_EQ(node->getRenderCount(), 0u);
    EXPECT_EQ(node->getType(), makeSceneNodeType('a', 'm', 's', 'h'));
}

} // namespace
}  // namespace animated_mesh_node_test
} // namespace rendertest
