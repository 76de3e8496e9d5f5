// The scene manager's store of loaded and built meshes under lower-case names, as far as the
// manager's mesh lookup uses it. The mesh cache class implements it with its further operations.
#pragma once

#include "IReferenceCounted.h"
#include "scene/IAnimatedMesh.h"

namespace zorvik::scene {

class IMeshCache : public virtual IReferenceCounted {
public:
    ~IMeshCache() override = default;
    // Stores the mesh (counted) under the lower-cased name.
    virtual void addMesh(const c8* fileName, IAnimatedMesh* mesh) = 0;
    // The mesh stored under the lower-cased name, or null; no reference is taken.
    virtual IAnimatedMesh* findMesh(const c8* fileName) = 0;
    // The name under which the mesh (or the animated mesh it was taken from) is stored; null when
    // the cache does not hold it.
    virtual const c8* getMeshName(const IMesh* /*mesh*/) const { return nullptr; }
};

} // namespace zorvik::scene
