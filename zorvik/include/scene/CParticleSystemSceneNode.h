// The engine's classic particle system node ('ptcl'): one emitter, an ordered list of
// affectors and the live particles, updated from the engine timer every frame.
#pragma once

#include "scene/IParticleSystemSceneNode.h"
#include "zorvikMemory.h"

#include <list>
#include <vector>

namespace zorvik::scene {

constexpr u32 ESNT_PARTICLE_SYSTEM = makeSceneNodeType('p', 't', 'c', 'l');

class CParticleSystemSceneNode : public IParticleSystemSceneNode {
public:
    // Emission stops adding particles at this count.
    static constexpr u32 MaxParticles = 16250;

    // The first flag is not used; the rotation is given as Euler angles in radians.
    CParticleSystemSceneNode(bool unusedFlag, s32 id, const core::vector3df& position,
                             const core::vector3df& rotation, const core::vector3df& scale);
    ~CParticleSystemSceneNode() override;

    void setParticleSize(f32 width, f32 height) override;
    void setGlobalParticles(bool global) override;
    IParticleEmitter* getEmitter() override;
    void setEmitter(IParticleEmitter* emitter) override;
    void addAffector(IParticleAffector* affector) override;
    void removeAllAffectors() override;
    IAnimatedMeshParticleEmitter* createAnimatedMeshEmitter(
        IAnimatedMeshSceneNode* node, bool flagA, const core::vector3df& direction, f32 floatValue, s32 intValue,
        bool flagB, u32 minParticlesPerSecond, u32 maxParticlesPerSecond, const video::SColor& minStartColor,
        const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime, s32 maxAngleDegrees) override;
    IBoxParticleEmitter* createBoxEmitter(const core::aabbox3df& box, const core::vector3df& direction,
                                          u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                                          const video::SColor& minStartColor, const video::SColor& maxStartColor,
                                          u32 minLifeTime, u32 maxLifeTime, s32 maxAngleDegrees) override;
    ICylinderParticleEmitter* createCylinderEmitter(const core::vector3df& center, f32 radius,
                                                    const core::vector3df& normal, f32 length, bool outlineOnly,
                                                    const core::vector3df& direction, u32 minParticlesPerSecond,
                                                    u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                                    const video::SColor& maxStartColor, u32 minLifeTime,
                                                    u32 maxLifeTime, s32 maxAngleDegrees) override;
    IMeshParticleEmitter* createMeshEmitter(IMesh* mesh, bool flagA, const core::vector3df& direction,
                                            f32 floatValue, s32 intValue, bool flagB, u32 minParticlesPerSecond,
                                            u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                            const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime,
                                            s32 maxAngleDegrees) override;
    IParticleEmitter* createPointEmitter(const core::vector3df& direction, u32 minParticlesPerSecond,
                                         u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                         const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime,
                                         s32 maxAngleDegrees) override;
    IRingParticleEmitter* createRingEmitter(const core::vector3df& center, f32 radius, f32 ringThickness,
                                            const core::vector3df& direction, u32 minParticlesPerSecond,
                                            u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                            const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime,
                                            s32 maxAngleDegrees) override;
    ISphereParticleEmitter* createSphereEmitter(const core::vector3df& center, f32 radius,
                                                const core::vector3df& direction, u32 minParticlesPerSecond,
                                                u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                                const video::SColor& maxStartColor, u32 minLifeTime,
                                                u32 maxLifeTime, s32 maxAngleDegrees) override;
    IAttractParticleAffector* createAttractAffector(const core::vector3df& point, f32 speed, bool attract,
                                                    bool affectX, bool affectY, bool affectZ) override;
    IFadeOutParticleAffector* createFadeOutAffector(const video::SColor& targetColor, u32 fadeOutTime) override;
    IGravityParticleAffector* createGravityAffector(const core::vector3df& gravity, u32 timeForceLost) override;
    IRotateParticleAffector* createRotateAffector(const core::vector3df& speed,
                                                  const core::vector3df& pivotPoint) override;
    ISizeParticleAffector* createSizeAffector(f32 targetSize, f32 variation, u32 growForTime,
                                              u32 fadeForTime) override;
    ISpinParticleAffector* createSpinAffector(u32 spinTime, f32 variation) override;
    u32 getParticleCount() const override;
    void setReservedCount(u32 value) override;
    void setReservedFactor(f32 value) override;

    // The material the node registers with; its owner sets or replaces it here.
    boost::intrusive_ptr<video::CMaterial>& getMaterialHolder() { return m_material; }

    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    bool onRegisterSceneNode() override;
    void onAnimate(u32 timeMs) override;
    // Particles are simulated but not drawn by this node.
    void render(void* renderData) override;
    const core::aabbox3df& getBoundingBox() const override;
    u32 getMaterialCount() const override;
    u32 getType() const override;
    // Same id and transform (rotation through Euler degrees), shared affectors, no particles; the
    // emitter is made again by its kind from its values.
    ISceneNode* clone() override;

    f32 getParticleWidth() const { return m_particleWidth; }
    f32 getParticleHeight() const { return m_particleHeight; }
    bool getGlobalParticles() const { return m_globalParticles; }
    u32 getLastEmitTime() const { return m_lastEmitTime; }
    u32 getReservedCount() const { return m_reservedCount; }
    f32 getReservedFactor() const { return m_reservedFactor; }
    const std::list<IParticleAffector*, core::SAllocator<IParticleAffector*>>& getAffectors() const { return m_affectors; }
    const SParticle* getParticles() const { return m_particles.empty() ? nullptr : m_particles.data(); }

    // One step of the simulation at the given engine time.
    void updateParticles(u32 now);

private:
    // A new emitter of the same kind and values as emitter, or null for a kind outside the table.
    IParticleEmitter* recreateEmitter(IParticleEmitter* emitter);

    std::list<IParticleAffector*, core::SAllocator<IParticleAffector*>> m_affectors;
    IParticleEmitter* m_emitter = nullptr;
    std::vector<SParticle, core::SAllocator<SParticle>> m_particles;
    f32 m_particleWidth = 5.f;
    f32 m_particleHeight = 5.f;
    u32 m_lastEmitTime = 0;
    core::aabbox3df m_box;
    boost::intrusive_ptr<video::CMaterial> m_material;
    u32 m_reservedCount = 0;
    f32 m_reservedFactor = 1.f;
    bool m_globalParticles = true;
};

} // namespace zorvik::scene
