// A light of the video layer: colours, attenuation, range, spot cone, type, shadow flag and a
// link to the matrix that places it. No virtual functions; its own intrusive count comes first.
#pragma once

#include "CMatrix4.h"
#include "vector3d.h"
#include "video/ELightType.h"
#include "video/SColor.h"
#include "zorvikMemory.h"
#include "zorvikTypes.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::io {
class IAttributes;
}

namespace zorvik::video {

class CLight {
public:
    // A light with the defaults, one reference and its own identity matrix from the matrix pool.
    CLight();
    // As above, but linked: *link receives the address of the transformation field, through
    // which the owner points the light at a matrix it keeps up to date. The light starts without
    // a matrix and with the external flag set. A null link gives a light with its own chunk.
    explicit CLight(core::matrix4*** link);
    ~CLight();
    CLight(const CLight&) = delete;
    CLight& operator=(const CLight&) = delete;

    // A new light with one reference (see the constructors).
    static boost::intrusive_ptr<CLight> allocate(core::matrix4*** link = nullptr);
    // A new light with every colour, the attenuation, radius, cone angles, falloff, type and
    // shadow flag of this one; the transformation is set up as by allocate, not copied.
    boost::intrusive_ptr<CLight> clone(core::matrix4*** link = nullptr) const;

    // "Type", "AmbientColor", "DiffuseColor", "SpecularColor", "Attenuation", "Radius",
    // "InnerConeAngle", "OuterConeAngle", "Falloff", "CastShadows", in this order.
    void serializeAttributes(io::IAttributes* out) const;
    void deserializeAttributes(io::IAttributes* in);

    // The matrix that places the light; the engine's identity when it has none.
    const core::matrix4& getTransformation() const;
    // An owner takes the light over: an owned chunk goes back to the pool, the external flag is
    // set and the light points at the owner's matrix.
    void setExternalTransformation(const core::matrix4* matrix);

    static void* operator new(std::size_t size) { return EngineAlloc(size); }
    static void operator delete(void* p) noexcept { EngineFree(p); }

    u32 ReferenceCount = 1;
    SColorf AmbientColor{0.0f, 0.0f, 0.0f, 1.0f};
    SColorf DiffuseColor{1.0f, 1.0f, 1.0f, 1.0f};
    SColorf SpecularColor{1.0f, 1.0f, 1.0f, 1.0f};
    // Constant, linear, quadratic.
    core::vector3df Attenuation{1.0f, 0.0f, 0.0f};
    f32 Radius = 3.4028235e38f;
    f32 InnerCone = 0.0f;
    f32 OuterCone = 45.0f;
    f32 Falloff = 2.0f;
    // Points at the owner's matrix (external) or at a pool chunk the light owns.
    core::matrix4* Transformation = nullptr;
    // 1 when the matrix belongs to someone else.
    u8 ExternalTransformation = 0;
    u16 Type = ELT_POINT; // E_LIGHT_TYPE
    u8 CastShadows = 1;
};

void intrusive_ptr_add_ref(CLight* light);
// The last release returns an owned chunk to the matrix pool and frees the light.
void intrusive_ptr_release(CLight* light);

} // namespace zorvik::video
