// Particle rotation: billboards turn in the screen plane by Angle, mesh particles about their
// SpinAxis. The angle starts at random, at a phase, or aligned to the motion as the camera sees
// it, then advances at the spin speed or stays tied to the motion.
#pragma once

#include "ps/IParticleSystemCore.h"

namespace zorvik::ps {

class CSpinModel : public virtual IParticleSystemCore {
public:
    CSpinModel();

    bool isSpinAxisInLocalSpace() const override { return SpinAxisInLocalSpace > 0; }
    bool isAlignUpToVelocity() const override { return AlignUpToVelocity > 0; }
    bool isKeepAlignUpToVelocity() const override { return KeepAlignUpToVelocity > 0; }
    const core::vector3df* getUpVector() const override { return &UpVector; }

    void resetSpin() override {}
    // Per particle, in order: one draw for the speed spread (SpinVariation not 0), the pivot, one
    // draw for the phase spread (SpinPhaseVariation not 0), the start angle (one draw for type 0),
    // the offset to the motion, then three draws for the axis (turned by the node when
    // SpinAxisInLocalSpace and the system has a node).
    void initSpin(SParticle* first, SParticle* last) override;
    // The pivot, then the angle: tied to the motion, or advanced by BaseSpin x scale degrees per
    // second.
    void updateSpin(SParticle* first, SParticle* last) override;

    // The particle's motion angle on screen in radians: 0 up, +pi/2 right, -pi/2 left; a zero
    // velocity gives +pi/2.
    f32 getMotionAngle(const core::vector3df& velocity) const;

    // Degrees per second.
    f32 SpinTime = 0.f;
    f32 SpinVariation = 0.f;
    // Degrees.
    f32 SpinPhase = 0.f;
    f32 SpinPhaseVariation = 0.f;
    core::vector3df SpinAxis;
    core::vector3df SpinAxisVariation;
    // 0 random, 1 SpinPhase, 2 aligned to the motion.
    s32 StartAngleType = 0;
    s32 SpinKeepAlignedToMotion = 0;
    // The camera's view matrix, written by the node before every update.
    core::matrix4 ViewRotMatrix;
    // In units of the base size.
    core::vector3df SpinPivotPoint;
    s32 SpinScaleOverLife = 0;
    SScale SpinScale;
    s32 SpinAxisInLocalSpace = 0;
    s32 AlignUpToVelocity = 0;
    s32 KeepAlignUpToVelocity = 0;
    // The mesh's up vector.
    core::vector3df UpVector;

private:
    core::vector3df scaledPivot(const SParticle& p) const;
};

} // namespace zorvik::ps
