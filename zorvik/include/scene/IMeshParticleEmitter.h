// Emitter of type 4 ("Mesh"): holds a mesh and the vertex count of each of its buffers; it emits
// no particles.
#pragma once

#include "scene/IParticleEmitter.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {

class IMesh;

class IMeshParticleEmitter : public IParticleEmitter {
public:
    // Takes a reference on the mesh, releases the old one and recounts the vertices.
    virtual void setMesh(IMesh* mesh) = 0;
    virtual void setFlagA(bool on) = 0;
    virtual void setFloatValue(f32 value) = 0;
    virtual void setFlagB(bool on) = 0;
    virtual const boost::intrusive_ptr<IMesh>& getMesh() const = 0;
    virtual bool getFlagA() const = 0;
    virtual f32 getFloatValue() const = 0;
    virtual bool getFlagB() const = 0;
    virtual s32 getIntValue() const = 0;
    virtual u32 getMinLifeTime() const = 0;
    virtual u32 getMaxLifeTime() const = 0;
    virtual s32 getMaxAngleDegrees() const = 0;
    EParticleEmitterType getType() const override { return EPET_MESH; }
};

} // namespace zorvik::scene
