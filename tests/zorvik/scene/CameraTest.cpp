// The camera node: defaults, projections, the view and its frustum, registration as the active
// camera, handing the matrices to the driver, aspect from the render target, attributes, removal
// and events.
#include "RenderListTestSupport.h"

#include "CAttributes.h"
#include "scene/CCameraSceneNode.h"
#include "scene/ISceneNodeAnimator.h"

#include <cmath>

namespace rendertest {
// Everything below stays inside this file when unity builds join test files.
namespace camera_test {
namespace {

// Tests that need a scene manager and recording driver use this fixture; the plain Camera tests
// build a camera that has no parent.
class CameraTest : public SceneFixture {
protected:
    // The new camera starts with the creator's reference. addChild gives the root its own, so
    // dropping ours leaves the scene as the owner. Callers get a borrowed pointer and must grab it
    // if they want to use it after removing the camera. Passing false for active leaves the
    // current active camera as it was.
    CCameraSceneNode* addCamera(const core::vector3df& position, const core::vector3df& target, bool active = true) {
        CCameraSceneNode* camera = new CCameraSceneNode(-1, position, target);
        Smgr->Root->addChild(camera);
        camera->drop();
        if (active) Smgr->setActiveCamera(camera);
        return camera;
    }
};

// Multiplies p as a row vector, with the translation in elements 12 to 14. There is no divide by
// w, so it suits view matrices and their inverses but not a perspective projection.
core::vector3df transformPoint(const core::matrix4& m, const core::vector3df& p) {
    return core::vector3df(p.X * m[0] + p.Y * m[4] + p.Z * m[8] + m[12], p.X * m[1] + p.Y * m[5] + p.Z * m[9] + m[13],
                           p.X * m[2] + p.Y * m[6] + p.Z * m[10] + m[14]);
}

// Plane normals point out of the frustum, so a positive distance to any one plane puts the point
// outside. A point exactly on a plane counts as inside.
bool insideFrustum(const SViewFrustum& f, const core::vector3df& p) {
    for (const core::plane3df& plane : f.Planes)
        if (plane.Normal.dotProduct(p) + plane.D > 0.f) return false;
    return true;
}

TEST(Camera, NewCameraHasTheDocumentedDefaults) {
    auto camera = adopt(new CCameraSceneNode(7, core::vector3df(1.f, 2.f, 3.f), core::vector3df(0.f, 0.f, 9.f)));
    EXPECT_EQ(camera->getID(), 7);
    EXPECT_EQ(camera->getType(), static_cast<u32>(ESNT_CAMERA));
    EXPECT_EQ(camera->getAutomaticCulling(), EAC_OFF);
    // The angle is in radians: 1.2566371 is 72 degrees.
    EXPECT_FLOAT_EQ(camera->getFOV(), 1.2566371f);
    EXPECT_FLOAT_EQ(camera->getAspectRatio(), 4.f / 3.f);
    EXPECT_FLOAT_EQ(camera->getNearValue(), 1.f);
    EXPECT_FLOAT_EQ(camera->getFarValue(), 3000.f);
    EXPECT_EQ(camera->getUpVector(), core::vector3df(0.f, 1.f, 0.f));
    EXPECT_EQ(camera->getTarget(), core::vector3df(0.f, 0.f, 9.f));
    EXPECT_TRUE(camera->isInputReceiverEnabled());
    EXPECT_FALSE(camera->isOrthogonal());
    EXPECT_FALSE(camera->isFarPlaneAtInfinity());
    // An orthographic projection has a usable half height from the start.
    EXPECT_FLOAT_EQ(camera->getOrthoHalfHeight(), 1.f);
    EXPECT_EQ(camera->getTargetNode(), nullptr);
    EXPECT_EQ(camera->getAuxiliaryNode(), nullptr);
    EXPECT_EQ(camera->getBoundingBox(), core::aabbox3df());
    // The constructor builds the projection but not the view, which stays identity until
    // recalculateViewMatrix runs or the scene is drawn.
    EXPECT_TRUE(camera->getViewMatrix().getDefinitelyIdentityMatrix());
    EXPECT_FALSE(camera->getProjectionMatrix().getDefinitelyIdentityMatrix());
    EXPECT_EQ(camera->clone(), nullptr);
}

TEST(Camera, ProjectionFollowsTheSettings) {
    // M0 to M15 hold the expected matrix elements of the same index. In perspective, M5 is
    // 1/tan(Fovy/2) and M0 is M5/Aspect; M10 is Far/(Far-Near) and M14 is -Near*Far/(Far-Near).
    // The "wide" row gives 10/8 = 1.25 and -20/8 = -2.5. An infinite far plane turns these into 1
    // and -Near. In ortho, M5 is 1/HalfHeight whatever Fovy is, M10 is 1/(Far-Near) and M14 is
    // -Near/(Far-Near), so "ortho default" gives 0.1 and -0.1.
    struct Case {
        const char* Name;
        f32 Fovy, Aspect, Near, Far;
        bool Infinity, Ortho;
        f32 HalfHeight;
        f32 M0, M5, M10, M11, M14, M15;
    };
    const f32 pi = 3.14159265f;
    const Case cases[] = {
        {"perspective", pi / 2.f, 1.f, 1.f, 3000.f, false, false, 1.f, 1.f, 1.f, 3000.f / 2999.f, 1.f,
         -3000.f / 2999.f, 0.f},
        {"wide", pi / 2.f, 2.f, 2.f, 10.f, false, false, 1.f, 0.5f, 1.f, 1.25f, 1.f, -2.5f, 0.f},
        {"infinite", pi / 2.f, 1.f, 0.5f, 3000.f, true, false, 1.f, 1.f, 1.f, 1.f, 1.f, -0.5f, 0.f},
        {"ortho default", pi / 2.f, 2.f, 1.f, 11.f, false, true, 1.f, 0.5f, 1.f, 0.1f, 0.f, -0.1f, 1.f},
        {"ortho", pi / 2.f, 1.f, 0.f, 4.f, false, true, 5.f, 0.2f, 0.2f, 0.25f, 0.f, 0.f, 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto camera = adopt(new CCameraSceneNode(-1, core::vector3df(), core::vector3df(0.f, 0.f, 1.f)));
        // This call is what switches the camera to orthographic. The identity matrix passed in
        // does not survive, because the setters below lead to a projection computed from the
        // settings.
        if (c.Ortho) camera->setProjectionMatrix(core::matrix4(), true);
        // Skipped for a half height of 1, so those rows exercise the camera's own default.
        if (c.HalfHeight != 1.f) camera->setOrthoHalfHeight(c.HalfHeight);
        camera->setFOV(c.Fovy);
        camera->setAspectRatio(c.Aspect);
        camera->setNearValue(c.Near);
        camera->setFarValue(c.Far);
        camera->setFarPlaneAtInfinity(c.Infinity);
        // No rebuild is requested here: the projection has to be current after the setters alone,
        // unlike the view.
        const core::matrix4& m = camera->getProjectionMatrix();
        EXPECT_NEAR(m[0], c.M0, 1e-6f);
        EXPECT_NEAR(m[5], c.M5, 1e-6f);
        EXPECT_NEAR(m[10], c.M10, 1e-6f);
        EXPECT_NEAR(m[11], c.M11, 1e-6f);
        EXPECT_NEAR(m[14], c.M14, 1e-6f);
        EXPECT_NEAR(m[15], c.M15, 1e-6f);
        // These ten indices and the six checked above cover the whole matrix.
        for (u32 k : {1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u, 12u, 13u}) EXPECT_EQ(m[k], 0.f) << k;
        // The ortho rows started from an identity matrix, so its identity flag must not stick to
        // the computed projection.
        EXPECT_FALSE(m.getDefinitelyIdentityMatrix());
    }
}

TEST(Camera, ViewLooksAtTheTargetAndTheFrustumFollows) {
    auto camera = adopt(new CCameraSceneNode(-1, core::vector3df(0.f, 0.f, -5.f), core::vector3df(0.f, 0.f, 0.f)));
    camera->setAspectRatio(1.f);
    camera->recalculateViewMatrix();
    const SViewFrustum& f = *camera->getViewFrustum();
    const core::vector3df viewTarget = transformPoint(camera->getViewMatrix(), core::vector3df(0.f, 0.f, 0.f));
    EXPECT_NEAR(viewTarget.X, 0.f, 1e-6f);
    EXPECT_NEAR(viewTarget.Y, 0.f, 1e-6f);
    // The eye is at z = -5 and looks along +z, so the origin lies at view depth 5.
    EXPECT_NEAR(viewTarget.Z, 5.f, 1e-6f);
    // The inverse view takes the eye back to the camera.
    const core::vector3df eye = transformPoint(f.Matrices[SViewFrustum::ETS_VIEW_INVERSE], core::vector3df());
    EXPECT_NEAR(eye.Z, -5.f, 1e-5f);
    core::matrix4 product;
    // The order of the arguments matters, as matrix multiplication does not commute: the stored
    // matrix is projection times view.
    product.setProduct(camera->getProjectionMatrix(), camera->getViewMatrix());
    for (u32 k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(f.Matrices[SViewFrustum::ETS_VIEW_PROJECTION][k], product[k]);
    EXPECT_EQ(f.CameraPosition, core::vector3df(0.f, 0.f, -5.f));
    // View depth here is z + 5, and the default range is 1 to 3000. The origin has depth 5; the
    // next three points have depths 0.5, 3001 and -1.
    EXPECT_TRUE(insideFrustum(f, core::vector3df(0.f, 0.f, 0.f)));
    EXPECT_FALSE(insideFrustum(f, core::vector3df(0.f, 0.f, -4.5f)));  // nearer than the near plane
    EXPECT_FALSE(insideFrustum(f, core::vector3df(0.f, 0.f, 2996.f))); // beyond the far plane
    EXPECT_FALSE(insideFrustum(f, core::vector3df(0.f, 0.f, -6.f)));   // behind the eye
    // At depth 5 with aspect 1 the half width is 5 * tan(36 degrees), about 3.6, so x = 30 is far
    // outside although its depth is in range.
    EXPECT_FALSE(insideFrustum(f, core::vector3df(30.f, 0.f, 0.f)));   // outside the side planes
    EXPECT_TRUE(f.BoundingBox.isPointInside(core::vector3df(0.f, 0.f, 100.f)));

    // Setters of target and up vector rebuild nothing until the next view rebuild.
    camera->setTarget(core::vector3df(0.f, 0.f, -10.f));
    EXPECT_NEAR(transformPoint(camera->getViewMatrix(), core::vector3df()).Z, 5.f, 1e-6f);
    camera->recalculateViewMatrix();
    // The camera now looks along -z, which puts the origin 5 units behind it.
    EXPECT_NEAR(transformPoint(camera->getViewMatrix(), core::vector3df()).Z, -5.f, 1e-6f);
}

// With the up vector parallel to the view direction their cross product is zero, which leaves no
// sideways axis to build a view from.
TEST(Camera, LookingAlongTheUpVectorTiltsItForThatViewOnly) {
    auto camera = adopt(new CCameraSceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 10.f, 0.f)));
    camera->recalculateViewMatrix();
    // The expected view uses an up vector with 0.5 added to X, enough to break the parallel.
    const core::matrix4 expected = core::buildCameraLookAtMatrix(
        core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 10.f, 0.f), core::vector3df(0.5f, 1.f, 0.f));
    for (u32 k = 0; k < 16; ++k) {
        EXPECT_FLOAT_EQ(camera->getViewMatrix()[k], expected[k]) << k;
        EXPECT_TRUE(std::isfinite(camera->getViewMatrix()[k]));
    }
    // The tilt must stay local to the rebuild. If it were stored, later views in other directions
    // would be skewed.
    EXPECT_EQ(camera->getUpVector(), core::vector3df(0.f, 1.f, 0.f));
}

TEST(Camera, CameraAtItsTargetHasNoViewDirection) {
    auto camera = adopt(new CCameraSceneNode(-1, core::vector3df(1.f, 1.f, 1.f), core::vector3df(1.f, 1.f, 1.f)));
    camera->recalculateViewMatrix();
    // Elements 2, 6 and 10 form the view's depth axis. Normalizing a zero direction has to leave
    // zeros here, not NaN.
    EXPECT_EQ(camera->getViewMatrix()[2], 0.f);
    EXPECT_EQ(camera->getViewMatrix()[6], 0.f);
    EXPECT_EQ(camera->getViewMatrix()[10], 0.f);
}

TEST_F(CameraTest, OnlyTheActiveCameraIsDrawnButEveryWalkedCameraUpdatesItsView) {
    CCameraSceneNode* active = addCamera(core::vector3df(0.f, 0.f, -5.f), core::vector3df(0.f, 0.f, 0.f));
    // Not active, but still a child of the root, so the scene walk reaches it.
    CCameraSceneNode* other = addCamera(core::vector3df(0.f, 0.f, 5.f), core::vector3df(0.f, 0.f, 0.f), false);
    Driver->LogTransforms = true;
    Smgr->drawAll();
    // Projection, then view, once: the active camera's registration in the walk is refused.
    const std::vector<std::string> transforms = {"transform:2", "transform:0"};
    std::vector<std::string> seen;
    // The driver's log may hold other entries, so the transform lines are picked out in order
    // before comparing.
    for (const std::string& line : Driver->Log)
        if (line.rfind("transform", 0) == 0) seen.push_back(line);
    EXPECT_EQ(seen, transforms);
    for (u32 k = 0; k < 16; ++k) {
        EXPECT_EQ(Driver->getTransform(ETS_VIEW)[k], active->getViewMatrix()[k]);
        EXPECT_EQ(Driver->getTransform(ETS_PROJECTION)[k], active->getProjectionMatrix()[k]);
    }
    EXPECT_EQ(Smgr->CameraPosition, core::vector3df(0.f, 0.f, -5.f));
    // A view that was never rebuilt would still be identity and give 0 here instead of 5.
    EXPECT_NEAR(transformPoint(other->getViewMatrix(), core::vector3df()).Z, 5.f, 1e-5f);

    // Switching cameras hands the other one's matrices to the driver.
    Smgr->setActiveCamera(other);
    Smgr->drawAll();
    for (u32 k = 0; k < 16; ++k) EXPECT_EQ(Driver->getTransform(ETS_VIEW)[k], other->getViewMatrix()[k]);
}

TEST_F(CameraTest, RemovingTheActiveCameraClearsIt) {
    CCameraSceneNode* passive = addCamera(core::vector3df(), core::vector3df(0.f, 0.f, 1.f), false);
    CCameraSceneNode* active = addCamera(core::vector3df(), core::vector3df(0.f, 0.f, 1.f));
    passive->remove();
    EXPECT_EQ(Smgr->getActiveCamera(), active);
    // Keeps the camera alive through remove(), so its reference count can still be read.
    active->grab();
    active->remove();
    EXPECT_EQ(Smgr->getActiveCamera(), nullptr);
    // The test's own reference is the last one, so neither the former parent nor the scene manager
    // still holds the camera.
    EXPECT_EQ(active->getReferenceCount(), 1);
    active->drop();
}

TEST_F(CameraTest, AspectRatioComesFromTheRenderTargetWhenAttached) {
    auto wide = adopt(new CSceneRecordingDriver(4, core::dimension2di(80, 40)));
    auto smgr = adopt(new CSceneManager(wide.get(), nullptr));
    auto camera = adopt(new CCameraSceneNode(-1, core::vector3df(), core::vector3df(0.f, 0.f, 1.f)));
    // A value that differs from 80/40, so the check below shows that attaching replaces it.
    camera->setAspectRatio(1.f);
    smgr->Root->addChild(camera.get());
    EXPECT_FLOAT_EQ(camera->getAspectRatio(), 2.f);
    // The projection must be rebuilt along with the ratio: element 0 is element 5 divided by the
    // aspect of 2.
    EXPECT_NEAR(camera->getProjectionMatrix()[0], camera->getProjectionMatrix()[5] / 2.f, 1e-6f);

    // A manager without driver gives 4/3.
    auto bare = adopt(new CSceneManager(nullptr, nullptr));
    // Adding the camera to a second root moves it there, and the ratio is taken again from the new
    // manager.
    bare->Root->addChild(camera.get());
    EXPECT_FLOAT_EQ(camera->getAspectRatio(), 4.f / 3.f);
    // Both managers are released while the test still holds the driver and the camera.
    smgr = nullptr;
    bare = nullptr;
}

TEST_F(CameraTest, AttributesRoundTripButTheAspectComesFromTheDriver) {
    CCameraSceneNode* source = addCamera(core::vector3df(1.f, 2.f, 3.f), core::vector3df(4.f, 5.f, 6.f));
    source->setUpVector(core::vector3df(0.f, 0.f, 1.f));
    source->setFOV(0.5f);
    source->setNearValue(2.f);
    source->setFarValue(50.f);
    // Deliberately unlike the fixture's ratio, so a restored 9 would be noticed.
    source->setAspectRatio(9.f);
    auto attributes = adopt(new io::CAttributes());
    source->serializeAttributes(attributes.get());
    EXPECT_EQ(attributes->getVector3d("Target"), core::vector3df(4.f, 5.f, 6.f));
    EXPECT_FLOAT_EQ(attributes->getFloat("Aspect"), 9.f);
    const char* order[] = {"Target", "UpVector", "Fovy", "Aspect", "ZNear", "ZFar"};
    // The camera's attributes must follow one another without gaps from this index, in the order
    // listed above.
    const s32 first = attributes->findAttribute("Target");
    for (s32 i = 0; i < 6; ++i) EXPECT_STREQ(attributes->getAttributeName(first + i), order[i]);
    // The base node's attributes are written before the camera's own.
    EXPECT_GT(first, attributes->findAttribute("Name"));

    CCameraSceneNode* copy = addCamera(core::vector3df(), core::vector3df(0.f, 0.f, 1.f), false);
    copy->deserializeAttributes(attributes.get());
    EXPECT_EQ(copy->getPosition(), core::vector3df(1.f, 2.f, 3.f));
    EXPECT_EQ(copy->getTarget(), core::vector3df(4.f, 5.f, 6.f));
    EXPECT_EQ(copy->getUpVector(), core::vector3df(0.f, 0.f, 1.f));
    EXPECT_FLOAT_EQ(copy->getFOV(), 0.5f);
    EXPECT_FLOAT_EQ(copy->getNearValue(), 2.f);
    EXPECT_FLOAT_EQ(copy->getFarValue(), 50.f);
    // The saved 9 is ignored in favour of the driver's 64 by 48 target.
    EXPECT_FLOAT_EQ(copy->getAspectRatio(), 64.f / 48.f);
    // Far/(Far-Near) is 50/(50-2), which shows that loading also rebuilds the projection.
    EXPECT_NEAR(copy->getProjectionMatrix()[10], 50.f / 48.f, 1e-6f);
}

class EventAnimator : public ISceneNodeAnimator {
public:
    EventAnimator(bool enabled, bool consume) : Enabled(enabled), Consume(consume) {}
    void animateNode(ISceneNode*, u32) override {}
    ISceneNodeAnimator* clone() override { return nullptr; }
    bool isEventReceiverEnabled() const override { return Enabled; }
    bool OnEvent(const SEvent&) override {
        ++Calls;
        return Consume;
    }
    bool Enabled;
    bool Consume;
    int Calls = 0;
};

TEST_F(CameraTest, EventsGoToTheFirstAnimatorThatTakesThem) {
    CCameraSceneNode* camera = addCamera(core::vector3df(), core::vector3df(0.f, 0.f, 1.f));
    auto deaf = adopt(new EventAnimator(false, true));
    auto declining = adopt(new EventAnimator(true, false));
    auto taking = adopt(new EventAnimator(true, true));
    auto last = adopt(new EventAnimator(true, true));
    // The order of adding is the order in which the camera offers events.
    for (EventAnimator* a : {deaf.get(), declining.get(), taking.get(), last.get()}) camera->addAnimator(a);
    SEvent event;
    event.EventType = EET_KEY_INPUT_EVENT;

    // The event goes in through the scene manager, which passes it to the active camera.
    EXPECT_TRUE(Smgr->OnEvent(event));
    // This one would have consumed the event, so zero calls means it was skipped and not merely
    // asked first.
    EXPECT_EQ(deaf->Calls, 0);
    EXPECT_EQ(declining->Calls, 1);
    EXPECT_EQ(taking->Calls, 1);
    EXPECT_EQ(last->Calls, 0);

    camera->setInputReceiverEnabled(false);
    // A camera with input switched off refuses the event before asking its animators, so the count
    // below stays at 1.
    EXPECT_FALSE(camera->OnEvent(event));
    EXPECT_EQ(declining->Calls, 1);

    camera->setInputReceiverEnabled(true);
    taking->Consume = false;
    last->Consume = false;
    EXPECT_FALSE(camera->OnEvent(event));
    // With nobody consuming, the event travels to the end of the list, and the last animator gets
    // its first call.
    EXPECT_EQ(last->Calls, 1);
}

} // namespace
}  // namespace camera_test
} // namespace rendertest
