/*
 * Keeps a camera's projection, view and combined matrices together with the view frustum, and
 * hands projection and view to the driver when rendered. The lens setters rebuild the projection
 * alone. Registration for a frame rebuilds the view matrix, multiplies it with the current
 * projection and derives the frustum, so a lens change reaches the combined matrix at that step.
 * Input events are passed on to the node's animators.
 */
#include "scene/CCameraSceneNode.h"

#include "IAttributes.h"
#include "scene/CSceneManager.h"
#include "scene/ISceneNodeAnimator.h"
#include "video/IVideoDriver.h"

#include <cmath>

namespace zorvik::scene {

CCameraSceneNode::CCameraSceneNode(s32 id, const core::vector3df& position, const core::vector3df& target,
                                   bool farPlaneAtInfinity)
    : ICameraSceneNode(id, position, core::vector3df(0.f, 0.f, 0.f), core::vector3df(1.f, 1.f, 1.f)), Target(target),
      FarPlaneAtInfinity(farPlaneAtInfinity) {
    recalculateProjectionMatrix();
    setAutomaticCulling(EAC_OFF);
}

// ---- attributes ----

void CCameraSceneNode::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out) return;
    ISceneNode::serializeAttributes(out, options);
    out->addVector3d("Target", Target);
    out->addVector3d("UpVector", UpVector);
    out->addFloat("Fovy", Fovy);
    out->addFloat("Aspect", Aspect);
    out->addFloat("ZNear", ZNear);
    out->addFloat("ZFar", ZFar);
}

void CCameraSceneNode::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    ISceneNode::deserializeAttributes(in, options);
    Target = in->getVector3d("Target");
    UpVector = in->getVector3d("UpVector");
    Fovy = in->getFloat("Fovy");
    ZNear = in->getFloat("ZNear");
    ZFar = in->getFloat("ZFar");
    // The shape of the current render target decides the aspect ratio here, not the serialized
    // value, and it must be known before the projection is rebuilt.
    Aspect = aspectFromDriver();
    recalculateProjectionMatrix();
    updateFrustum();
}

// ---- scene graph ----

bool CCameraSceneNode::onRegisterSceneNode() {
    // Done before the active check, so an inactive camera also gets a current view matrix and
    // frustum; only the active one is queued to set the driver's transforms.
    recalculateViewMatrix();
    CSceneManager* manager = getSceneManager();
    if (manager && manager->getActiveCamera() == this)
        manager->registerNodeForRendering(this, nullptr, nullptr, ENP_CAMERA, nullptr, NodeRenderingLayer);
    return true;
}

void CCameraSceneNode::render(void*) {
    CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    if (!driver) return;
    driver->setTransform(video::ETS_PROJECTION, ViewArea.Matrices[SViewFrustum::ETS_PROJECTION]);
    driver->setTransform(video::ETS_VIEW, ViewArea.Matrices[SViewFrustum::ETS_VIEW]);
}

void CCameraSceneNode::remove() {
    CSceneManager* manager = getSceneManager();
    // Clears the active role before detaching, so the manager does not go on using a removed node
    // as its camera.
    if (manager && manager->getActiveCamera() == this) manager->setActiveCamera(nullptr);
    ISceneNode::remove();
}

void CCameraSceneNode::onSceneManagerChanged() {
    // The new manager may have a different driver or render target, so the aspect ratio is worked
    // out again.
    Aspect = aspectFromDriver();
    recalculateProjectionMatrix();
    updateFrustum();
}

bool CCameraSceneNode::OnEvent(const SEvent& event) {
    if (!InputReceiverEnabled) return false;
    // Animators are asked in list order and the first one to consume the event ends the search, so
    // later ones do not see it.
    for (ISceneNodeAnimator* animator : getAnimators())
        if (animator->isEventReceiverEnabled() && animator->OnEvent(event)) return true;
    return false;
}

// ---- projection ----

void CCameraSceneNode::setProjectionMatrix(const core::matrix4& projection, bool orthogonal) {
    // A matrix set here lasts until something rebuilds the projection: setFOV or setNearValue, for
    // example, overwrites it from the stored lens values. The flag selects the formula used then.
    ViewArea.Matrices[SViewFrustum::ETS_PROJECTION] = projection;
    IsOrthogonal = orthogonal;
}

void CCameraSceneNode::setNearValue(f32 zNear) {
    ZNear = zNear;
    recalculateProjectionMatrix();
}

void CCameraSceneNode::setFarValue(f32 zFar) {
    ZFar = zFar;
    recalculateProjectionMatrix();
}

void CCameraSceneNode::setAspectRatio(f32 aspect) {
    Aspect = aspect;
    recalculateProjectionMatrix();
}

void CCameraSceneNode::setFOV(f32 fovy) {
    Fovy = fovy;
    recalculateProjectionMatrix();
}

void CCameraSceneNode::setFarPlaneAtInfinity(bool atInfinity) {
    FarPlaneAtInfinity = atInfinity;
    recalculateProjectionMatrix();
}

