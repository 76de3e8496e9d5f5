// Interface of the particle-system scene nodes: a scene node built from Euler angles, with the
// particle size, the emitter and the affectors.
#pragma once

#include "aabbox3d.h"
#include "scene/IAnimatedMeshParticleEmitter.h"
#include "scene/IAttractParticleAffector.h"
#include "scene/IBoxParticleEmitter.h"
#include "scene/ICylinderParticleEmitter.h"
#include "scene/IFadeOutParticleAffector.h"
#include "scene/IGravityParticleAffector.h"
#include "scene/IMeshParticleEmitter.h"
#include "scene/IRingParticleEmitter.h"
#include "scene/IRotateParticleAffector.h"
#include "scene/ISceneNode.h"
#include "scene/ISizeParticleAffector.h"
#include "scene/ISphereParticleEmitter.h"
#include "scene/ISpinParticleAffector.h"

namespace zorvik::scene {

class IAnimatedMeshSceneNode;
class IMesh;

class IParticleSystemSceneNode : public ISceneNode {
public:
    // The rotation is given as Euler angles in radians.
    IParticleSystemSceneNode(s32 id, const core::vector3df& position, const core::vector3df& rotation,
                             const core::vector3df& scale)
        : ISceneNode(id, position, eulerToQuaternion(rotation.X, rotation.Y, rotation.Z), scale) {}
    ~IParticleSystemSceneNode() override = default;

    virtual void setParticleSize(f32 width, f32 height) = 0;
    // True: particles live in world space; false: in the node's space.
    virtual void setGlobalParticles(bool global) = 0;
    virtual IParticleEmitter* getEmitter() = 0;
    // Takes a reference on the new emitter (or null) and drops the old one.
    virtual void setEmitter(IParticleEmitter* emitter) = 0;
    // Takes a reference; affectors run in the order they were added.
    virtual void addAffector(IParticleAffector* affector) = 0;
    virtual void removeAllAffectors() = 0;
    // The create operations return a new object (count 1, owned by the caller) made from their
    // arguments unchanged; it is not attached to the node. The last seven arguments of every
    // emitter are the rates per second, the start colours, the life times in milliseconds and the
    // largest deviation of the start vector in degrees.
    virtual IAnimatedMeshParticleEmitter* createAnimatedMeshEmitter(
        IAnimatedMeshSceneNode* node, bool flagA, const core::vector3df& direction, f32 floatValue, s32 intValue,
        bool flagB, u32 minParticlesPerSecond, u32 maxParticlesPerSecond, const video::SColor& minStartColor,
        const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime, s32 maxAngleDegrees) = 0;
    virtual IBoxParticleEmitter* createBoxEmitter(const core::aabbox3df& box, const core::vector3df& direction,
                                                  u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                                                  const video::SColor& minStartColor,
                                                  const video::SColor& maxStartColor, u32 minLifeTime,
                                                  u32 maxLifeTime, s32 maxAngleDegrees) = 0;
    virtual ICylinderParticleEmitter* createCylinderEmitter(
        const core::vector3df& center, f32 radius, const core::vector3df& normal, f32 length, bool outlineOnly,
        const core::vector3df& direction, u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
        const video::SColor& minStartColor, const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime,
        s32 maxAngleDegrees) = 0;
    virtual IMeshParticleEmitter* createMeshEmitter(IMesh* mesh, bool flagA, const core::vector3df& direction,
                                                    f32 floatValue, s32 intValue, bool flagB,
                                                    u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                                                    const video::SColor& minStartColor,
                                                    const video::SColor& maxStartColor, u32 minLifeTime,
                                                    u32 maxLifeTime, s32 maxAngleDegrees) = 0;
    virtual IParticleEmitter* createPointEmitter(const core::vector3df& direction, u32 minParticlesPerSecond,
                                                 u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                                 const video::SColor& maxStartColor, u32 minLifeTime,
                                                 u32 maxLifeTime, s32 maxAngleDegrees) = 0;
    virtual IRingParticleEmitter* createRingEmitter(const core::vector3df& center, f32 radius, f32 ringThickness,
                                                    const core::vector3df& direction, u32 minParticlesPerSecond,
                                                    u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                                    const video::SColor& maxStartColor, u32 minLifeTime,
                                                    u32 maxLifeTime, s32 maxAngleDegrees) = 0;
    virtual ISphereParticleEmitter* createSphereEmitter(const core::vector3df& center, f32 radius,
                                                        const core::vector3df& direction, u32 minParticlesPerSecond,
                                                        u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                                        const video::SColor& maxStartColor, u32 minLifeTime,
                                                        u32 maxLifeTime, s32 maxAngleDegrees) = 0;
    virtual IAttractParticleAffector* createAttractAffector(const core::vector3df& point, f32 speed, bool attract,
                                                            bool affectX, bool affectY, bool affectZ) = 0;
    virtual IFadeOutParticleAffector* createFadeOutAffector(const video::SColor& targetColor, u32 fadeOutTime) = 0;
    virtual IGravityParticleAffector* createGravityAffector(const core::vector3df& gravity, u32 timeForceLost) = 0;
    virtual IRotateParticleAffector* createRotateAffector(const core::vector3df& speed,
                                                          const core::vector3df& pivotPoint) = 0;
    virtual ISizeParticleAffector* createSizeAffector(f32 targetSize, f32 variation, u32 growForTime,
                                                      u32 fadeForTime) = 0;
    virtual ISpinParticleAffector* createSpinAffector(u32 spinTime, f32 variation) = 0;
    virtual u32 getParticleCount() const = 0;
    // Two values kept for the node's owner; the node itself does not read them.
    virtual void setReservedCount(u32 value) = 0;
    virtual void setReservedFactor(f32 value) = 0;
};

} // namespace zorvik::scene
