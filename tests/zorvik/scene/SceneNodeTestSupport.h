// Small node, animator and camera classes for the scene graph tests.
#pragma once

#include "scene/CCameraSceneNode.h"
#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/SViewFrustum.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace scenetest {

using namespace zorvik;
using namespace zorvik::scene;

// These helpers let a test watch scene graph code from outside. Nodes and animators write lines
// such as "manager:x" or "attach:a:x" into a vector the test passes in, so the order of calls can
// be compared as plain text, and they raise an int of the test when they are destroyed. The node
// and animator clones keep the same counter, so one int covers originals and copies. For frustum
// tests, makeFrustum combines perspective with a look-at matrix, and its result can be assigned to
// TestCamera::Frustum. The vectors and counters are borrowed and must outlive the objects that
// point to them.
inline core::quaternion identityRotation() { return core::quaternion(0.f, 0.f, 0.f, 1.f); }

// A node with a settable box, type, ids and copy behaviour; counts its destructions and the
// requests for its relative matrix.
class TestNode : public ISceneNode {
public:
    explicit TestNode(s32 id = -1, const core::vector3df& position = core::vector3df(0.f, 0.f, 0.f),
                      const core::quaternion& rotation = identityRotation(),
                      const core::vector3df& scale = core::vector3df(1.f, 1.f, 1.f), int* destroyed = nullptr)
        : ISceneNode(id, position, rotation, scale), Destroyed(destroyed) {}
    ~TestNode() override {
        if (Destroyed) ++*Destroyed;
    }

    void render(void*) override {}
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    u32 getType() const override { return Type; }
    const c8* getUID() const override { return UID.c_str(); }
    const c8* getSID() const override { return SID.c_str(); }

    // Returns null when Clonable is off, which lets a test play a node that refuses to be copied.
    // The copy shares the Destroyed counter, so destroying original and copy adds two. Events is
    // not carried over and RelativeRequests starts at zero, so a copy logs nothing until the test
    // gives it a log.
    ISceneNode* clone() override {
        if (!Clonable) return nullptr;
        TestNode* copy = new TestNode(ID, RelativeTranslation, RelativeRotation, RelativeScale, Destroyed);
        copy->cloneMembers(this);
        copy->Box = Box;
        copy->Type = Type;
        copy->UID = UID;
        copy->SID = SID;
        copy->Clonable = Clonable;
        return copy;
    }

    const core::matrix4& getRelativeTransformation() override {
        ++RelativeRequests;
        return ISceneNode::getRelativeTransformation();
    }
    void onSceneManagerChanged() override {
        if (Events) Events->push_back("manager:" + std::string(getName()));
    }
    // The line is pushed before the base call, so anything that call makes other nodes log comes
    // after this node's own line.
    void setExtraPassRecursive(bool on) override {
        if (Events) Events->push_back("extra:" + std::string(getName()));
        ISceneNode::setExtraPassRecursive(on);
    }

    using ISceneNode::cloneMembers;
    using ISceneNode::setPosition;

    core::aabbox3df Box;
    u32 Type = ESNT_UNKNOWN;
    std::string UID;
    std::string SID;
    bool Clonable = true;
    int* Destroyed;
    // Each recomputation of the absolute matrix asks once.
    int RelativeRequests = 0;
    // Null switches logging off; several nodes may share one vector to get a single sequence.
    std::vector<std::string>* Events = nullptr;
};

// An animator that records what happens to it and may run an action on each call.
class TestAnimator : public ISceneNodeAnimator {
public:
    explicit TestAnimator(std::vector<std::string>* log = nullptr, std::string label = "a", int* destroyed = nullptr)
        : Log(log), Label(std::move(label)), Destroyed(destroyed) {}
    // The two bases named first are virtual, so this most derived class has to copy them itself;
    // left out, they would be default-constructed. The label gains a mark per generation: "a"
    // gives "a'", whose clone is "a''", so log lines tell copies apart.
    TestAnimator(const TestAnimator& o)
        : IReferenceCounted(o), io::IAttributeExchangingObject(o), ISceneNodeAnimator(o), Log(o.Log),
          Label(o.Label + "'"), Destroyed(o.Destroyed), Clonable(o.Clonable), Action(o.Action) {}
    ~TestAnimator() override {
        if (Destroyed) ++*Destroyed;
    }

