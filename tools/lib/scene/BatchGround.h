// A flat ground of square tiles as a batch mesh, for benchmarks, fuzz targets and seed tools:
// tiles x tiles quads on the XZ plane from the origin, one segment each, split into
// split x split batches of equal blocks (each batch's vertices must stay within 16-bit indices).
#pragma once

#include "scene/CBatchMesh.h"

namespace zorvik::video {
class IVideoDriver;
}

namespace qxtools {

// Positions only, 16-bit indices, client-memory buffers; the material may be null.
boost::intrusive_ptr<zorvik::scene::CBatchMesh> makeGroundBatchMesh(
    zorvik::video::IVideoDriver* driver, zorvik::u32 tiles, zorvik::f32 tileSize, zorvik::u32 split,
    const boost::intrusive_ptr<zorvik::video::CMaterial>& material);

} // namespace qxtools
