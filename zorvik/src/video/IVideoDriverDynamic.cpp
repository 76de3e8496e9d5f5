// Dynamic geometry: streams whose vertices the caller rewrites every frame.
#include "video/IVideoDriver.h"

namespace zorvik::video {

// Decides whether a caller may rewrite this vertex range, and changes nothing either way. It
// refuses when the set lacks an attribute of the mask, or when a selected stream has no memory or
// cannot hold the range. With vertexCount 0 the streams are not examined.
u32 IVideoDriver::beginDynamicGeometry(u32 firstVertex, u32 vertexCount, u32 mask,
                                       const boost::intrusive_ptr<CVertexStreams>* streams) {
    if (!streams || !*streams) return DynamicGeometryRefused;
    const CVertexStreams& set = **streams;
    if ((set.getAttributeMask() & mask) != mask) return DynamicGeometryRefused;
    for (const SVertexStream* r = set.getStreams(); r != set.getStreamsEnd(); ++r) {
        if (!(mask & getVertexAttributeMask(r->Attribute))) continue;
        if (vertexCount == 0) continue;
        if (!r->Buffer || !r->Buffer->getData()) return DynamicGeometryRefused;
        const u32 element = r->getElementSize();
        if (element == 0 || (r->Stride != 0 && r->Stride < element)) return DynamicGeometryRefused;
        SVertexStream packed = *r;
        // A stride of 0 stands for tightly packed; the local copy takes the element size for the
        // range test.
        if (packed.Stride == 0) packed.Stride = static_cast<u16>(element);
        if (!packed.rangeFits(firstVertex, vertexCount, element)) return DynamicGeometryRefused;
    }
    return DynamicGeometryReady;
}

void IVideoDriver::endDynamicGeometry(u32, const boost::intrusive_ptr<CVertexStreams>*, u32) {}

} // namespace zorvik::video
