// What every emitter kind shares: the common settings with their accessors, the rate step that
// decides how many particles are due, the start values of a particle (deviation, life, colour),
// the plane rotations the shapes use, saving and loading of the common attributes, and the
// vertex count of a bound mesh. All randomness comes from os::Random::next.
#pragma once

#include "aabbox3d.h"
#include "scene/IParticleEmitter.h"
#include "zorvikMemory.h"

#include <vector>

namespace zorvik::scene {

class IMesh;

using ParticleBuffer = std::vector<SParticle, core::SAllocator<SParticle>>;
using VertexCountList = std::vector<u32, core::SAllocator<u32>>;

struct SParticleEmitterSettings {
    // Start vector of each particle, per millisecond.
    core::vector3df direction;
    u32 minParticlesPerSecond = 0;
    u32 maxParticlesPerSecond = 0;
    video::SColor minStartColor;
    video::SColor maxStartColor;
    // Milliseconds.
    u32 minLifeTime = 0;
    u32 maxLifeTime = 0;
    // Largest random deviation of the start vector; 0 = none.
    s32 maxAngleDegrees = 0;
    // Milliseconds gathered since the last emission.
    u32 timeAccumulator = 0;
};

enum class EParticlePlane { XY, YZ, XZ };

// Rotates p about center in one plane by the angle whose sine and cosine are s and c.
inline void rotateParticlePoint(core::vector3df& p, EParticlePlane plane, f32 s, f32 c,
                                const core::vector3df& center) {
    switch (plane) {
    case EParticlePlane::XY: {
        const f32 x = p.X - center.X, y = p.Y - center.Y;
        p.X = x * c - y * s + center.X;
        p.Y = x * s + y * c + center.Y;
        break;
    }
    case EParticlePlane::YZ: {
        const f32 y = p.Y - center.Y, z = p.Z - center.Z;
        p.Y = y * c - z * s + center.Y;
        p.Z = y * s + z * c + center.Z;
        break;
    }
    case EParticlePlane::XZ: {
        const f32 x = p.X - center.X, z = p.Z - center.Z;
        p.X = x * c - z * s + center.X;
        p.Z = x * s + z * c + center.Z;
        break;
    }
    }
}

// The same by an angle in degrees; it goes through double for sine and cosine.
void rotateParticlePoint(core::vector3df& p, EParticlePlane plane, f64 degrees, const core::vector3df& center);

// fmodf of the next random value by range; a zero range gives 0 (the value is still drawn).
f32 randomParticleOffset(f32 range);

// Adds dt to the accumulator and draws the rate; true when an emission is due, with the interval
// (milliseconds per particle) in outInterval.
bool isParticleEmissionDue(SParticleEmitterSettings& settings, u32 timeSinceLastCall, f32& outInterval);

// The number of particles of a due emission (rounded, capped at twice the maximum rate); resets
// the accumulator.
u32 takeParticleAmount(SParticleEmitterSettings& settings, f32 interval);

// The random deviation of the start vector: three plane steps, about center when given.
void deviateParticleVector(core::vector3df& vector, s32 maxAngleDegrees, const core::vector3df* center);

u32 makeParticleEndTime(const SParticleEmitterSettings& settings, u32 now);
video::SColor makeParticleColor(const SParticleEmitterSettings& settings);

// Everything but the position, in draw order: start time, vector with deviation, end time,
// colour, start vector; size and spin are zeroed for the affectors.
void startParticle(SParticle& particle, const SParticleEmitterSettings& settings, u32 now,
                   const core::vector3df* rotationCenter);

// The common attributes, "Direction" to "MaxAngleDegrees".
void writeParticleEmitterAttributes(const SParticleEmitterSettings& settings, io::IAttributes* out);
// Reads them back with the load clamps; returns the index of "MaxAngleDegrees" or -1.
s32 readParticleEmitterAttributes(SParticleEmitterSettings& settings, io::IAttributes* in);

// Fills counts with the vertex count of each buffer of mesh, in order; a null mesh gives none.
void countParticleMeshVertices(const IMesh* mesh, VertexCountList& counts, u32& totalVertices);

// The common settings with their accessors, over the interface TInterface. The life and angle
// getters are declared by each kind's interface (the point emitter has none), so the kind bases
// below give them.
template <class TInterface>
class CParticleEmitterBase : public TInterface {
public:
    void setDirection(const core::vector3df& direction) override { m_settings.direction = direction; }
    void setMinParticlesPerSecond(u32 count) override { m_settings.minParticlesPerSecond = count; }
    void setMaxParticlesPerSecond(u32 count) override { m_settings.maxParticlesPerSecond = count; }
    void setMinStartColor(const video::SColor& color) override { m_settings.minStartColor = color; }
    void setMaxStartColor(const video::SColor& color) override { m_settings.maxStartColor = color; }
    const core::vector3df& getDirection() const override { return m_settings.direction; }
    u32 getMinParticlesPerSecond() const override { return m_settings.minParticlesPerSecond; }
    u32 getMaxParticlesPerSecond() const override { return m_settings.maxParticlesPerSecond; }
    const video::SColor& getMinStartColor() const override { return m_settings.minStartColor; }
    const video::SColor& getMaxStartColor() const override { return m_settings.maxStartColor; }

protected:
    CParticleEmitterBase(const core::vector3df& direction, u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                         const video::SColor& minStartColor, const video::SColor& maxStartColor, u32 minLifeTime,
                         u32 maxLifeTime, s32 maxAngleDegrees) {
        m_settings.direction = direction;
        m_settings.minParticlesPerSecond = minParticlesPerSecond;
        m_settings.maxParticlesPerSecond = maxParticlesPerSecond;
        m_settings.minStartColor = minStartColor;
        m_settings.maxStartColor = maxStartColor;
        m_settings.minLifeTime = minLifeTime;
        m_settings.maxLifeTime = maxLifeTime;
        m_settings.maxAngleDegrees = maxAngleDegrees;
    }

