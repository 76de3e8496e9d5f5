// Counted source of triangles held by scene nodes for collision and picking: all of them, or
// those near a box, written through an optional transform.
#pragma once

#include "CMatrix4.h"
#include "IReferenceCounted.h"
#include "aabbox3d.h"
#include "triangle3d.h"

namespace zorvik::scene {

class ITriangleSelector : public virtual IReferenceCounted {
public:
    ~ITriangleSelector() override = default;

    // The base holds no triangles: every query answers zero.
    virtual s32 getTriangleCount() const { return 0; }
    // Writes at most capacity triangles; outCount receives the number written.
    virtual void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                              const core::matrix4* transform = nullptr) {
        outTriangleCount = 0;
    }
    // The triangles whose own bounding box overlaps the box (a conservative test).
    virtual void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                              const core::aabbox3df& box, const core::matrix4* transform = nullptr) {
        outTriangleCount = 0;
    }
};

} // namespace zorvik::scene