void CCameraSceneNode::setOrthoHalfHeight(f32 halfHeight) {
    OrthoHalfHeight = halfHeight;
    recalculateProjectionMatrix();
}

void CCameraSceneNode::recalculateProjectionMatrix() {
    core::matrix4& m = ViewArea.Matrices[SViewFrustum::ETS_PROJECTION];
    // The branches below write only some of the entries and rely on the rest being zero.
    for (u32 i = 0; i < 16; ++i) m[i] = 0.f;
    if (isOrthogonal()) {
        // With half height 5 and aspect 2 the visible area is 20 by 10, so the scales are 0.1 and
        // 0.2. Depth maps ZNear to 0 and ZFar to 1, which requires the two to differ.
        const f32 h = 2.f * OrthoHalfHeight;
        const f32 w = h * Aspect;
        m[0] = 2.f / w;
        m[5] = 2.f / h;
        m[10] = 1.f / (ZFar - ZNear);
        m[14] = ZNear / (ZNear - ZFar);
        m[15] = 1.f;
    } else {
        // Fovy is the full vertical angle in radians. At pi/2, d is 1, and an aspect of 2 then
        // gives a horizontal scale of 0.5.
        const f64 d = 1.0 / std::tan(static_cast<f64>(Fovy * 0.5f));
        m[0] = static_cast<f32>(d / Aspect);
        m[5] = static_cast<f32>(d);
        // Copies view-space depth into w, so that the perspective divide shrinks distant points.
        m[11] = 1.f;
        m[15] = 0.f;
        if (FarPlaneAtInfinity) {
            // These are the limits of the finite formulas below as ZFar grows, and ZFar itself is
            // not used.
            m[10] = 1.f;
            m[14] = -ZNear;
        } else {
            // With ZNear 1 and ZFar 101 the terms are 1.01 and -1.01: depth 1 maps to 0, and depth
            // 101 maps to 102.01 - 1.01 over 101, which is 1.
            m[10] = ZFar / (ZFar - ZNear);
            m[14] = -(ZNear * ZFar) / (ZFar - ZNear);
        }
    }
    // The entries were written one by one, so the identity flag is cleared explicitly; code
    // relying on it could otherwise skip this matrix.
    m.setDefinitelyIdentityMatrix(false);
}

// ---- view ----

void CCameraSceneNode::recalculateViewMatrix() {
    const core::vector3df pos = getAbsolutePosition();
    core::vector3df dir = Target - pos;
    if (dir.getLengthSQ() != 0.f) dir.normalize();
    core::vector3df up = UpVector;
    if (up.getLengthSQ() != 0.f) up.normalize();
    // Looking along the up vector: tilt it so that the look-at basis exists.
    const f32 dp = std::fabs(dir.dotProduct(up));
    // Both vectors have unit length, so a dot product of about 1 means they are parallel. Looking
    // straight down with up (0, 1, 0) gives 1, and up becomes (0.5, 1, 0).
    if (dp >= 1.f - 1e-6f && dp <= 1.f + 1e-6f) up.X += 0.5f;

    core::matrix4* mats = ViewArea.Matrices;
    mats[SViewFrustum::ETS_VIEW] = core::buildCameraLookAtMatrix(pos, Target, up);
    mats[SViewFrustum::ETS_VIEW_PROJECTION].setProduct(mats[SViewFrustum::ETS_PROJECTION],
                                                       mats[SViewFrustum::ETS_VIEW]);
    mats[SViewFrustum::ETS_VIEW_PROJECTION].setDefinitelyIdentityMatrix(false);
    // Starts as a copy of the view matrix: an identity is its own inverse and needs no more work,
    // and if the inversion fails the copy stays in place.
    mats[SViewFrustum::ETS_VIEW_INVERSE] = mats[SViewFrustum::ETS_VIEW];
    if (!mats[SViewFrustum::ETS_VIEW_INVERSE].getDefinitelyIdentityMatrix()) {
        core::matrix4 inverse;
        if (mats[SViewFrustum::ETS_VIEW].getInverse(inverse)) mats[SViewFrustum::ETS_VIEW_INVERSE] = inverse;
    }
    ViewArea.CameraPosition = pos;
    ViewArea.setFrom(mats[SViewFrustum::ETS_VIEW_PROJECTION]);
}

// ---- helpers ----

f32 CCameraSceneNode::aspectFromDriver() const {
    CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr;
    // A target without height has no aspect ratio either.
    if (!target || target->getSize().Height <= 0) return 4.f / 3.f;
    return static_cast<f32>(target->getSize().Width) / static_cast<f32>(target->getSize().Height);
}

void CCameraSceneNode::updateFrustum() {
    ViewArea.CameraPosition = getAbsolutePosition();
    ViewArea.setFrom(ViewArea.Matrices[SViewFrustum::ETS_VIEW_PROJECTION]);
}

} // namespace zorvik::scene
