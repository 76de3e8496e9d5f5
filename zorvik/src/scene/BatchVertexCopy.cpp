/*
 * Copies geometry into shared index and vertex buffers. appendTriangleListIndices rewrites lists,
 * strips and fans as 16-bit triangle lists with shifted vertex numbers, while copyBatchVertices
 * converts vertices attribute by attribute, applying dequantization, texture matrices and the
 * world matrix on the way. The two meet through the caller's numbers: the vertex delta has to
 * match the place where baseVertex puts the vertices. Buffers stay mapped for one call at most,
 * and input that does not fit is skipped without an error report.
 */
#include "scene/BatchVertexCopy.h"

#include "video/CMaterial.h"
#include "video/CVertexStreams.h"
#include "video/IShader.h"
#include "video/IVideoDriver.h"
#include "video/MaterialParameterValues.h"

#include <cstring>

namespace zorvik::video {

namespace {

u16 readIndex(const u8* indices, u32 k) { return loadValue<u16>(indices + 2 * static_cast<std::size_t>(k)); }

// Moves out on by the 6 bytes written. Corners are cut to 16 bits, so vertex numbers must stay
// below 65536.
void writeTriangle(u8*& out, u32 a, u32 b, u32 c) {
    storeValue(out, static_cast<u16>(a));
    storeValue(out + 2, static_cast<u16>(b));
    storeValue(out + 4, static_cast<u16>(c));
    out += 6;
}

} // namespace

// Returns the bytes written for a non-indexed source, and 0 for an indexed one as well as for a
// rejected call, so 0 by itself is no sign of failure. The triangle range applies to indexed
// sources; a non-indexed one is converted whole.
u32 appendTriangleListIndices(const SPrimitiveStream& primitive, u32 firstTriangle, u32 endTriangle,
                              const SPrimitiveStream& destination, u32 destinationTriangle, s32 vertexDelta) {
    const u32 type = primitive.PrimitiveType;
    if (type != EPT_TRIANGLES && type != EPT_TRIANGLE_STRIP && type != EPT_TRIANGLE_FAN) return 0;
    IBuffer* target = destination.IndexBuffer.get();
    if (!target) return 0;

    const bool indexed = primitive.IndexBuffer != nullptr;
    u32 triangles = 0;
    u32 indicesRead = 0; // how many source indices the walk reads
    if (indexed) {
        if (endTriangle <= firstTriangle) return 0;
        triangles = endTriangle - firstTriangle;
        // The end of the range, not its length, sets how far the source is read: for endTriangle 5
        // a list needs 15 indices, a strip or fan 7.
        indicesRead = type == EPT_TRIANGLES ? 3 * endTriangle : endTriangle + 2;
    } else {
        const u32 n = primitive.getVertexCount();
        if (n < 3) return 0;
        // Seven vertices give a list 2 triangles, with the last vertex unused, and a strip or fan
        // 5.
        triangles = type == EPT_TRIANGLES ? n / 3 : n - 2;
    }

    // A byte position: IndexOffset 12 and destinationTriangle 4 give 12 + 24 = 36. The arithmetic
    // is 64-bit so that large values cannot wrap and slip past the size test.
    const u64 writeAt = static_cast<u64>(destination.IndexOffset) + static_cast<u64>(destinationTriangle) * 6;
    if (writeAt + static_cast<u64>(triangles) * 6 > target->getSize()) return 0;
    const u8* source = nullptr;
    if (indexed) {
        if (primitive.IndexOffset + static_cast<u64>(indicesRead) * 2 > primitive.IndexBuffer->getSize()) return 0;
        source = static_cast<const u8*>(primitive.IndexBuffer->mapConst(EBMA_READ_CLIENT));
        if (!source) return 0;
        source += primitive.IndexOffset;
    }
    u8* out = static_cast<u8*>(target->map(EBMA_WRITE));
    if (!out) {
        // The source is already mapped here and has to be released before leaving.
        if (source) primitive.IndexBuffer->unmap();
        return 0;
    }
    out += writeAt;
    const u8* const start = out;
    // Unsigned wraparound makes negative deltas work: -4 becomes 0xFFFFFFFC, and index 10 plus
    // that is 6.
    const u32 d = static_cast<u32>(vertexDelta);

    if (indexed) {
        switch (type) {
        case EPT_TRIANGLES:
            if (vertexDelta == 0) {
                std::memcpy(out, source + 6 * static_cast<std::size_t>(firstTriangle), 6 * static_cast<std::size_t>(triangles));
                out += 6 * static_cast<std::size_t>(triangles);
            } else {
                for (u32 k = 3 * firstTriangle; k < 3 * endTriangle; k += 3)
                    writeTriangle(out, readIndex(source, k) + d, readIndex(source, k + 1) + d,
                                  readIndex(source, k + 2) + d);
            }
            break;
        case EPT_TRIANGLE_STRIP:
            for (u32 k = firstTriangle; k < endTriangle; ++k) {
                // Odd strip triangles run the other way round, so their first two corners are
                // swapped: k = 1 reads indices 2, 1, 3. Parity follows the position in the source
                // strip, which keeps the winding right when a range starts at an odd triangle.
                if (k & 1)
                    writeTriangle(out, readIndex(source, k + 1) + d, readIndex(source, k) + d,
                                  readIndex(source, k + 2) + d);
                else
                    writeTriangle(out, readIndex(source, k) + d, readIndex(source, k + 1) + d,
                                  readIndex(source, k + 2) + d);
            }
            break;
        default: // fan
            for (u32 k = firstTriangle; k < endTriangle; ++k)
                writeTriangle(out, readIndex(source, 0) + d, readIndex(source, k + 1) + d,
                              readIndex(source, k + 2) + d);
            break;
        }
        primitive.IndexBuffer->unmap();
    } else {
        // The vertices are numbered from the range's first one, as the vertex copy places them.
        const u32 e = primitive.FirstVertex + d;
        for (u32 j = 0; j < triangles; ++j) {
            switch (type) {
            case EPT_TRIANGLES: writeTriangle(out, e + 3 * j, e + 3 * j + 1, e + 3 * j + 2); break;
            case EPT_TRIANGLE_FAN: writeTriangle(out, e, e + 1 + j, e + 2 + j); break;
            default:
                // Here the last two corners are swapped: j = 1 gives e + 1, e + 3, e + 2, the same
                // winding as e + 2, e + 1, e + 3.
                if (j & 1)
                    writeTriangle(out, e + j, e + j + 2, e + j + 1);
                else
                    writeTriangle(out, e + j, e + j + 1, e + j + 2);
                break;
            }
        }
    }
    target->unmap();
    return indexed ? 0 : static_cast<u32>(out - start);
}

namespace {

// Buffers mapped for one copy call, each once.
class CMappings {
public:
    // Unmapping here also covers attributes that the copy skips after mapping a buffer. The stored
    // pointers hold no reference, so the buffers must outlive this object.
    ~CMappings() {
        for (u32 i = 0; i < m_count; ++i) m_buffers[i]->unmap();
    }
    // A buffer shared by several attributes is mapped once; later requests get the first pointer,
    // whatever write says then. A failed map is not recorded, so the destructor does not unmap it.
    u8* get(IBuffer* buffer, bool write) {
        for (u32 i = 0; i < m_count; ++i)
            if (m_buffers[i] == buffer) return m_pointers[i];
        if (m_count == Capacity) return nullptr;
        void* p = write ? buffer->map(EBMA_WRITE_CLIENT) : const_cast<void*>(buffer->mapConst(EBMA_READ_CLIENT));
        if (!p) return nullptr;
        m_buffers[m_count] = buffer;
        m_pointers[m_count++] = static_cast<u8*>(p);
        return static_cast<u8*>(p);
    }

private:
    // Room for one source and one destination buffer per attribute, the most a copy can ask for.
    static constexpr u32 Capacity = 2 * EVA_COUNT;
    IBuffer* m_buffers[Capacity] = {};
    u8* m_pointers[Capacity] = {};
    u32 m_count = 0;
};

// Null means no usable stream: the table's index is past the stream count, or the record has no
// buffer.
const SVertexStream* recordOf(const CVertexStreams& streams, const u8* table, u32 attribute) {
    const u8 index = table ? table[attribute] : 0xFF;
    if (index >= streams.getStreamCount()) return nullptr;
    const SVertexStream* record = &streams.getStreams()[index];
    return record->Buffer ? record : nullptr;
}

bool isNormalLike(u32 a) { return a == EVA_NORMAL || (a >= EVA_TANGENT0 && a <= EVA_BINORMAL3); }
bool isTexCoord(u32 a) { return a >= EVA_TEXCOORD0 && a <= EVA_TEXCOORD7; }

// The colour of a parameter of colour, colorf or float4 type, element 0.
bool readColor(const CMaterial& m, u16 parameter, SColor& out) {
    if (m.getParameter(parameter, 0, out)) return true;
    SColorf c;
    core::vector4df v;
    if (m.getParameter(parameter, 0, c)) {
    } else if (m.getParameter(parameter, 0, v)) {
        c = SColorf(v.X, v.Y, v.Z, v.W);
    } else {
        return false;
    }
    // Clamping comes before the cast, as a float too large for u32 has no defined conversion.
    // Adding 0.5 rounds: 0.5 becomes 127.5 + 0.5 = 128.
    auto byte = [](f32 f) { return static_cast<u32>(f <= 0.f ? 0.f : f >= 1.f ? 255.f : f * 255.f + 0.5f); };
    out = SColor(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return true;
}

// Reads component c of a vertex element as a float, scaled for normal-like data.
f32 readComponent(const u8* element, u32 valueType, u32 c, bool normalized) {
    switch (valueType) {
    case EVAVT_FLOAT: return loadValue<f32>(element + 4 * c);
    case EVAVT_SHORT: {
        const f32 v = static_cast<f32>(loadValue<s16>(element + 2 * c));
        // The factor is about 1 / 32767, so 32767 maps to 1 and -32768 lands slightly beyond -1.
        // Without normalized the raw integer is returned, for the caller to dequantize.
        return normalized ? v * 3.0518509e-5f : v;
    }
    case EVAVT_BYTE: {
        const f32 v = static_cast<f32>(static_cast<s8>(element[c]));
        return normalized ? v * 0.007874016f : v;
    }
    default: return 0.f;
    }
}

} // namespace

// Walks the vertex inputs of the first pass's shader. An attribute is written when mask, shader
// and destination all have its bit; if its format or range does not fit, the destination keeps its
// old content. The driver's world matrix is read here, so it must be set before the call.
void copyBatchVertices(bool fixedFunction, const CVertexStreams& source, const CMaterial* material, u8 technique,
                       const u8* sourceTable, const CVertexStreams& destination, const u8* destinationTable,
                       IVideoDriver* driver, u32 firstVertex, u32 endVertex, u32 baseVertex, u32 mask) {
    if (!material || endVertex <= firstVertex || !destinationTable) return;
    const CMaterialRenderer* renderer = material->getRenderer();
    const SMaterialTechnique* t = renderer->getTechnique(technique);
    if (!t) t = renderer->getTechnique(material->getTechnique());
    if (!t || !t->PassCount || !t->FirstPass->Shader) return;
    const IShader* shader = t->FirstPass->Shader.get();

    const u32 count = endVertex - firstVertex;
    const core::matrix4& world = driver ? driver->getTransform(ETS_WORLD) : core::kIdentityMatrix;
    const bool identity = world.getDefinitelyIdentityMatrix();
    const u32 destinationMask = destination.getBufferedMask();
    const SVertexDequantization* blocks = source.getDequantizationBlocks();

    // Parameter id at which the search for the next texture matrix starts: after a hit at 5 it
    // resumes at 6.
    u16 nextTextureMatrix = 0;
    bool diffuseRead = false;
    SColor diffuse(255, 255, 255, 255);
    CMappings mappings;

    for (u8 i = 0; i < shader->getVertexAttributeCount(); ++i) {
        const u32 a = shader->getVertexAttributes()[i].Attribute;
        if (a >= EVA_COUNT) continue;

        // The texture matrix of this input (fixed function: the next "Texture Matrix").
        core::matrix4 textureMatrix;
        // This has to stay ahead of the skips below: a coordinate set that is not copied still
        // uses up its matrix, otherwise the next set would get the wrong one.
        if (isTexCoord(a) && fixedFunction) {
            const u16 p = renderer->getParameterIDBySemantic(ESPT_TEXTURE_MATRIX, nextTextureMatrix);
            if (p != CMaterialRenderer::InvalidId) {
                material->getParameter(p, 0, textureMatrix);
                nextTextureMatrix = static_cast<u16>(p + 1);
            } else {
                nextTextureMatrix = renderer->getParameterCount();
            }
        }

        const u32 bit = 1u << a;
        if (!(mask & bit) || !(shader->getVertexAttributeMask() & bit) || !(destinationMask & bit)) continue;
        const SVertexStream* to = recordOf(destination, destinationTable, a);
        if (!to) continue;

        // What the destination takes: float3 positions and normals, float2 coordinates, a 32-bit colour.
        u32 outComponents = 0;
        if (a == EVA_POSITION || isNormalLike(a)) outComponents = 3;
        else if (isTexCoord(a)) outComponents = 2;
        else if (a == EVA_COLOR0) outComponents = 1;
        else continue;
        const bool colour = a == EVA_COLOR0;
        // Requiring enough float components, or 4 bytes for a colour, keeps the fixed-size writes
        // below inside the destination element.
        if (colour ? to->getElementSize() != 4 : (to->ValueType != EVAVT_FLOAT || to->ComponentCount < outComponents))
            continue;
        const u32 outBytes = colour ? 4 : 4 * outComponents;
        if (!to->rangeFits(baseVertex, count, outBytes)) continue;
        u8* out = mappings.get(to->Buffer.get(), true);
        if (!out) continue;
        out += to->Offset + static_cast<std::size_t>(baseVertex) * to->Stride;

        // The defaults below are for a missing stream. One that exists but has an unusable format
        // or range writes nothing.
        const SVertexStream* from = sourceTable ? recordOf(source, sourceTable, a) : nullptr;
        if (!from) {
            // Defaults for inputs the geometry lacks.
            if (colour && !diffuseRead) {
                diffuseRead = true;
                const u16 p = renderer->getParameterIDBySemantic(ESPT_DIFFUSE_COLOR);
                if (p == CMaterialRenderer::InvalidId || !readColor(*material, p, diffuse))
                    diffuse = SColor(255, 255, 255, 255);
            }
            const f32 normal[3] = {0.f, 1.f, 0.f};
            const f32 zero[2] = {0.f, 0.f};
            for (u32 v = 0; v < count; ++v, out += to->Stride) {
                if (colour) storeValue(out, diffuse);
                else if (isNormalLike(a)) std::memcpy(out, normal, sizeof(normal));
                else if (isTexCoord(a)) std::memcpy(out, zero, sizeof(zero));
                else break; // positions are not made up
            }
            continue;
        }

        const u32 inBytes = from->getElementSize();
        if (inBytes == 0 || !from->rangeFits(firstVertex, count, inBytes)) continue;
        const u8* in = mappings.get(from->Buffer.get(), false);
        if (!in) continue;
        in += from->Offset + static_cast<std::size_t>(firstVertex) * from->Stride;
        const u32 components = from->ComponentCount;

        if (colour) {
            // The bytes are copied unconverted, so source and destination must share one channel
            // order.
            if (inBytes != 4) continue;
            for (u32 v = 0; v < count; ++v, in += from->Stride, out += to->Stride) std::memcpy(out, in, 4);
        } else if (a == EVA_POSITION) {
            if (from->ValueType != EVAVT_FLOAT && from->ValueType != EVAVT_SHORT) continue;
            // Quantized shorts are restored as raw * Scale + Offset: raw 1000 with scale 0.01 and
            // offset -5 gives 5.
            const bool dequantize = from->ValueType == EVAVT_SHORT && (source.getFlags() & EVSF_QUANTIZED_POSITION);
            const bool floats = from->ValueType == EVAVT_FLOAT && components >= 3;
            for (u32 v = 0; v < count; ++v, in += from->Stride, out += to->Stride) {
                f32 p[3] = {0.f, 0.f, 0.f};
                if (floats) {
                    std::memcpy(p, in, sizeof(p));
                } else {
                    // Components the source lacks stay 0, and the bound of 3 protects p when the
                    // source stores a fourth.
                    for (u32 c = 0; c < components && c < 3; ++c) {
                        p[c] = readComponent(in, from->ValueType, c, false);
                        if (dequantize) p[c] = p[c] * blocks[0].Scale[c] + blocks[0].Offset[c];
                    }
                }
                core::vector3df q(p[0], p[1], p[2]);
                if (!identity) world.transformVect(q);
                const f32 w[3] = {q.X, q.Y, q.Z};
                std::memcpy(out, w, sizeof(w));
            }
        } else if (isTexCoord(a)) {
            if (from->ValueType != EVAVT_FLOAT && from->ValueType != EVAVT_SHORT) continue;
            const u32 k = a - EVA_TEXCOORD0;
            // Coordinate set k uses block k + 1, since block 0 is the position's. With two
            // coordinate blocks, sets 0 and 1 pass the test and set 2 does not.
            const bool dequantize = from->ValueType == EVAVT_SHORT && (source.getFlags() & getQuantizedTexCoordFlag(k)) &&
                                    k + 1 <= source.getTexCoordBlockCount();
            const SVertexDequantization* block = dequantize ? &blocks[k + 1] : nullptr;
            const bool plain = textureMatrix.getDefinitelyIdentityMatrix();
            const bool floats = from->ValueType == EVAVT_FLOAT && components >= 2;
            for (u32 v = 0; v < count; ++v, in += from->Stride, out += to->Stride) {
                if (floats && plain) {
                    std::memcpy(out, in, 8);
                    continue;
                }
                f32 u = components > 0 ? readComponent(in, from->ValueType, 0, false) : 0.f;
                f32 t2 = components > 1 ? readComponent(in, from->ValueType, 1, false) : 0.f;
                // Dequantizing has to precede the texture matrix, whose translation is meant for
                // real coordinates and not for raw shorts.
                if (block) {
                    u = u * block->Scale[0] + block->Offset[0];
                    t2 = t2 * block->Scale[1] + block->Offset[1];
                }
                f32 w[2] = {u, t2};
                if (!plain) {
                    // The pair is treated as (u, t2, 0, 1), so elements 12 and 13 are the
                    // translation: u = 0.25 with element 0 at 2, element 4 at 0 and element 12 at
                    // 0.5 gives 1.
                    w[0] = textureMatrix[0] * u + textureMatrix[4] * t2 + textureMatrix[12];
                    w[1] = textureMatrix[1] * u + textureMatrix[5] * t2 + textureMatrix[13];
                }
                std::memcpy(out, w, sizeof(w));
            }
        } else { // normals, tangents, binormals
            if (from->ValueType != EVAVT_FLOAT && from->ValueType != EVAVT_SHORT && from->ValueType != EVAVT_BYTE)
                continue;
            for (u32 v = 0; v < count; ++v, in += from->Stride, out += to->Stride) {
                f32 n[3] = {0.f, 0.f, 0.f};
                for (u32 c = 0; c < components && c < 3; ++c) n[c] = readComponent(in, from->ValueType, c, true);
                core::vector3df q(n[0], n[1], n[2]);
                // Directions use rotateVect where positions use transformVect, and the result is
                // stored without being normalized again.
                if (!identity) world.rotateVect(q);
                const f32 w[3] = {q.X, q.Y, q.Z};
                std::memcpy(out, w, sizeof(w));
            }
        }
    }
}

} // namespace zorvik::video
