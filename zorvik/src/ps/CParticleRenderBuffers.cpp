/*
 * Repeats a template mesh once per particle in a single interleaved vertex buffer and describes
 * the result as one draw call. The set-up converts the template vertices to the output layout and
 * keeps them as a block of bytes. A fill then maps the buffer, stamps that block once per copy and
 * hands the memory to a generator, and the end of the fill unmaps it and sets the draw counts.
 * Vertex memory is either owned and grown on demand or supplied by the caller at a fixed size.
 * Index copies are written separately and limit how many particles can be drawn.
 */
#include "ps/CParticleRenderBuffers.h"

#include "scene/IMeshBuffer.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/EShaderParameterTypes.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zorvik::ps {

namespace {

// A 16-bit index reaches vertices 0 to 65535, so all copies together may use at most 65536
// vertices.
constexpr u32 kIndexLimit = 65536;
// Owned vertex memory grows in steps of this many copies.
constexpr u32 kGrowthStep = 64;

// Returns the raw stored number, with no normalisation to 0..1. The wider types go through memcpy
// because an element may sit at any byte offset. An unknown type reads as zero.
f64 readComponent(const u8* element, u32 type, u32 c) {
    switch (type) {
    case video::EVAVT_BYTE: return static_cast<s8>(element[c]);
    case video::EVAVT_UBYTE: return element[c];
    case video::EVAVT_SHORT: {
        s16 v;
        std::memcpy(&v, element + c * 2, 2);
        return v;
    }
    case video::EVAVT_USHORT: {
        u16 v;
        std::memcpy(&v, element + c * 2, 2);
        return v;
    }
    case video::EVAVT_INT: {
        s32 v;
        std::memcpy(&v, element + c * 4, 4);
        return v;
    }
    case video::EVAVT_UINT: {
        u32 v;
        std::memcpy(&v, element + c * 4, 4);
        return v;
    }
    case video::EVAVT_FLOAT: {
        f32 v;
        std::memcpy(&v, element + c * 4, 4);
        // Infinities and NaN become zero here because std::clamp lets NaN through, and casting NaN
        // to an integer in writeComponent would be undefined.
        return std::isfinite(v) ? v : 0.0;
    }
    default: return 0.0;
    }
}

// Rounds and clamps to the range of the integer type before the cast, so a value out of range
// saturates and does not wrap: 300.4 written as an unsigned byte becomes 255. Floats are stored
// without a clamp, and an unknown type writes nothing.
void writeComponent(u8* element, u32 type, u32 c, f64 v) {
    auto clamped = [v](f64 lo, f64 hi) { return std::clamp(std::round(v), lo, hi); };
    switch (type) {
    case video::EVAVT_BYTE: element[c] = static_cast<u8>(static_cast<s8>(clamped(-128, 127))); break;
    case video::EVAVT_UBYTE: element[c] = static_cast<u8>(clamped(0, 255)); break;
    case video::EVAVT_SHORT: {
        const s16 s = static_cast<s16>(clamped(-32768, 32767));
        std::memcpy(element + c * 2, &s, 2);
        break;
    }
    case video::EVAVT_USHORT: {
        const u16 s = static_cast<u16>(clamped(0, 65535));
        std::memcpy(element + c * 2, &s, 2);
        break;
    }
    case video::EVAVT_INT: {
        const s32 s = static_cast<s32>(clamped(-2147483648.0, 2147483647.0));
        std::memcpy(element + c * 4, &s, 4);
        break;
    }
    case video::EVAVT_UINT: {
        const u32 s = static_cast<u32>(clamped(0, 4294967295.0));
        std::memcpy(element + c * 4, &s, 4);
        break;
    }
    case video::EVAVT_FLOAT: {
        const f32 f = static_cast<f32>(v);
        std::memcpy(element + c * 4, &f, 4);
        break;
    }
    default: break;
    }
}

// The de-quantisation block of the attribute, or null.
const video::SVertexDequantization* dequantizationOf(const video::CVertexStreams& streams, u32 attribute) {
    const u16 flags = streams.getFlags();
    if (attribute == video::EVA_POSITION && (flags & video::EVSF_QUANTIZED_POSITION))
        return &streams.getDequantizationBlocks()[0];
    // Block 0 belongs to the position, so texture coordinate set k uses block k + 1; set 2 reads
    // block 3. The count test comes first, so a set without a block is treated as plain data.
    if (attribute >= video::EVA_TEXCOORD0 && attribute <= video::EVA_TEXCOORD15) {
        const u32 k = attribute - video::EVA_TEXCOORD0;
        if (k < streams.getTexCoordBlockCount() && (flags & video::getQuantizedTexCoordFlag(k)))
            return &streams.getDequantizationBlocks()[k + 1];
    }
    return nullptr;
}

bool isListPrimitive(u16 type) {
    return type == video::EPT_TRIANGLES || type == video::EPT_LINES || type == video::EPT_POINTS;
}

} // namespace

