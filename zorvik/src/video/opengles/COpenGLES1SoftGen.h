// CPU generation of what OpenGL ES 1.1 cannot generate itself: sphere-map texture coordinates
// and per-vertex colours encoding the vector towards a light. Output blocks come from the
// calling thread's process buffer heap and cover the primitive stream's vertex range only.
#pragma once

#include "CMatrix4.h"
#include "video/CVertexStreams.h"
#include "video/SPrimitiveStream.h"

namespace zorvik::video {

class CLight;

// Colour generation modes the generators and the draw path act on.
enum E_SOFT_COLORGEN : u32 {
    ESCG_LIGHT_DIRECTION = 3,
    ESCG_OBJECT_SPACE_POINT_LIGHT = 4,
    ESCG_TANGENT_SPACE_DIRECTIONAL_LIGHT = 5,
    ESCG_TANGENT_SPACE_POINT_LIGHT = 6,
    ESCG_CONSTANT_COLOR = 7
};

// Texture-coordinate generation mode filled by softTexGen.
constexpr u32 ESOFT_TEXGEN_SPHERE_MAP = 2;

struct SSoftGenInput {
    const core::matrix4* View = nullptr;
    const core::matrix4* World = nullptr;
    // Stream index per E_VERTEX_ATTRIBUTE (255 = none).
    const u8* AttributeMap = nullptr;
    const CVertexStreams* Streams = nullptr;
    const SPrimitiveStream* Primitives = nullptr;
};

// Sphere-map coordinates (2 floats per vertex) into *slot (its old block is released first).
// Other modes allocate the block and write nothing. False after a logged failure.
bool softTexGen(const SSoftGenInput& in, u32 mode, void** slot);

// Colours (4 floats per vertex) for modes 4 and 6 into *slot; other modes write nothing.
// False after a logged failure.
bool softColorGen(const SSoftGenInput& in, u32 mode, const CLight* light, void** slot);

// The light vector the colour generators and the light-direction colour use: modes 4 and 6 the
// light's position in object space, others its direction mapped into [0, 1].
core::vector3df softColorGenLightVector(const core::matrix4& world, const CLight* light, u32 mode);

// The address OpenGL needs so that vertex `first` reads element 0 of the block; computed as an
// integer so that no pointer before the block is formed.
const void* softGenArrayBase(const void* block, u32 first, u32 elementBytes);

} // namespace zorvik::video
