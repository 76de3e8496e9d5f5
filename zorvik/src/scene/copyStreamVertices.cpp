/*
 * Copies one vertex attribute for a range of vertices from one stream to another, byte for byte
 * and without converting formats. Both ranges are checked before a buffer is mapped, so a bad
 * range changes nothing. The streams may differ in offset and stride and may share a buffer, which
 * then gets one write mapping instead of two.
 */
#include "scene/copyStreamVertices.h"

#include "os.h"

#include <cstring>

namespace zorvik::scene {

bool copyStreamVertices(const video::SVertexStream& destination, const video::SVertexStream& source, u32 sourceFirst,
                        u32 sourceEnd, u32 destinationFirst) {
    if (!source.Buffer || !destination.Buffer) return false;
    // An empty or reversed range counts as done, and the subtraction below cannot wrap.
    if (sourceEnd <= sourceFirst) return true;

    const u32 count = sourceEnd - sourceFirst;
    // The source's element size is used on both sides.
    const u32 bytes = source.getElementSize();
    if (!source.rangeFits(sourceFirst, count, bytes) || !destination.rangeFits(destinationFirst, count, bytes)) {
        os::Log::writef(3, "copying vertices: %u vertices from %u to %u lie outside their buffers", count, sourceFirst,
                        destinationFirst);
        return false;
    }

    const void* from = nullptr;
    void* to = nullptr;
    if (source.Buffer == destination.Buffer) {
        // One buffer: refresh a stale client copy, then hold a single write mapping so the
        // buffer is marked changed (a nested mapping would not be).
        if (source.Buffer->mapConst(video::EBMA_READ_CLIENT)) source.Buffer->unmap();
        to = destination.Buffer->map(video::EBMA_WRITE_CLIENT);
        if (!to) return false;
        from = to;
    } else {
        from = source.Buffer->mapConst(video::EBMA_READ_CLIENT);
        if (!from) return false;
        to = destination.Buffer->map(video::EBMA_WRITE_CLIENT);
        if (!to) {
            // The source mapping is already held at this point and has to be given back.
            source.Buffer->unmap();
            return false;
        }
    }

    const u8* src = static_cast<const u8*>(from) + source.Offset + static_cast<std::size_t>(sourceFirst) * source.Stride;
    u8* dst = static_cast<u8*>(to) + destination.Offset + static_cast<std::size_t>(destinationFirst) * destination.Stride;
    // memmove: both records may sit in the same buffer.
    for (u32 v = 0; v < count; ++v, src += source.Stride, dst += destination.Stride) std::memmove(dst, src, bytes);

    destination.Buffer->unmap();
    // A shared buffer had one mapping left, released just above.
    if (source.Buffer != destination.Buffer) source.Buffer->unmap();
    return true;
}

} // namespace zorvik::scene
