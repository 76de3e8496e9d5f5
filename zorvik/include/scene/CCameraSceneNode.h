// The camera node: keeps a look-at target and an up vector, builds its view matrix from its
// absolute position, a perspective (optionally without far plane) or orthographic projection,
// keeps its view frustum, registers itself in the camera pass when it is the active camera and
// then hands projection and view to the driver.
#pragma once

#include "scene/ICameraSceneNode.h"

namespace zorvik::scene {

class CCameraSceneNode : public ICameraSceneNode {
public:
    // Rotation (0, 0, 0), scale (1, 1, 1), never culled; the projection is built.
    CCameraSceneNode(s32 id, const core::vector3df& position, const core::vector3df& target,
                     bool farPlaneAtInfinity = false);

    // The node's attributes, then "Target", "UpVector", "Fovy", "Aspect", "ZNear", "ZFar".
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    // "Aspect" is not read: it follows the driver's render target.
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    // Rebuilds the view; the active camera registers itself in the camera pass.
    bool onRegisterSceneNode() override;
    // Projection, then view, to the manager's current driver.
    void render(void* renderData) override;
    const core::aabbox3df& getBoundingBox() const override { return ViewArea.BoundingBox; }
    // Clears the manager's active camera first when it is this one.
    void remove() override;
    u32 getType() const override { return ESNT_CAMERA; }
    // Aspect ratio from the manager's current render target, then projection and frustum.
    void onSceneManagerChanged() override;

    void setProjectionMatrix(const core::matrix4& projection, bool orthogonal = false) override;
    const core::matrix4& getProjectionMatrix() const override {
        return ViewArea.Matrices[SViewFrustum::ETS_PROJECTION];
    }
    const core::matrix4& getViewMatrix() const override { return ViewArea.Matrices[SViewFrustum::ETS_VIEW]; }
    bool OnEvent(const SEvent& event) override;
    void setTarget(const core::vector3df& target) override { Target = target; }
    const core::vector3df& getTarget() const override { return Target; }
    ISceneNode* getTargetNode() const override { return nullptr; }
    ISceneNode* getAuxiliaryNode() const override { return nullptr; }
    void setUpVector(const core::vector3df& up) override { UpVector = up; }
    const core::vector3df& getUpVector() const override { return UpVector; }
    f32 getNearValue() const override { return ZNear; }
    f32 getFarValue() const override { return ZFar; }
    f32 getAspectRatio() const override { return Aspect; }
    f32 getFOV() const override { return Fovy; }
    bool isFarPlaneAtInfinity() const override { return FarPlaneAtInfinity; }
    void setNearValue(f32 zNear) override;
    void setFarValue(f32 zFar) override;
    void setAspectRatio(f32 aspect) override;
    void setFOV(f32 fovy) override;
    void setFarPlaneAtInfinity(bool atInfinity) override;
    const SViewFrustum* getViewFrustum() const override { return &ViewArea; }
    void setInputReceiverEnabled(bool enabled) override { InputReceiverEnabled = enabled; }
    bool isInputReceiverEnabled() const override { return InputReceiverEnabled; }
    void setOrthoHalfHeight(f32 halfHeight) override;
    void recalculateProjectionMatrix() override;
    void recalculateViewMatrix() override;

    f32 getOrthoHalfHeight() const { return OrthoHalfHeight; }

protected:
    // Aspect of the manager's current render target, 4/3 without one.
    f32 aspectFromDriver() const;
    // The frustum's eye at the absolute position and its planes from the combined matrix.
    void updateFrustum();

    core::vector3df Target;
    core::vector3df UpVector{0.f, 1.f, 0.f};
    f32 OrthoHalfHeight = 1.f;
    f32 Fovy = 1.2566371f;
    f32 Aspect = 1.3333334f;
    f32 ZNear = 1.f;
    f32 ZFar = 3000.f;
    bool FarPlaneAtInfinity;
    bool InputReceiverEnabled = true;
    // Matrices: 0 view, 2 projection, 3 projection x view, 4 inverse view.
    SViewFrustum ViewArea;
};

} // namespace zorvik::scene
