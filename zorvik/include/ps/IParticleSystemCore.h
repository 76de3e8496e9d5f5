// The core of a particle system: what every model needs (particles, property table, clock,
// billboard axes) and one virtual operation per model step. A system is one object whose models
// all derive virtually from the core; each operation is answered by exactly one model. The core is
// a template over the particle record so that both scene-file particle families share it.
#pragma once

#include "CMatrix4.h"
#include "ps/IParticleForce.h"
#include "ps/ParticleRandom.h"
#include "ps/PropertyTable.h"
#include "ps/SParticle.h"
#include "vector3d.h"

#include <boost/intrusive_ptr.hpp>

#include <cmath>
#include <vector>

namespace zorvik::video {
class CVertexStreams;
struct SPrimitiveStream;
} // namespace zorvik::video

namespace zorvik::ps {

template <class TParticle>
class TParticleSystemCore {
public:
    using ParticleType = TParticle;
    using ParticleArray = std::vector<TParticle, core::SAllocator<TParticle>>;
    using ForceType = TParticleForce<TParticleSystemCore>;

    TParticleSystemCore() { Properties.add("AnimationDatabase", &AnimationDatabase, EPT_POINTER); }
    virtual ~TParticleSystemCore() = default;
    TParticleSystemCore(const TParticleSystemCore&) = delete;
    TParticleSystemCore& operator=(const TParticleSystemCore&) = delete;

    // The system (CParticleSystem).
    virtual s32* getRandomState() = 0;
    virtual const core::matrix4* getNodeTransform() const = 0;
    // The node's absolute transformation (null: a system without a node).
    virtual void setNodeTransform(const core::matrix4* transform) = 0;
    // The seed every reset restores; the state starts over from it at once.
    virtual void setRandomSeed(s64 seed) = 0;
    // Restarts: seed restored, clock at 0, every model reset.
    virtual void reset() = 0;
    // Advances to time seconds; a time before the clock resets first.
    virtual void update(f32 time) = 0;

    // Render model.
    // Writes the vertices of the live particles into the output streams (as many as the output
    // buffers hold) and returns the draw record: the template's indices repeated per particle.
    virtual const video::SPrimitiveStream& fillRenderBuffers() = 0;
    // The output vertex streams (null until the render model is set up).
    virtual const boost::intrusive_ptr<video::CVertexStreams>& getRenderStreams() const = 0;
    virtual u32 getRenderBufferSizeNeeded() const = 0;
    // Caller memory behind the output vertex buffer (the caller keeps it); a null pointer is
    // ignored. Only as many particles as fit in size bytes are drawn.
    virtual void setRenderBuffer(void* data, u32 size) = 0;

    // Colour model.
    virtual bool hasDiffuseColorTrack() const = 0;

    // Spin model; these are the core's answers for a system without one.
    virtual bool isSpinAxisInLocalSpace() const { return false; }
    virtual bool isAlignUpToVelocity() const { return true; }
    virtual bool isKeepAlignUpToVelocity() const { return true; }
    virtual const core::vector3df* getUpVector() const { return nullptr; }

    // Model steps. Range operations work on [first, last).
    virtual void resetBirth() = 0;
    // Appends the particles born since the previous update; returns the first new one (the end
    // when none is born).
    virtual TParticle* emit() = 0;
    virtual void resetSize() = 0;
    virtual void initSize(TParticle* first, TParticle* last) = 0;
    virtual void updateSize(TParticle* first, TParticle* last) = 0;
    virtual void resetColor() = 0;
    virtual void initColor(TParticle* first, TParticle* last) = 0;
    virtual void updateColor(TParticle* first, TParticle* last) = 0;
    virtual void resetShape() = 0;
    virtual void initPositions(TParticle* first, TParticle* last) = 0;
    virtual void resetMotion() = 0;
    virtual void initMotion(TParticle* first, TParticle* last) = 0;
    virtual void updateMotion(TParticle* first, TParticle* last) = 0;
    // Takes ownership; returns the new count.
    virtual s32 addForce(ForceType* force) = 0;
    // Destroys the first force whose OwnerKey is the given force's.
    virtual void removeForce(const ForceType* force) = 0;
    virtual void removeForceAt(s32 index) = 0;
    virtual s32 resetForces() = 0;
    virtual void initForces(TParticle* first, TParticle* last) = 0;
    virtual void applyForces(TParticle* first, TParticle* last) = 0;
    virtual void resetSpin() = 0;
    virtual void initSpin(TParticle* first, TParticle* last) = 0;
    virtual void updateSpin(TParticle* first, TParticle* last) = 0;
    virtual void resetLife() = 0;
    virtual void initLife(TParticle* first, TParticle* last) = 0;
    virtual void updateLife(TParticle* first, TParticle* last) = 0;
    virtual void resetRender() = 0;
    virtual void initRender(TParticle* first, TParticle* last) = 0;
    virtual void updateRender(TParticle* first, TParticle* last) = 0;

