// A mesh that also hands out one mesh per frame.
#pragma once

#include "scene/IMesh.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {

class IAnimatedMesh : public IMesh {
public:
    ~IAnimatedMesh() override = default;

    virtual u32 getFrameCount() const = 0;
    // The mesh of a frame; callers pass detail level 255 and -1 for both loop bounds when no loop
    // is meant.
    virtual boost::intrusive_ptr<IMesh> getMesh(s32 frame, s32 detailLevel = 255, s32 loopStart = -1,
                                                s32 loopEnd = -1) = 0;
    // 0 for the meshes the mesh cache builds.
    virtual s32 getMeshType() const = 0;
};

} // namespace zorvik::scene