    // The call is recorded before Action runs, so lines caused by the action, such as a detach,
    // follow the animate line.
    void animateNode(ISceneNode* node, u32 timeMs) override {
        record("animate:" + Label + ":" + std::string(node->getName()) + ":" + std::to_string(timeMs));
        if (Action) Action(node, timeMs);
    }
    void onPostAnimate(u32 timeMs) override { record("post:" + Label + ":" + std::to_string(timeMs)); }
    ISceneNodeAnimator* clone() override { return Clonable ? new TestAnimator(*this) : nullptr; }
    void onAttach(ISceneNode* node) override { record("attach:" + Label + ":" + std::string(node->getName())); }
    void onDetach(ISceneNode* node) override { record("detach:" + Label + ":" + std::string(node->getName())); }

    void record(const std::string& line) {
        if (Log) Log->push_back(line);
    }

    std::vector<std::string>* Log;
    std::string Label;
    int* Destroyed;
    bool Clonable = true;
    std::function<void(ISceneNode*, u32)> Action;
};

// A camera whose frustum is set by the test; events go to the first accepting animator.
class TestCamera : public CCameraSceneNode {
public:
    // Position and target go to the base class only; Frustum stays default-constructed until a
    // test assigns it.
    TestCamera()
        : CCameraSceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 1.f)) {}

    void render(void*) override {}
    const core::aabbox3df& getBoundingBox() const override { return Frustum.BoundingBox; }
    u32 getType() const override { return ESNT_CAMERA; }
    const SViewFrustum* getViewFrustum() const override { return &Frustum; }
    bool OnEvent(const SEvent& event) override {
        // Counts every event that reaches the camera, including those no animator accepts.
        ++Events;
        for (ISceneNodeAnimator* a : getAnimators())
            if (a->isEventReceiverEnabled() && a->OnEvent(event)) return true;
        return false;
    }

    SViewFrustum Frustum;
    int Events = 0;
};

// The perspective projection of a camera (depth 0 at near, 1 at far).
inline core::matrix4 perspective(f32 fovy, f32 aspect, f32 zNear, f32 zFar) {
    core::matrix4 m(core::matrix4::EM4CONST_NOTHING);
    // For the 90 degree view of makeFrustum d is 1, so at aspect 1 the visible half width equals
    // the depth.
    const f64 d = 1.0 / std::tan(fovy * 0.5);
    m[0] = static_cast<f32>(d / aspect);
    m[5] = static_cast<f32>(d);
    // With m[11] = 1 the divisor w is the view depth z. For near 1 and far 100, z = 1 gives 100/99
    // - 100/99 = 0, and z = 100 gives (10000 - 100)/99 = 100, divided by w = 1.
    m[10] = zFar / (zFar - zNear);
    m[11] = 1.f;
    m[14] = -(zNear * zFar) / (zFar - zNear);
    m[15] = 0.f;
    return m;
}

// The frustum of a camera at position looking at target with a 90 degree view, aspect 1.
inline SViewFrustum makeFrustum(const core::vector3df& position, const core::vector3df& target, f32 zNear = 1.f,
                                f32 zFar = 100.f) {
    SViewFrustum f;
    f.Matrices[SViewFrustum::ETS_PROJECTION] = perspective(1.5707964f, 1.f, zNear, zFar);
    // Up is fixed at +Y, so position and target must not lie on one vertical line, where the cross
    // product of up and view direction vanishes.
    f.Matrices[SViewFrustum::ETS_VIEW] =
        core::buildCameraLookAtMatrix(position, target, core::vector3df(0.f, 1.f, 0.f));
    // Needs both matrices above to be filled in first; setFrom then takes its planes from this
    // product.
    f.Matrices[SViewFrustum::ETS_VIEW_PROJECTION].setProduct(f.Matrices[SViewFrustum::ETS_PROJECTION],
                                                             f.Matrices[SViewFrustum::ETS_VIEW]);
    f.CameraPosition = position;
    f.setFrom(f.Matrices[SViewFrustum::ETS_VIEW_PROJECTION]);
    return f;
}

// The tolerance holds per component, not for the distance, and a failing component does not stop
// the others from being checked.
inline void expectNear(const core::vector3df& actual, const core::vector3df& expected, f32 tolerance = 1e-5f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

} // namespace scenetest
