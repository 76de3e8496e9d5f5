// Material state hashes, sort keys, technique comparison and parameter copies.
#include "video/CMaterial.h"

#include "video/CLight.h"
#include "video/IShader.h"
#include "video/ITexture.h"
#include "video/MaterialParameterValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace zorvik::video {

namespace {

// The 68 bytes of a matrix chunk as stored: 16 floats, the identity byte, three zero bytes. A null
// element reads as the identity.
void chunkBytes(const core::matrix4* chunk, u8 out[MatrixChunkSize]) {
    const core::matrix4& m = readMatrixChunk(chunk);
    std::memcpy(out, m.pointer(), 16 * sizeof(f32));
    // All 68 bytes are written, because callers pass an uninitialised array and then hash or
    // compare the whole of it.
    out[64] = m.getDefinitelyIdentityMatrix() ? 1 : 0;
    out[65] = out[66] = out[67] = 0;
}

// Rolling hash in base 13 that wraps at 32 bits. Passing the previous result back in as h chains
// several blocks into one hash, and order matters: from 0, bytes 1, 2 give 1 * 13 + 2 = 15, while
// 2, 1 give 27.
u32 fold(u32 h, const u8* bytes, u32 count) {
    for (u32 i = 0; i < count; ++i) h = h * 13 + bytes[i];
    return h;
}

// True when a parameter map word indexes the renderer's own parameters. Callers index
// getParameters() with the word straight after this test, so global words and words past the count
// must be rejected here.
bool isMaterialWord(u16 word, u16 parameterCount) {
    return !(word & SRenderPass::GlobalBit) && word < parameterCount;
}

// Gives null both for a technique the renderer does not return and for one with no passes, so
// callers need a single test.
const SRenderPass* firstPass(const CMaterialRenderer* renderer, u8 technique) {
    const SMaterialTechnique* t = renderer->getTechnique(technique);
    return t && t->PassCount ? t->FirstPass : nullptr;
}

u32 passCountOf(const CMaterialRenderer* renderer, u8 technique) {
    const SMaterialTechnique* t = renderer->getTechnique(technique);
    return t ? t->PassCount : 0;
}

// Element-wise matrix equality: equal when both carry the identity byte, else 16 equal floats.
bool matricesEqual(const core::matrix4* a, const core::matrix4* b) {
    const core::matrix4& x = readMatrixChunk(a);
    const core::matrix4& y = readMatrixChunk(b);
    // The flag settles the matter only when both sides carry it. With one flagged side the floats
    // decide, so an unflagged matrix that holds identity values can still match.
    if (x.getDefinitelyIdentityMatrix() && y.getDefinitelyIdentityMatrix()) return true;
    for (u32 i = 0; i < 16; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// Byte comparison of two parameters' values over this one's element size x array size; a
// different array size counts as a difference (no byte beyond either block is read).
bool valuesEqual(const SMaterialParameterDesc& d, const u8* a, const SMaterialParameterDesc& od, const u8* b) {
    // Only d's value type is used to size and read both blocks, so the caller must have checked
    // that the types match.
    const u32 count = d.getElementCount();
    if (count != od.getElementCount()) return false;
    // Matrix elements are stored as chunk pointers. Two materials with equal matrices hold
    // different pointers, so the chunks have to be compared and not the elements.
    if (d.ValueType == ESPVT_FLOAT4X4) {
        for (u32 e = 0; e < count; ++e)
            if (!matricesEqual(loadMatrixChunk(a + e * sizeof(void*)), loadMatrixChunk(b + e * sizeof(void*))))
                return false;
        return true;
    }
    // A byte comparison is stricter than a float one: 0 and -0 differ here but are equal in
    // isParameterEqual.
    return std::memcmp(a, b, getParameterValueElementSize(d.ValueType) * count) == 0;
}

int sign(int v) { return (v > 0) - (v < 0); }

} // namespace

// Builds the key from the first pass: shader ID in the high 16 bits, render state hash in the low
// 16. With shader ID 5 and state hash 0x0123 the key is 0x00050123. The key is cached in the
// renderer, so materials that share the renderer share it, and a const call may rewrite it. A
// single-pass technique is recomputed only while HashStale is set; one with more passes is
// recomputed on each call.
u32 CMaterial::getTechniqueKey(u8 technique) const {
    CMaterialRenderer* r = m_renderer.get();
    const SMaterialTechnique* t = r->getTechnique(technique);
    if (!t) return 0;
    SRenderPass* pass = t->PassCount ? t->FirstPass : nullptr;
    u32& key = r->getTechniqueKeys()[technique];
    if (pass && (t->PassCount > 1 || pass->HashStale)) {
        const u32 shaderId = pass->Shader ? pass->Shader->getID() : IShader::InvalidId;
        // This clears the low half, which updateRenderStateHash then fills in. That call keeps the
        // high half and resets HashStale, so the shader ID has to be stored before it. key refers
        // to the table entry and so returns both halves.
        key = shaderId << 16;
        r->updateRenderStateHash(technique);
    }
    return key;
}

// Hashes the values that the first pass binds into two running hashes, one for textures and one
// for the rest, and packs the low 16 bits of each. A texture hash of 0x12345 and a value hash of
// 0x6789A give 0x2345789A. The result is stored for the technique and returned; a technique with
// no pass or no parameter map hashes to 0.
u32 CMaterial::updateHashCode(u8 technique) {
    if (technique >= m_renderer->getTechniqueCount()) return 0;
    u32 textureHash = 0;
    u32 valueHash = 0;
    if (const SRenderPass* pass = firstPass(m_renderer.get(), technique); pass && pass->ParameterMap) {
        const u16 parameterCount = m_renderer->getParameterCount();
        const u32 words = pass->getBindableParameterCount();
        for (u32 w = 0; w < words; ++w) {
            const u16 word = pass->ParameterMap[w];
            if (!isMaterialWord(word, parameterCount)) continue;
            const SMaterialParameterDesc& d = m_renderer->getParameters()[word];
            // Bone matrices and weight masks stay out of the hash, so materials that differ only
            // in these get the same hash. isTechniqueStateEqual still compares them.
            if (d.Semantic == ESPT_BONE_MATRICES || d.Semantic == ESPT_WEIGHT_MASK) continue;
            const u8* values = m_valueBlock + d.Offset;
            const u32 count = d.getElementCount();
            // For textures the stored pointers are hashed, so the result reflects texture
            // identity, not content, and can change from run to run.
            if (d.Semantic == ESPT_TEXTURE) {
                textureHash = fold(textureHash, values, getParameterValueElementSize(d.ValueType) * count);
            } else if (d.ValueType == ESPVT_FLOAT4X4) {
                // Hashing the chunk's content instead of its pointer lets equal matrices in
                // different materials produce equal hashes.
                u8 chunk[MatrixChunkSize];
                for (u32 e = 0; e < count; ++e) {
                    chunkBytes(loadMatrixChunk(values + e * sizeof(void*)), chunk);
                    valueHash = fold(valueHash, chunk, MatrixChunkSize);
                }
            } else {
                valueHash = fold(valueHash, values, getParameterValueElementSize(d.ValueType) * count);
            }
        }
    }
    const u32 hash = ((textureHash & 0xFFFF) << 16) | (valueHash & 0xFFFF);
    m_hashTable[technique] = hash;
    return hash;
}

// Brings the stored hash up to date and clears the technique's pending bit. Techniques with two or
// more passes get a fixed all-ones hash, so their values do not influence the sort key. For the
// others the values are hashed again only if the changed bit is set.
void CMaterial::refreshHashCode(u8 technique) {
    if (technique >= m_renderer->getTechniqueCount()) return;
    const u16 bit = static_cast<u16>(1u << (technique & 15));
    if (passCountOf(m_renderer.get(), technique) >= 2)
        m_hashTable[technique] = 0xFFFFFFFF;
    else if (m_changedMask & bit)
        updateHashCode(technique);
    m_pendingMask = static_cast<u16>(m_pendingMask & ~bit);
}

// Interleaves the technique key and the value hash so that an ascending sort groups by shader ID,
// then textures, then render state, then other values. Key 0x00050123 and hash 0x2345789A give
// 0x000523450123789A. A technique index out of range gives 0.
u64 CMaterial::getSortKey() {
    const u8 t = getTechnique();
    if (t >= m_renderer->getTechniqueCount()) return 0;
    // Has to run before the table is read, or the key would be built from a hash that predates the
    // latest changes.
    if (m_pendingMask & (1u << (t & 15))) refreshHashCode(t);
    // Both parts are widened to 64 bits first, since the shift by 48 below would not fit in 32
    // bits.
    const u64 h = m_hashTable[t];
    const u64 k = getTechniqueKey(t);
    return ((k >> 16) << 48) | ((h >> 16) << 32) | ((k & 0xFFFF) << 16) | (h & 0xFFFF);
}

// Tests run from cheap to costly: technique keys, value hashes, pass counts, shaders and render
// states, and last the values themselves. Equal hashes prove nothing, because they are only 16
// bits per half and all multi-pass techniques share one hash, so the full walk is still needed.
// Both materials may have their pending hashes refreshed, which is why neither is const.
bool CMaterial::isTechniqueStateEqual(u8 technique, CMaterial& other, u8 otherTechnique) {
    const CMaterialRenderer* r = m_renderer.get();
    const CMaterialRenderer* or_ = other.m_renderer.get();
    const SMaterialTechnique* t = r->getTechnique(technique);
    const SMaterialTechnique* ot = or_->getTechnique(otherTechnique);
    if (!t || !ot) return false;

    if (getTechniqueKey(technique) != other.getTechniqueKey(otherTechnique)) return false;
    if (m_pendingMask & (1u << (technique & 15))) refreshHashCode(technique);
    if (other.m_pendingMask & (1u << (otherTechnique & 15))) other.refreshHashCode(otherTechnique);
    if (m_hashTable[technique] != other.m_hashTable[otherTechnique]) return false;
    if (t->PassCount != ot->PassCount) return false;

    for (u32 p = 0; p < t->PassCount; ++p) {
        const SRenderPass& a = t->FirstPass[p];
        const SRenderPass& b = ot->FirstPass[p];
        if (a.Shader != b.Shader || a.RenderState != b.RenderState) return false;
    }
    // A separate loop, so that shaders and states of all passes are checked before any value block
    // is read.
    for (u32 p = 0; p < t->PassCount; ++p) {
        const SRenderPass& a = t->FirstPass[p];
        const SRenderPass& b = ot->FirstPass[p];
        if (!a.ParameterMap || !b.ParameterMap) continue;
        const u32 words = std::min(a.getBindableParameterCount(), b.getBindableParameterCount());
        for (u32 w = 0; w < words; ++w) {
            const u16 wa = a.ParameterMap[w];
            const u16 wb = b.ParameterMap[w];
            // A word that is global or unbound on either side has no value in that material's
            // block, so the pair is passed over.
            if (!isMaterialWord(wa, r->getParameterCount()) || !isMaterialWord(wb, or_->getParameterCount())) continue;
            const SMaterialParameterDesc& da = r->getParameters()[wa];
            const SMaterialParameterDesc& db = or_->getParameters()[wb];
            // This must come before valuesEqual, which applies the first type's element size to
            // both blocks.
            if (da.ValueType != db.ValueType) return false;
            if (!valuesEqual(da, m_valueBlock + da.Offset, db, other.m_valueBlock + db.Offset)) return false;
        }
    }
    return true;
}

// Orders two techniques pass by pass. Within a pass the shader ID decides first, then textures,
// then render state, then the remaining values; a later pass counts only if all earlier ones tie.
// A full tie gives false in both directions, as a sort predicate requires. Unlike the equality
// test it refreshes no hashes.
bool CMaterial::isTechniqueStateLess(u8 technique, u8 passCount, const CMaterial& other, u8 otherTechnique) const {
    const CMaterialRenderer* r = m_renderer.get();
    const CMaterialRenderer* or_ = other.m_renderer.get();
    const SMaterialTechnique* t = r->getTechnique(technique);
    const SMaterialTechnique* ot = or_->getTechnique(otherTechnique);
    if (!t || !ot) return false;
    // Only passes both techniques have are compared.
    const u32 passes = std::min<u32>(passCount, std::min(t->PassCount, ot->PassCount));

    for (u32 p = 0; p < passes; ++p) {
        const SRenderPass& a = t->FirstPass[p];
        const SRenderPass& b = ot->FirstPass[p];
        const u16 ida = a.Shader ? a.Shader->getID() : IShader::InvalidId;
        const u16 idb = b.Shader ? b.Shader->getID() : IShader::InvalidId;
        if (ida != idb) return ida < idb;

        int difference = 0;
        if (a.ParameterMap && b.ParameterMap) {
            const u32 words = std::min(a.getBindableParameterCount(), b.getBindableParameterCount());
            for (u32 w = 0; w < words; ++w) {
                const u16 wa = a.ParameterMap[w];
                const u16 wb = b.ParameterMap[w];
                if (!isMaterialWord(wa, r->getParameterCount()) || !isMaterialWord(wb, or_->getParameterCount()))
                    continue;
                const SMaterialParameterDesc& da = r->getParameters()[wa];
                const SMaterialParameterDesc& db = or_->getParameters()[wb];
                const u8* va = m_valueBlock + da.Offset;
                const u8* vb = other.m_valueBlock + db.Offset;
                const u32 count = std::min(da.getElementCount(), db.getElementCount());
                if (da.Semantic == ESPT_TEXTURE) {
                    for (u32 e = 0; e < count; ++e) {
                        const ITexture* ta = loadTexture(va + e * sizeof(void*));
                        const ITexture* tb = loadTexture(vb + e * sizeof(void*));
                        // A texture difference returns at once, even if an earlier word already
                        // set difference. std::less gives unrelated pointers a consistent order,
                        // which the plain < operator does not guarantee.
                        if (ta != tb) return std::less<const ITexture*>()(ta, tb);
                    }
                    continue;
                }
                // Only the first value difference is kept. The loop carries on merely to find a
                // texture difference, which outranks it.
                if (difference != 0) continue;
                if (da.ValueType == ESPVT_FLOAT4X4 && db.ValueType == ESPVT_FLOAT4X4) {
                    u8 ca[MatrixChunkSize];
                    u8 cb[MatrixChunkSize];
                    for (u32 e = 0; e < count && difference == 0; ++e) {
                        chunkBytes(loadMatrixChunk(va + e * sizeof(void*)), ca);
                        chunkBytes(loadMatrixChunk(vb + e * sizeof(void*)), cb);
                        // The order follows the raw bytes, not the numeric values. That is enough
                        // for sorting, which needs a consistent order and not a meaningful one.
                        difference = sign(std::memcmp(ca, cb, MatrixChunkSize));
                    }
                } else {
                    // The smaller of the two block sizes is used, so neither block is read past
                    // its end when types or array sizes differ.
                    const u32 bytes = std::min(getParameterValueElementSize(da.ValueType) * da.getElementCount(),
                                               getParameterValueElementSize(db.ValueType) * db.getElementCount());
                    difference = sign(std::memcmp(va, vb, bytes));
                }
                // When the shared part ties, the shorter array sorts first: 2 elements against 3
                // gives -1.
                if (difference == 0 && da.getElementCount() != db.getElementCount())
                    difference = da.getElementCount() < db.getElementCount() ? -1 : 1;
            }
        }

        u8 sa;
        u8 sb;
        std::memcpy(&sa, &a.RenderState, 1);
        std::memcpy(&sb, &b.RenderState, 1);
        if (sa != sb) return sa < sb;
        // The value difference saved above is used only now, after shader, textures and render
        // state have tied.
        if (difference != 0) return difference < 0;
    }
    return false;
}

// Compares one parameter of each material by value type, with looser rules than the byte
// comparison used for whole techniques. An unknown parameter on either side, a different type or a
// different array size gives false.
bool CMaterial::isParameterEqual(u16 parameter, const CMaterial& other, u16 otherParameter) const {
    const SMaterialParameterDesc* d = m_renderer->getParameterDesc(parameter);
    const SMaterialParameterDesc* od = other.m_renderer->getParameterDesc(otherParameter);
    if (!d || !od) return false;
    if (d->getElementCount() != od->getElementCount() || d->ValueType != od->ValueType) return false;
    const u8* a = m_valueBlock + d->Offset;
    const u8* b = other.m_valueBlock + od->Offset;
    const u32 count = d->getElementCount();
    switch (d->ValueType) {
    case ESPVT_FLOAT4X4:
        for (u32 e = 0; e < count; ++e)
            if (!matricesEqual(loadMatrixChunk(a + e * sizeof(void*)), loadMatrixChunk(b + e * sizeof(void*))))
                return false;
        return true;
    case ESPVT_COLORF:
        for (u32 e = 0; e < count; ++e) {
            const SColorf x = loadValue<SColorf>(a + e * sizeof(SColorf));
            const SColorf y = loadValue<SColorf>(b + e * sizeof(SColorf));
            // Each channel may differ by up to 1e-6, so 0.5 and 0.5000005 count as equal.
            if (std::fabs(x.r - y.r) > 1e-6f || std::fabs(x.g - y.g) > 1e-6f || std::fabs(x.b - y.b) > 1e-6f ||
                std::fabs(x.a - y.a) > 1e-6f)
                return false;
        }
        return true;
    case ESPVT_FLOAT:
    case ESPVT_FLOAT2:
    case ESPVT_FLOAT3:
    case ESPVT_FLOAT4:
    case ESPVT_FLOAT2X2:
    case ESPVT_FLOAT3X3: {
        // Exact float comparison (0 equals -0), component by component.
        const u32 floats = getParameterValueElementSize(d->ValueType) / sizeof(f32) * count;
        // For a FLOAT3 array of 4 elements the count is 12 / 4 * 4 = 12 floats.
        for (u32 i = 0; i < floats; ++i)
            if (loadValue<f32>(a + i * sizeof(f32)) != loadValue<f32>(b + i * sizeof(f32))) return false;
        return true;
    }
    default:
        // Integers, colours, and textures and lights by identity.
        return std::memcmp(a, b, getParameterValueElementSize(d->ValueType) * count) == 0;
    }
}

// Copies element by element, choosing the accessor by the source's type. Only the elements both
// arrays have are copied, so a target of 4 fed from a source of 2 keeps its last two. The result
// is true once both parameters exist; it does not tell whether each element was accepted.
bool CMaterial::copyParameter(u16 parameter, const CMaterial& source, u16 sourceParameter) {
    const SMaterialParameterDesc* d = m_renderer->getParameterDesc(parameter);
    const SMaterialParameterDesc* sd = source.m_renderer->getParameterDesc(sourceParameter);
    if (!d || !sd) return false;
    const u32 count = std::min(d->getElementCount(), sd->getElementCount());
    for (u32 e = 0; e < count; ++e) {
        switch (sd->ValueType) {
// Each expansion has its own braces so that v can have a different type in every case. An element
// the getter refuses leaves the target unchanged.
#define QX_COPY(Code, Type)                                                                                           \
    case Code: {                                                                                                      \
        Type v{};                                                                                                     \
        if (source.getParameter(sourceParameter, e, v)) setParameter(parameter, e, v);                               \
        break;                                                                                                        \
    }
            QX_COPY(ESPVT_INT, s32)
            QX_COPY(ESPVT_INT2, core::vector2di)
            QX_COPY(ESPVT_INT3, core::vector3di)
            QX_COPY(ESPVT_INT4, core::vector4di)
            QX_COPY(ESPVT_FLOAT, f32)
            QX_COPY(ESPVT_FLOAT2, core::vector2df)
            QX_COPY(ESPVT_FLOAT3, core::vector3df)
            QX_COPY(ESPVT_FLOAT4, core::vector4df)
            QX_COPY(ESPVT_FLOAT4X4, core::matrix4)
            QX_COPY(ESPVT_SAMPLER2D, boost::intrusive_ptr<ITexture>)
            QX_COPY(ESPVT_SAMPLER3D, boost::intrusive_ptr<ITexture>)
            QX_COPY(ESPVT_SAMPLERCUBE, boost::intrusive_ptr<ITexture>)
            QX_COPY(ESPVT_SAMPLERRECT, boost::intrusive_ptr<ITexture>)
            QX_COPY(ESPVT_COLOR, SColor)
            QX_COPY(ESPVT_COLORF, SColorf)
            QX_COPY(ESPVT_LIGHT, boost::intrusive_ptr<CLight>)
#undef QX_COPY
        default:
            // Types without a typed accessor (ubyte, float2x2, float3x3) copy as bytes between
            // parameters of the same type.
            if (d->ValueType == sd->ValueType) {
                // Plain bytes are enough because these types hold no pointers, so there is no
                // reference to count and no chunk to duplicate.
                const u32 size = getParameterValueElementSize(d->ValueType);
                u8* to = m_valueBlock + d->Offset + e * size;
                const u8* from = source.m_valueBlock + sd->Offset + e * size;
                // This path bypasses setParameter and so has to call markChanged itself. Comparing
                // first keeps an identical copy from marking the material as changed.
                if (std::memcmp(to, from, size) != 0) {
                    std::memcpy(to, from, size);
                    markChanged();
                }
            }
            break;
        }
    }
    return true;
}

// Pairs parameters by their position in the two first-pass maps, not by name. Maps {2, 5} here and
// {0, 7} in the source copy parameter 0 to 2 and 7 to 5. Positions beyond the shorter map are left
// alone.
void CMaterial::copyPassParameters(const CMaterial& source) {
    const SRenderPass* pass = firstPass(m_renderer.get(), getTechnique());
    const SRenderPass* sourcePass = firstPass(source.m_renderer.get(), source.getTechnique());
    if (!pass || !sourcePass || !pass->ParameterMap || !sourcePass->ParameterMap) return;
    const u32 words = std::min(pass->getBindableParameterCount(), sourcePass->getBindableParameterCount());
    for (u32 w = 0; w < words; ++w) {
        const u16 to = pass->ParameterMap[w];
        const u16 from = sourcePass->ParameterMap[w];
        if (to < m_renderer->getParameterCount() && from < source.m_renderer->getParameterCount())
            copyParameter(to, source, from);
    }
}

} // namespace zorvik::video