    SParticleEmitterSettings m_settings;
};

// The emitters that emit from a shape into their own buffer (Box, Cylinder, Ring, Sphere).
template <class TInterface>
class CShapeParticleEmitter : public CParticleEmitterBase<TInterface> {
public:
    u32 emit(u32 now, u32 timeSinceLastCall, SParticle*& outArray) override {
        f32 interval = 0.f;
        if (!isParticleEmissionDue(this->m_settings, timeSinceLastCall, interval)) return 0;
        // clear keeps the storage, so steady emission does not allocate.
        m_buffer.clear();
        const u32 count = takeParticleAmount(this->m_settings, interval);
        for (u32 i = 0; i < count; ++i) {
            SParticle particle;
            particle.pos = makePosition();
            startParticle(particle, this->m_settings, now, getRotationCenter());
            m_buffer.push_back(particle);
        }
        outArray = m_buffer.data();
        return static_cast<u32>(m_buffer.size());
    }

    u32 getMinLifeTime() const override { return this->m_settings.minLifeTime; }
    u32 getMaxLifeTime() const override { return this->m_settings.maxLifeTime; }
    s32 getMaxAngleDegrees() const override { return this->m_settings.maxAngleDegrees; }

    const ParticleBuffer& getBuffer() const { return m_buffer; }

protected:
    using CParticleEmitterBase<TInterface>::CParticleEmitterBase;

    // A position in the shape; draws the shape's random values.
    virtual core::vector3df makePosition() = 0;
    // The point the deviation turns about; null for the origin.
    virtual const core::vector3df* getRotationCenter() const { return nullptr; }

    ParticleBuffer m_buffer;
};

// The emitters bound to a mesh (Mesh, AnimatedMesh): the flags and values they keep and the vertex
// count of each buffer of the bound mesh; they emit no particles.
template <class TInterface>
class CMeshBoundParticleEmitter : public CParticleEmitterBase<TInterface> {
public:
    // Always 0: these kinds create no particles.
    u32 emit(u32, u32, SParticle*&) override { return 0; }

    void setFlagA(bool on) override { m_flagA = on; }
    void setFloatValue(f32 value) override { m_floatValue = value; }
    void setFlagB(bool on) override { m_flagB = on; }
    bool getFlagA() const override { return m_flagA; }
    f32 getFloatValue() const override { return m_floatValue; }
    bool getFlagB() const override { return m_flagB; }
    s32 getIntValue() const override { return m_intValue; }
    u32 getMinLifeTime() const override { return this->m_settings.minLifeTime; }
    u32 getMaxLifeTime() const override { return this->m_settings.maxLifeTime; }
    s32 getMaxAngleDegrees() const override { return this->m_settings.maxAngleDegrees; }

    u32 getTotalVertices() const { return m_totalVertices; }
    u32 getBufferCount() const { return static_cast<u32>(m_vertexCounts.size()); }
    const VertexCountList& getVertexCounts() const { return m_vertexCounts; }

protected:
    CMeshBoundParticleEmitter(bool flagA, const core::vector3df& direction, f32 floatValue, s32 intValue, bool flagB,
                              u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                              const video::SColor& minStartColor, const video::SColor& maxStartColor,
                              u32 minLifeTime, u32 maxLifeTime, s32 maxAngleDegrees)
        : CParticleEmitterBase<TInterface>(direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor,
                                           maxStartColor, minLifeTime, maxLifeTime, maxAngleDegrees),
          m_intValue(intValue), m_flagB(flagB), m_flagA(flagA), m_floatValue(floatValue) {}

    // Recounts from mesh; a null mesh leaves no counts.
    void countVertices(const IMesh* mesh) { countParticleMeshVertices(mesh, m_vertexCounts, m_totalVertices); }

private:
    u32 m_totalVertices = 0;
    s32 m_intValue;
    VertexCountList m_vertexCounts;
    bool m_flagB;
    bool m_flagA;
    f32 m_floatValue;
};

} // namespace zorvik::scene
