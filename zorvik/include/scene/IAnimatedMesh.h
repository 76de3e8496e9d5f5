// Counted geometry that hands out one mesh per frame. The mesh operations arrive with the mesh
// interfaces; the scene manager only loads, caches and hands these out.
#pragma once

#include "IReferenceCounted.h"

namespace zorvik::scene {

class IAnimatedMesh : public virtual IReferenceCounted {
public:
    ~IAnimatedMesh() override = default;
};

} // namespace zorvik::scene