// A template of 4 vertices allows 65536 / 4 = 16384 copies before 16-bit indices run out, and
// kMaxParticleQuads may lower that further. An empty template gives zero and avoids the division.
u32 getMaxParticleCopies(u32 vertexCount) {
    if (vertexCount == 0) return 0;
    return std::min(kMaxParticleQuads, kIndexLimit / vertexCount);
}

// Collects the template's indices as 16-bit values, whatever their stored width. A mesh without an
// index buffer gets consecutive indices from its first vertex. On failure the result is false and
// the list is left empty.
bool readTemplateIndices(const scene::IMeshBuffer& mesh, std::vector<u16>& out) {
    out.clear();
    const video::SPrimitiveStream& p = mesh.getPrimitiveStream();
    const boost::intrusive_ptr<video::CVertexStreams>& streams = mesh.getVertexStreams();
    // Copies of a strip, fan or loop would join one another.
    if (!streams || !isListPrimitive(p.PrimitiveType)) return false;
    const u32 vertices = streams->getVertexCount();
    if (!p.IndexBuffer) {
        // The sum is taken in 64 bits, since two large 32-bit values could wrap and pass the test.
        if (static_cast<u64>(p.FirstVertex) + p.ElementCount > vertices) return false;
        for (u32 i = 0; i < p.ElementCount; ++i) out.push_back(static_cast<u16>(p.FirstVertex + i));
        return !out.empty() || p.ElementCount == 0;
    }
    const u32 size = p.IndexType == video::EIT_32BIT ? 4 : p.IndexType == video::EIT_16BIT ? 2 : 0;
    if (size == 0) return false;
    video::IBuffer& buffer = *p.IndexBuffer;
    if (static_cast<u64>(p.IndexOffset) + static_cast<u64>(p.ElementCount) * size > buffer.getSize()) return false;
    const u8* data = static_cast<const u8*>(buffer.mapConst(video::EBMA_READ_CLIENT));
    if (!data && p.ElementCount != 0) return false;
    bool ok = true;
    out.reserve(p.ElementCount);
    for (u32 i = 0; i < p.ElementCount && ok; ++i) {
        u32 index;
        if (size == 2) {
            u16 v;
            std::memcpy(&v, data + p.IndexOffset + i * 2, 2);
            index = v;
        } else {
            std::memcpy(&index, data + p.IndexOffset + i * 4, 4);
        }
        // An index outside the template would reach into the next particle's vertices once copied.
        // The bad value is still pushed, but it ends the loop and the list is cleared below.
        ok = index < vertices && index < kIndexLimit;
        out.push_back(static_cast<u16>(index));
    }
    // Runs on the failure path too, so the map above is matched by an unmap before the result is
    // returned.
    if (data) buffer.unmap();
    if (!ok) out.clear();
    return ok;
}

