// Counted source of triangles held by scene nodes for collision and picking. The selector
// operations arrive with the triangle selectors.
#pragma once

#include "IReferenceCounted.h"

namespace zorvik::scene {

class ITriangleSelector : public virtual IReferenceCounted {
public:
    ~ITriangleSelector() override = default;
};

} // namespace zorvik::scene
