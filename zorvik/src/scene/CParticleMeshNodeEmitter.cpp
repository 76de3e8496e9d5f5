/*
 * Ties a mesh-bound particle emitter to an animated scene node. The constructor goes through
 * setAnimatedMeshSceneNode, which takes the node's mesh, fetches its frame 0 and counts the
 * vertices of that frame.
 */
#include "scene/CParticleMeshNodeEmitter.h"

#include "os.h"
#include "scene/IAnimatedMeshSceneNode.h"

namespace zorvik::scene {

// Used by index with the emitter type values when a particle system is saved and loaded, so the
// order has to match them; the null entry ends the list.
const c8* const ParticleEmitterTypeNames[] = {"Point", "AnimatedMesh", "Box", "Cylinder", "Mesh", "Ring", "Sphere",
                                              nullptr};

CParticleMeshNodeEmitter::CParticleMeshNodeEmitter(IAnimatedMeshSceneNode* node, bool flagA,
                                                   const core::vector3df& direction, f32 floatValue, s32 intValue,
                                                   bool flagB, u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                                                   const video::SColor& minStartColor,
                                                   const video::SColor& maxStartColor, u32 minLifeTime,
                                                   u32 maxLifeTime, s32 maxAngleDegrees)
    : CMeshBoundParticleEmitter(flagA, direction, floatValue, intValue, flagB, minParticlesPerSecond,
                                maxParticlesPerSecond, minStartColor, maxStartColor, minLifeTime, maxLifeTime,
                                maxAngleDegrees) {
    setAnimatedMeshSceneNode(node);
}

CParticleMeshNodeEmitter::~CParticleMeshNodeEmitter() = default;

bool CParticleMeshNodeEmitter::setAnimatedMeshSceneNode(IAnimatedMeshSceneNode* node) {
    m_node = node;
    // Done before the checks, so that neither early return leaves the counts of a former mesh
    // behind.
    countVertices(nullptr);

    IAnimatedMesh* mesh = node ? node->getMesh() : nullptr;
    if (!mesh) {
        os::Log::write(node ? "Mesh particle emitter: the node has no mesh" : "Mesh particle emitter: no node given",
                       3);
        m_animatedMesh = nullptr;
        m_baseMesh = nullptr;
        return false;
    }
    m_animatedMesh = mesh;
    m_baseMesh = mesh->getMesh(0, 255, -1, -1);
    // On this failure the node and the animated mesh stay set; the false result tells that there
    // is no frame to emit from.
    if (!m_baseMesh) {
        os::Log::write("Mesh particle emitter: the mesh has no frame 0", 3);
        return false;
    }

    countVertices(m_baseMesh.get());
    return true;
}

} // namespace zorvik::scene
