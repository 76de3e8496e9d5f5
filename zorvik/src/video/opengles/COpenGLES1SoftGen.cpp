/*
 * Builds per-vertex arrays on the CPU, one array per call, for the vertices from FirstVertex up to
 * but not including EndVertex. Both generators replace the caller's block in the slot first and
 * look at the mode and the streams afterwards, so a call that fails can still leave a block behind
 * that its owner has to release. Streams are found through the attribute map and checked by
 * findFloatStream, whose result code becomes a log text and a false return. Generated arrays start
 * at the first vertex of the range, and softGenArrayBase shifts their address to match OpenGL's
 * numbering from vertex 0.
 */
#include "video/opengles/COpenGLES1SoftGen.h"

#include "os.h"
#include "video/CLight.h"
#include "video/IVideoDriver.h"
#include "zorvikMemory.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zorvik::video {

namespace {

// The failure values stand in the order findFloatStream tests them, so a result names the first
// check that did not pass.
enum E_STREAM_CHECK { ESC_OK, ESC_MISSING, ESC_NOT_FLOAT, ESC_NO_CLIENT_DATA, ESC_OUT_OF_RANGE };

// Data points at the first vertex of the draw range, not at the start of the buffer, so readers
// count from 0.
struct SFloatStream {
    const u8* Data = nullptr;
    u32 Stride = 0;
};

// A stream usable by the generators: mapped, float, with client data covering the vertex range.
E_STREAM_CHECK findFloatStream(const SSoftGenInput& in, u32 attribute, SFloatStream& out) {
    const u8 index = in.AttributeMap[attribute];
    if (index == 255 || index >= in.Streams->getStreamCount()) return ESC_MISSING;
    const SVertexStream& s = in.Streams->getStreams()[index];
    if (s.ValueType != EVAVT_FLOAT) return ESC_NOT_FLOAT;
    if (!s.Buffer || !s.Buffer->getData()) return ESC_NO_CLIENT_DATA;
    SVertexStream layout = s;
    // A stride of 0 stands for tightly packed elements; the range check and the readers need the
    // real step in bytes.
    if (layout.Stride == 0) layout.Stride = static_cast<u16>(s.getElementSize());
    const u32 first = in.Primitives->FirstVertex;
    // This cannot wrap below zero, because both generators return before any stream lookup when
    // rangeCount gives 0.
    const u32 count = in.Primitives->EndVertex - first;
    // Three floats per vertex are read whatever the component count, so a four-component position
    // passes and its fourth value is ignored.
    if (s.ComponentCount < 3 || !layout.rangeFits(first, count, 3 * sizeof(f32))) return ESC_OUT_OF_RANGE;
    // With an offset of 12, a stride of 32 and first vertex 10, Data starts 332 bytes into the
    // client copy.
    out.Data = static_cast<const u8*>(s.Buffer->getData()) + s.Offset + static_cast<std::size_t>(first) * layout.Stride;
    out.Stride = layout.Stride;
    return ESC_OK;
}

// Copying the bytes keeps the read valid when the offset or stride leaves the floats unaligned.
core::vector3df readVector(const SFloatStream& s, u32 i) {
    f32 v[3];
    std::memcpy(v, s.Data + static_cast<std::size_t>(i) * s.Stride, sizeof(v));
    return {v[0], v[1], v[2]};
}

// A zero vector is left as it is, since dividing by its length would give NaN components that end
// up in the colour array.
void normalizeUnlessZero(core::vector3df& v) {
    const f32 length = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    if (length != 0.f) {
        v.X /= length;
        v.Y /= length;
        v.Z /= length;
    }
}

// The false result lets a caller log and leave in a single return statement.
bool fail(const char* generator, const char* message) {
    os::Log::write(generator, message, 3);
    return false;
}

// The texgen-style messages used for positions and normals; nullptr when the check passed.
const char* texGenMessage(E_STREAM_CHECK check, const char* missing, const char* notFloat, const char* noClient) {
    switch (check) {
    case ESC_MISSING: return missing;
    case ESC_NOT_FLOAT: return notFloat;
    case ESC_NO_CLIENT_DATA: return noClient;
    case ESC_OUT_OF_RANGE: return "vertex range outside the stream's data";
    default: return nullptr;
    }
}

// softColorGen uses these texts as well, so its log entries can speak of texgen.
const char* positionMessage(E_STREAM_CHECK c) {
    return texGenMessage(c, "sphere map tex gen with no position stream!",
                         "software texgen from non float position not supported",
                         "software texgen from buffers with no client copy not supported");
}

const char* normalMessage(E_STREAM_CHECK c) {
    return texGenMessage(c, "sphere map tex gen with no normal stream!",
                         "software texgen from non float normals not supported",
                         "software texgen from buffers with no client copy not supported");
}

// The old block is released before the new one is requested, and a size of 0 leaves the slot null.
void* replaceBlock(void** slot, std::size_t bytes) {
    if (*slot) memory::releaseProcessBuffer(*slot);
    *slot = bytes ? memory::allocProcessBuffer(bytes) : nullptr;
    return *slot;
}

// An empty or reversed range counts as 0: first 10 with end 4 gives 0 instead of a huge unsigned
// number.
u32 rangeCount(const SPrimitiveStream& p) { return p.EndVertex > p.FirstVertex ? p.EndVertex - p.FirstVertex : 0; }

} // namespace

