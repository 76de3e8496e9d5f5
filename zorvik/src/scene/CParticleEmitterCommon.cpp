/*
 * Holds the steps that particle emitters share: deciding when to emit, how many particles, and
 * with which direction, life time and colour. An emitter first asks isParticleEmissionDue, passes
 * the interval it got to takeParticleAmount, and then calls startParticle for the new particles.
 * These functions keep their state in SParticleEmitterSettings, where timeAccumulator carries the
 * waiting time from call to call.
 */
#include "scene/CParticleEmitterCommon.h"

#include "IAttributes.h"
#include "ParticleAffectorShared.h"
#include "os.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"

#include <algorithm>
#include <cmath>

namespace zorvik::scene {

namespace {

constexpr f64 kDegreesToRadians = 0.017453292519943295;

// Unsigned, so that the remainders taken from it cannot be negative.
u32 nextRandom() { return static_cast<u32>(os::Random::next()); }

} // namespace

void rotateParticlePoint(core::vector3df& p, EParticlePlane plane, f64 degrees, const core::vector3df& center) {
    const f64 radians = degrees * kDegreesToRadians;
    rotateParticlePoint(p, plane, static_cast<f32>(std::sin(radians)), static_cast<f32>(std::cos(radians)), center);
}

f32 randomParticleOffset(f32 range) {
    const f32 value = static_cast<f32>(os::Random::next());
    // A remainder by zero is undefined: a flat shape keeps its edge.
    if (range == 0.f || std::isnan(range)) return 0.f;
    // The remainder has the sign of the drawn value and is smaller in size than range.
    return std::fmod(value, range);
}

// Draws a new rate on each call if the limits differ. Limits 5 and 10 give 5 to 9, as the upper
// one is excluded, so the interval lies between about 111 and 200 ms. outInterval is set only when
// the rate is above 0. The limits must not be reversed, since their difference is unsigned.
bool isParticleEmissionDue(SParticleEmitterSettings& settings, u32 timeSinceLastCall, f32& outInterval) {
    settings.timeAccumulator += timeSinceLastCall;
    f32 rate = static_cast<f32>(settings.minParticlesPerSecond);
    if (settings.minParticlesPerSecond != settings.maxParticlesPerSecond)
        rate += static_cast<f32>(nextRandom() % (settings.maxParticlesPerSecond - settings.minParticlesPerSecond));
    // A rate of 0 gives an endless interval: nothing is ever due.
    if (rate <= 0.f) return false;
    outInterval = 1000.f / rate;
    return static_cast<f32>(settings.timeAccumulator) > outInterval;
}

u32 takeParticleAmount(SParticleEmitterSettings& settings, f32 interval) {
    // Adding 0.5 rounds to the nearest count: 260 ms at an interval of 100 gives 3.1, so 3
    // particles. The accumulator then restarts at 0 and the leftover time is not carried over.
    const f32 exact = static_cast<f32>(settings.timeAccumulator) / interval + 0.5f;
    settings.timeAccumulator = 0;
    const u32 cap = 2 * settings.maxParticlesPerSecond;
    // Compared in float first so that a huge quotient cannot overflow the conversion.
    if (exact >= static_cast<f32>(cap)) return cap;
    return static_cast<u32>(exact);
}

void deviateParticleVector(core::vector3df& vector, s32 maxAngleDegrees, const core::vector3df* center) {
    // Also keeps the remainder below from dividing by zero.
    if (maxAngleDegrees == 0) return;
    // 64 bits so that twice a large angle does not overflow; values stay those of 32 bits otherwise.
    const s64 m = maxAngleDegrees;
    f64 angles[3];
    // With a limit of 10 and a draw of 27 the angle is 27 % 20 - 10 = -3 degrees. The three angles
    // are applied in a fixed order, because rotations about different axes cannot be swapped.
    for (f64& angle : angles) angle = static_cast<f64>(static_cast<s64>(os::Random::next()) % (2 * m) - m);
    const core::vector3df origin;
    const core::vector3df& pivot = center ? *center : origin;
    rotateParticlePoint(vector, EParticlePlane::XY, angles[0], pivot);
    rotateParticlePoint(vector, EParticlePlane::YZ, angles[1], pivot);
    rotateParticlePoint(vector, EParticlePlane::XZ, angles[2], pivot);
}

u32 makeParticleEndTime(const SParticleEmitterSettings& settings, u32 now) {
    u32 end = now + settings.minLifeTime;
    // The upper life time is excluded: 2000 and 4000 give at most 3999 ms. Needs max to be no less
    // than min, which readParticleEmitterAttributes ensures.
    if (settings.minLifeTime != settings.maxLifeTime) end += nextRandom() % (settings.maxLifeTime - settings.minLifeTime);
    return end;
}

video::SColor makeParticleColor(const SParticleEmitterSettings& settings) {
    // The drawn fraction lies in [0, 0.99]: the weight needs no clamp.
    const f32 weight = 1.f - static_cast<f32>(nextRandom() % 100) / 100.f;
    const video::SColor& lo = settings.minStartColor;
    const video::SColor& hi = settings.maxStartColor;
    // One weight serves the four channels, so they are blended together and not drawn separately.
    return video::SColor(blendColorByte(lo.r, hi.r, weight), blendColorByte(lo.g, hi.g, weight),
                         blendColorByte(lo.b, hi.b, weight), blendColorByte(lo.a, hi.a, weight));
}

// Fills in everything set here except the position, which is left to the caller. The start copies
// are taken after the deviation and the colour draw, so they hold the values the particle really
// begins with.
void startParticle(SParticle& particle, const SParticleEmitterSettings& settings, u32 now,
                   const core::vector3df* rotationCenter) {
    particle.startTime = now;
    particle.vector = settings.direction;
    deviateParticleVector(particle.vector, settings.maxAngleDegrees, rotationCenter);
    particle.endTime = makeParticleEndTime(settings, now);
    particle.color = makeParticleColor(settings);
    particle.startColor = particle.color;
    particle.startVector = particle.vector;
    particle.size = 0.f;
    particle.sizeVariation = 0.f;
    particle.spinAngle = 0.f;
    particle.spinVariation = 0.f;
}

void writeParticleEmitterAttributes(const SParticleEmitterSettings& settings, io::IAttributes* out) {
    if (!out) return;
    out->addVector3d("Direction", settings.direction);
    out->addInt("MinParticlesPerSecond", static_cast<s32>(settings.minParticlesPerSecond));
    out->addInt("MaxParticlesPerSecond", static_cast<s32>(settings.maxParticlesPerSecond));
    out->addColor("MinStartColor", settings.minStartColor);
    out->addColor("MaxStartColor", settings.maxStartColor);
    out->addInt("MinLifeTime", static_cast<s32>(settings.minLifeTime));
    out->addInt("MaxLifeTime", static_cast<s32>(settings.maxLifeTime));
    out->addInt("MaxAngleDegrees", settings.maxAngleDegrees);
}

// Returns the index of MaxAngleDegrees, which is written last, so that the caller can go on
// reading behind it.
s32 readParticleEmitterAttributes(SParticleEmitterSettings& settings, io::IAttributes* in) {
    if (!in) return -1;
    settings.direction = in->getVector3d("Direction");
    if (settings.direction.getLength() == 0.f) settings.direction = core::vector3df(0.f, 0.01f, 0.f);

    settings.minParticlesPerSecond = static_cast<u32>(in->getInt("MinParticlesPerSecond"));
    settings.maxParticlesPerSecond = static_cast<u32>(in->getInt("MaxParticlesPerSecond"));
    // The order matters: max is brought into 1 to 200 first, then min is fitted below it. A stored
    // min of 50 with max 0 becomes 1 and 1. A negative number turns into a huge unsigned one and
    // ends at the upper limit.
    if (settings.maxParticlesPerSecond == 0) settings.maxParticlesPerSecond = 1;
    if (settings.maxParticlesPerSecond >= 200) settings.maxParticlesPerSecond = 200;
    if (settings.minParticlesPerSecond <= 1) settings.minParticlesPerSecond = 1;
    settings.minParticlesPerSecond = std::min(settings.minParticlesPerSecond, settings.maxParticlesPerSecond);

    settings.minStartColor = in->getColor("MinStartColor");
    settings.maxStartColor = in->getColor("MaxStartColor");
    settings.minLifeTime = static_cast<u32>(in->getInt("MinLifeTime"));
    settings.maxLifeTime = static_cast<u32>(in->getInt("MaxLifeTime"));
    settings.maxAngleDegrees = in->getInt("MaxAngleDegrees");
    settings.maxLifeTime = std::max(settings.minLifeTime, settings.maxLifeTime);
    return in->findAttribute("MaxAngleDegrees");
}

void countParticleMeshVertices(const IMesh* mesh, VertexCountList& counts, u32& totalVertices) {
    counts.clear();
    totalVertices = 0;
    if (!mesh) return;
    const u32 bufferCount = mesh->getMeshBufferCount();
    counts.reserve(bufferCount);
    for (u32 i = 0; i < bufferCount; ++i) {
        const boost::intrusive_ptr<IMeshBuffer> buffer = mesh->getMeshBuffer(i);
        const u32 count = buffer && buffer->getVertexStreams() ? buffer->getVertexStreams()->getVertexCount() : 0;
        // Buffers without vertices get an entry of 0, so that an index into counts is also the
        // buffer index in the mesh.
        counts.push_back(count);
        totalVertices += count;
    }
}

} // namespace zorvik::scene
