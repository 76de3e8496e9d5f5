// Emitter domains: the volume in which a scene-file particle system gives birth to its particles.
// The emitter-shape models of both particle families make one from "EmitterType" and the size
// properties, place it with the node's world matrix before a batch is born, and ask it for one
// random point per new particle, stepping the system's random state.
#pragma once

#include "CMatrix4.h"
#include "vector3d.h"
#include "zorvikMemory.h"

namespace zorvik::collada::particle_system {

// The "EmitterType" values.
enum E_DOMAIN_TYPE : s32 { EDT_BOX = 0, EDT_SPHERE = 1, EDT_CYLINDER = 2 };

class IDomain {
public:
    virtual ~IDomain() = default;

    // p lies in the domain.
    virtual bool contains(const core::vector3df& p) const = 0;
    // A random point of the domain; steps seed (the caller's random state) once per draw.
    virtual core::vector3df generatePoint(s32& seed) const = 0;
    // Rebuilds the world-space shape from the domain's own size values and m, so placing twice
    // with one matrix gives one shape.
    virtual void place(const core::matrix4& m) = 0;
    // The class's size value (see each class).
    virtual f32 getMeasure() const = 0;
    virtual s32 getDomainType() const = 0;
    // A new copy on the engine heap; the caller deletes it.
    virtual IDomain* clone() const = 0;

    // Domains live on the engine heap whichever form of new made them.
    static void* operator new(std::size_t size) { return EngineAlloc(size); }
    static void* operator new(std::size_t size, memory::E_MEMORY_HINT) { return EngineAlloc(size); }
    static void operator delete(void* p) noexcept { EngineFree(p); }
    static void operator delete(void* p, memory::E_MEMORY_HINT) noexcept { EngineFree(p); }
};

} // namespace zorvik::collada::particle_system