// Writes copies first to end - 1 and returns how many copies the buffer holds, which can exceed
// end. Copies below first are taken as already written. Zero means that nothing could be written.
u32 writeIndexCopies(video::IBuffer& buffer, const u16* indices, u32 indexCount, u32 vertexCount, u32 first, u32 end) {
    if (!indices || indexCount == 0 || vertexCount == 0) return 0;
    end = std::min(end, getMaxParticleCopies(vertexCount));
    const u32 copyBytes = indexCount * 2;
    u32 held = buffer.getData() ? buffer.getSize() / copyBytes : 0;
    // The reset replaces the old memory along with the copies in it, so writing has to start again
    // from copy 0.
    if (held < end) {
        buffer.reset(end * copyBytes, video::IBuffer::allocateClientData(end * copyBytes), true);
        first = 0;
        held = end;
    }
    if (first >= end) return held;
    u16* out = static_cast<u16*>(buffer.map(video::EBMA_WRITE_CLIENT));
    if (!out) return 0;
    for (u32 j = first; j < end; ++j) {
        u16* copy = out + static_cast<size_t>(j) * indexCount;
        // Each copy is shifted by the vertices before it: with 4 vertices per copy, copy 3 turns
        // indices 0, 1, 2 into 12, 13, 14. The cap on end keeps the sum within 16 bits.
        const u32 base = j * vertexCount;
        for (u32 i = 0; i < indexCount; ++i) copy[i] = static_cast<u16>(indices[i] + base);
    }
    buffer.unmap();
    return held;
}

CParticleRenderBuffers::~CParticleRenderBuffers() {
    // A fill that was begun but not ended still holds the map, which must be released before the
    // memory goes.
    if (m_mapped) outputBuffer()->unmap();
    // reset frees owned memory only; caller memory is not the buffer's.
    if (video::IBuffer* buffer = outputBuffer()) buffer->reset(0, nullptr, false);
    RenderBuffer = nullptr;
}

// The output attributes are interleaved in one buffer, so the position stream's buffer stands for
// all of them. The result is null before the set-up has run.
video::IBuffer* CParticleRenderBuffers::outputBuffer() const {
    if (!OutputStreams) return nullptr;
    const video::SVertexStream* position = OutputStreams->getStream(video::EVA_POSITION);
    return position != OutputStreams->getStreamsEnd() ? position->Buffer.get() : nullptr;
}

const video::SVertexStream* CParticleRenderBuffers::getOutputStream(u32 attribute) const {
    if (!OutputStreams) return nullptr;
    const video::SVertexStream* r = OutputStreams->getStream(attribute);
    return r != OutputStreams->getStreamsEnd() && r->Buffer ? r : nullptr;
}

// Converts the template's vertices once into the output layout, so that a fill only has to copy
// bytes. An attribute whose source is missing, out of range or unreadable keeps the zeros set
// here.
bool CParticleRenderBuffers::buildTemplateBlock() {
    const video::CVertexStreams& source = *RenderMesh->getVertexStreams();
    m_templateBlock.assign(BytesPerCopy, 0);
    for (const video::SVertexStream* out = OutputStreams->getStreams(); out != OutputStreams->getStreamsEnd(); ++out) {
        if (!out->Buffer) continue;
        const video::SVertexStream* in = source.getStream(out->Attribute);
        if (in == source.getStreamsEnd() || !in->Buffer || in->ValueType >= video::EVAVT_COUNT) continue;
        const u32 element = in->getElementSize();
        const u32 stride = in->Stride ? in->Stride : element;
        if (element == 0) continue;
        // A stride of zero means tightly packed elements. The range test runs on a copy that
        // carries the real stride, which leaves the source mesh untouched.
        video::SVertexStream checked = *in;
        checked.Stride = static_cast<u16>(stride);
        if (!checked.rangeFits(0, m_templateVertexCount, element)) continue;
        const u8* data = static_cast<const u8*>(in->Buffer->mapConst(video::EBMA_READ_CLIENT));
        if (!data) continue;
        const video::SVertexDequantization* dq = dequantizationOf(source, in->Attribute);
        // Raw bytes can be copied only if type and component count agree and no scale or offset
        // has to be applied.
        const bool same = !dq && in->ValueType == out->ValueType && in->ComponentCount == out->ComponentCount;
        for (u32 v = 0; v < m_templateVertexCount; ++v) {
            const u8* from = data + in->Offset + static_cast<size_t>(v) * stride;
            u8* to = m_templateBlock.data() + static_cast<size_t>(v) * m_vertexStride + out->Offset;
            if (same) {
                std::memcpy(to, from, element);
                continue;
            }
            for (u32 c = 0; c < out->ComponentCount; ++c) {
                f64 value;
                if (c < in->ComponentCount) {
                    value = readComponent(from, in->ValueType, c);
                    // A stored 100 with scale 0.5 and offset 10 becomes 60. Only the first three
                    // components have a scale and an offset.
                    if (dq && c < 3) value = value * dq->Scale[c] + dq->Offset[c];
                } else {
                    // A missing alpha is opaque.
                    value = out->ValueType == video::EVAVT_UBYTE && c == 3 ? 255.0 : 0.0;
                }
                writeComponent(to, out->ValueType, c, value);
            }
        }
        in->Buffer->unmap();
    }
    return true;
}