    // The value address registered under the name (null when nobody stores it; the name is then
    // entered with a null address).
    void* getProperty(const c8* name) { return Properties.get(name); }
    template <class T>
    bool setProperty(const c8* name, const T& value) {
        return Properties.set(name, value);
    }

    u32 getParticleCount() const { return static_cast<u32>(Particles.size()); }
    TParticle* begin() { return Particles.data(); }
    TParticle* end() { return Particles.data() + Particles.size(); }

    // One draw of the system's generator.
    f32 drawRandom() { return ps::drawRandom(*getRandomState()); }

    // Billboards use HalfRightAxis instead of the camera's right axis.
    bool FixedRightAxis = false;
    // Billboards use HalfUpAxis instead of the camera's up axis.
    bool FixedUpAxis = false;
    // Half the billboard's edges (the render model sets (0.5, 0, 0) and (0, 0.5, 0)).
    core::vector3df HalfRightAxis;
    core::vector3df HalfUpAxis;
    // Billboards stand along their velocity.
    bool AlignToVelocity = false;
    // The fixed axes are given in the node's space.
    bool AxesInNodeSpace = false;
    ParticleArray Particles;
    CPropertyTable Properties;
    f32 Time = 0.f;
    f32 PreviousTime = 0.f;
    f32 DeltaTime = 0.f;
    // Animation data the channels are sampled from ("AnimationDatabase").
    const void* AnimationDatabase = nullptr;

protected:
    // The reset cycle of both families after the seed is restored: clock at 0, then the reset step
    // of every model in this order: birth, size, colour, shape, motion, forces, spin, life, render.
    void resetModels() {
        Time = PreviousTime = DeltaTime = 0.f;
        resetBirth();
        resetSize();
        resetColor();
        resetShape();
        resetMotion();
        resetForces();
        resetSpin();
        resetLife();
        resetRender();
    }
    // The first half of an update to t seconds: a t before the clock resets first; then emission,
    // the init steps on the new particles (life, colour, size, positions, forces, motion, spin,
    // render) and updateLife on all. False (and nothing done) for a t that is not finite.
    bool emitAndAge(f32 t) {
        if (!std::isfinite(t)) return false;
        if (t < Time) reset();
        PreviousTime = Time;
        Time = t;
        DeltaTime = Time - PreviousTime;

        // emit may move the array: its answer and the end are taken after it.
        TParticle* first = emit();
        TParticle* last = end();
        initLife(first, last);
        initColor(first, last);
        initSize(first, last);
        initPositions(first, last);
        initForces(first, last);
        initMotion(first, last);
        initSpin(first, last);
        initRender(first, last);

        updateLife(begin(), end());
        return true;
    }
    // The second half: the update steps on all particles (colour, size, forces, motion, spin,
    // render).
    void updateModels() {
        updateColor(begin(), end());
        updateSize(begin(), end());
        applyForces(begin(), end());
        updateMotion(begin(), end());
        updateSpin(begin(), end());
        updateRender(begin(), end());
    }
};

using IParticleSystemCore = TParticleSystemCore<SParticle>;
using IParticleForce = TParticleForce<IParticleSystemCore>;

extern template class TParticleSystemCore<SParticle>;

} // namespace zorvik::ps