bool softTexGen(const SSoftGenInput& in, u32 mode, void** slot) {
    core::matrix4 m(core::matrix4::EM4CONST_NOTHING);
    // All three branches give view times world; the identity flags only save the multiplication.
    if (in.View->getDefinitelyIdentityMatrix()) m = *in.World;
    else if (in.World->getDefinitelyIdentityMatrix()) m = *in.View;
    else m.setProduct(*in.View, *in.World);

    const u32 count = rangeCount(*in.Primitives);
    void* block = replaceBlock(slot, static_cast<std::size_t>(count) * 8);
    // A null block is an error only when there are vertices, because replaceBlock answers null for
    // an empty range too.
    if (!block && count) return fail("softTexGen", "failed to allocate process buffer for tex gen");
    if (mode != ESOFT_TEXGEN_SPHERE_MAP || !count) return true;

    SFloatStream positions, normals;
    if (const char* msg = positionMessage(findFloatStream(in, EVA_POSITION, positions))) return fail("softTexGen", msg);
    if (const char* msg = normalMessage(findFloatStream(in, EVA_NORMAL, normals))) return fail("softTexGen", msg);
    // The final 8 is the output stride: two floats per vertex, as in the allocation above.
    IVideoDriver::computeSphereMapTexCoords(m.pointer(), nullptr, count, positions.Data, positions.Stride, normals.Data,
                                            normals.Stride, block, 8);
    return true;
}

core::vector3df softColorGenLightVector(const core::matrix4& world, const CLight* light, u32 mode) {
    core::matrix4 inverse(world);
    if (!world.getDefinitelyIdentityMatrix()) {
        core::matrix4 tmp(core::matrix4::EM4CONST_NOTHING);
        if (world.getInverse(tmp)) inverse = tmp;
    }
    const core::matrix4& t = light->getTransformation();
    if (mode == ESCG_OBJECT_SPACE_POINT_LIGHT || mode == ESCG_TANGENT_SPACE_POINT_LIGHT) {
        // For the point modes the light's position is carried into object space once, so the
        // vertex loop can subtract untransformed positions.
        core::vector3df p = t.getTranslation();
        inverse.transformVect(p);
        return p;
    }
    core::vector3df d(t[8], t[9], t[10]);
    inverse.transformVect(d);
    normalizeUnlessZero(d);
    // Components run from -1 to 1 while colours hold 0 to 1: -1 becomes 0, 0 becomes 0.5 and 1
    // stays 1.
    return {d.X * 0.5f + 0.5f, d.Y * 0.5f + 0.5f, d.Z * 0.5f + 0.5f};
}

bool softColorGen(const SSoftGenInput& in, u32 mode, const CLight* light, void** slot) {
    const u32 count = rangeCount(*in.Primitives);
    void* block = replaceBlock(slot, static_cast<std::size_t>(count) * 16);
    if (!block && count) return fail("softColorGen", "failed to allocate process buffer for color gen");
    if ((mode != ESCG_OBJECT_SPACE_POINT_LIGHT && mode != ESCG_TANGENT_SPACE_POINT_LIGHT) || !count) return true;
    // This test comes after the mode test, so a null light is accepted by the modes that write
    // nothing.
    if (!light) return fail("softColorGen", "no light for color gen");
    const core::vector3df lightVector = softColorGenLightVector(*in.World, light, mode);

    SFloatStream positions, tangents, binormals, normals;
    if (const char* msg = positionMessage(findFloatStream(in, EVA_POSITION, positions)))
        return fail("softColorGen", msg);
    const bool tangentSpace = mode == ESCG_TANGENT_SPACE_POINT_LIGHT;
    if (tangentSpace) {
        if (const char* msg = texGenMessage(findFloatStream(in, EVA_TANGENT0, tangents),
                                            "Tangent space colorgen need the tangent stream!",
                                            "software color from non float position not supported",
                                            "software color from buffers with no client copy not supported"))
            return fail("softColorGen", msg);
        if (const char* msg = texGenMessage(findFloatStream(in, EVA_BINORMAL0, binormals),
                                            "Tangent space colorgen need the binormal stream!",
                                            "software color from non float binormals not supported",
                                            "software color from buffers with no client copy not supported"))
            return fail("softColorGen", msg);
        if (const char* msg = normalMessage(findFloatStream(in, EVA_NORMAL, normals))) return fail("softColorGen", msg);
    }

    f32* out = static_cast<f32*>(block);
    for (u32 i = 0; i < count; ++i, out += 4) {
        core::vector3df v = lightVector - readVector(positions, i);
        normalizeUnlessZero(v);
        if (tangentSpace) {
            const core::vector3df t = readVector(tangents, i), b = readVector(binormals, i), n = readVector(normals, i);
            // The three dot products express the vector in the vertex's tangent frame. It is
            // normalised again because the stream vectors need not be of unit length or at right
            // angles.
            v = core::vector3df(v.dotProduct(t), v.dotProduct(b), v.dotProduct(n));
            normalizeUnlessZero(v);
        }
        // A light straight along the normal gives (0, 0, 1) in tangent space and is stored as
        // (0.5, 0.5, 1, 1).
        out[0] = v.X * 0.5f + 0.5f;
        out[1] = v.Y * 0.5f + 0.5f;
        out[2] = v.Z * 0.5f + 0.5f;
        out[3] = 1.f;
    }
    return true;
}

// With a block at 0x1000, first vertex 10 and 8 bytes per element the answer is 0xFB0, so OpenGL
// finds vertex 10 at 0x1000. Vertices below the first must not be drawn with this address.
const void* softGenArrayBase(const void* block, u32 first, u32 elementBytes) {
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(block) -
                                         static_cast<std::uintptr_t>(first) * elementBytes);
}

} // namespace zorvik::video
