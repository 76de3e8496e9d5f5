// A loader the scene manager asks for meshes by file name.
#pragma once

#include "IReferenceCounted.h"
#include "scene/IAnimatedMesh.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::io {
class IReadFile;
}

namespace zorvik::scene {

class IMeshLoader : public virtual IReferenceCounted {
public:
    ~IMeshLoader() override = default;
    // True when the loader takes files of this (lower-case) name.
    virtual bool isLoadableFileExtension(const c8* fileName) const = 0;
    // The mesh of the open file, or null.
    virtual boost::intrusive_ptr<IAnimatedMesh> createMesh(io::IReadFile* file) = 0;
    virtual s32 getReservedValue() const { return 0; }
};

} // namespace zorvik::scene