// Prepares streams, memory, template block and draw record for the current mesh and material. It
// returns false if the mesh, the material or usable list indices are missing. It can be run again,
// and then keeps the existing vertex buffer.
bool CParticleRenderBuffers::setupOutput(s32 maxParticles) {
    if (!RenderMesh || !RenderMaterial) return false;
    const boost::intrusive_ptr<video::CVertexStreams>& templateStreams = RenderMesh->getVertexStreams();
    std::vector<u16> indices;
    if (!templateStreams || !readTemplateIndices(*RenderMesh, indices)) return false;

    // This reference keeps the vertex buffer and its memory alive when the streams that hold it
    // are replaced below.
    boost::intrusive_ptr<video::IBuffer> kept(outputBuffer());
    // The position is added even if the template lacks it, because outputBuffer finds the buffer
    // through that stream.
    const u32 mask = templateStreams->getAttributeMask() | video::getVertexAttributeMask(video::EVA_POSITION);
    if (!OutputStreams || (mask & ~OutputStreams->getAttributeMask()) != 0) {
        boost::intrusive_ptr<video::CVertexStreams> fresh = video::CVertexStreams::allocate(mask);
        if (!fresh) return false;
        OutputStreams = fresh;
    }
    if (!kept) {
        if (!Driver) return false;
        // Client memory, drawn through a streamed buffer object on the OpenGL drivers.
        Driver->createBuffer(kept, video::EBT_VERTEX, video::EBU_CLIENT_ONLY, 0, nullptr, true);
        if (!kept) return false;
        // Caller memory given before the set-up.
        if (AllocateBuffer == 0 && RenderBuffer) kept->reset(RenderBufferSize, RenderBuffer, false);
    }
    // The stride and the stream offsets set here are needed by the size calculations and by
    // buildTemplateBlock, so this must come before both.
    m_vertexStride = OutputStreams->setupInterleaved(kept.get(), mask);
    m_templateVertexCount = templateStreams->getVertexCount();
    m_templateIndexCount = static_cast<u32>(indices.size());
    m_copyLimit = getMaxParticleCopies(m_templateVertexCount);
    // With a stride of 24 bytes and 4 vertices a copy takes 96 bytes, so 100 particles need 9600.
    BytesPerCopy = m_vertexStride * m_templateVertexCount;
    const u32 wanted = std::min(static_cast<u32>(std::max(maxParticles, 0)), m_copyLimit);
    RBufferSizeNeeded = BytesPerCopy * wanted;
    if (AllocateBuffer != 0) growVertexMemory(wanted);
    RenderBuffer = kept->getData();
    RenderBufferSize = kept->getSize();
    buildTemplateBlock();

    DrawRecord.IndexBuffer = OutIndexBuffer;
    DrawRecord.IndexOffset = 0;
    DrawRecord.ElementCount = 0;
    DrawRecord.FirstVertex = 0;
    DrawRecord.EndVertex = 0;
    DrawRecord.IndexType = video::EIT_16BIT;
    DrawRecord.PrimitiveType = RenderMesh->getPrimitiveStream().PrimitiveType;

    const video::CMaterialRenderer* renderer = RenderMaterial->getRenderer();
    DiffuseColorParamId = renderer ? renderer->getParameterIDBySemantic(video::ESPT_DIFFUSE_COLOR) : 0xFFFF;
    return true;
}

// Grows owned memory in whole steps, so a slowly rising count does not reallocate on each call: 65
// copies become 128, unless the copy limit is lower. The old contents are lost, which is harmless
// because a fill rewrites each copy it uses.
void CParticleRenderBuffers::growVertexMemory(u32 copies) {
    video::IBuffer* buffer = outputBuffer();
    if (!buffer || BytesPerCopy == 0) return;
    copies = std::min(copies, m_copyLimit);
    if (getVertexCapacity() >= copies) return;
    const u32 rounded = std::min(m_copyLimit, (copies + kGrowthStep - 1) / kGrowthStep * kGrowthStep);
    const u32 bytes = rounded * BytesPerCopy;
    buffer->reset(bytes, video::IBuffer::allocateClientData(bytes), true);
    RenderBuffer = buffer->getData();
    RenderBufferSize = buffer->getSize();
}

// Counts whole copies only: 1000 bytes at 96 bytes per copy hold 10.
u32 CParticleRenderBuffers::getVertexCapacity() const {
    const video::IBuffer* buffer = outputBuffer();
    if (!buffer || !buffer->getData() || BytesPerCopy == 0) return 0;
    return std::min(buffer->getSize() / BytesPerCopy, m_copyLimit);
}

u32 CParticleRenderBuffers::getIndexCapacity() const {
    if (!DrawRecord.IndexBuffer || !DrawRecord.IndexBuffer->getData() || m_templateIndexCount == 0) return 0;
    return std::min(DrawRecord.IndexBuffer->getSize() / (m_templateIndexCount * 2), m_copyLimit);
}

// Settles how many particles can be drawn. Index memory is not grown here, so the caller must have
// written enough index copies beforehand. Caller-supplied vertex memory is not grown either, and
// surplus particles are left out.
u32 CParticleRenderBuffers::prepareCopies(u32 liveCount) {
    if (!OutputStreams) return 0;
    const u32 copies = std::min({liveCount, m_copyLimit, getIndexCapacity()});
    if (copies == 0) return 0;
    if (AllocateBuffer != 0) {
        growVertexMemory(copies);
        const u32 needed = copies * BytesPerCopy;
        if (needed > RBufferSizeNeeded) RBufferSizeNeeded = needed;
    }
    return std::min(copies, getVertexCapacity());
}

// Maps the buffer and leaves it mapped until endFill. A return of zero comes with a null pointer
// and means there is nothing to fill, including when a fill is already open.
u32 CParticleRenderBuffers::beginFill(u32 liveCount, u8*& vertices) {
    vertices = nullptr;
    if (m_mapped) return 0;
    const u32 copies = prepareCopies(liveCount);
    if (copies == 0) return 0;
    video::IBuffer* buffer = outputBuffer();
    u8* out = static_cast<u8*>(buffer->map(video::EBMA_WRITE_CLIENT));
    if (!out) return 0;
    m_mapped = true;
    // Each copy starts as the plain template, so a generator needs to write only the attributes
    // that differ per particle.
    for (u32 j = 0; j < copies; ++j) std::memcpy(out + static_cast<size_t>(j) * BytesPerCopy, m_templateBlock.data(), BytesPerCopy);
    vertices = out;
    return copies;
}

// Closes the fill and must be given the number of copies that beginFill returned. It also works
// with zero copies or no open map, and then yields a record that draws nothing.
const video::SPrimitiveStream& CParticleRenderBuffers::endFill(u32 copies) {
    if (m_mapped) {
        outputBuffer()->unmap();
        m_mapped = false;
    }
    const u32 vertices = copies * m_templateVertexCount;
    if (OutputStreams) OutputStreams->setVertexCount(vertices);
    DrawRecord.ElementCount = copies * m_templateIndexCount;
    DrawRecord.IndexOffset = 0;
    DrawRecord.FirstVertex = 0;
    DrawRecord.EndVertex = vertices;
    return DrawRecord;
}

// Switches to memory owned by the caller, which must stay valid while it is in use. Clearing
// AllocateBuffer stops any later growth. Before the set-up there is no buffer yet, so the pointer
// and size are only stored, and setupOutput passes them on.
void CParticleRenderBuffers::attachCallerMemory(void* data, u32 size) {
    if (!data) return;
    AllocateBuffer = 0;
    RenderBuffer = data;
    RenderBufferSize = size;
    // The old owned memory is freed by the reset; the caller's is never the buffer's.
    if (video::IBuffer* buffer = outputBuffer()) buffer->reset(size, data, false);
}

} // namespace zorvik::ps
