// The mesh of a scene-file mesh record: the plain mesh (one engine mesh buffer per primitive of
// its geometry, each with its material and vertex attribute map) with the draw-state queries of
// the scene files' mesh nodes.
#pragma once

#include "scene/CMesh.h"

namespace zorvik::video {
class IVideoDriver;
}

namespace zorvik::collada {

class CColladaMesh : public scene::CMesh {
public:
    // getBufferDrawState answers.
    static constexpr u32 DrawReady = 4;
    static constexpr u32 DrawNeedsPreparation = 5;

    // A new mesh of this class with the same entries and box.
    boost::intrusive_ptr<scene::IMesh> clone() override;

    // Buffers over client data need no preparation: both answer at once (false / 0 for an
    // index past the list).
    bool prepareBuffer(u32 index, video::IVideoDriver* driver);
    u32 getBufferDrawState(u32 mode, video::IVideoDriver* driver, u32 index) const;
};

} // namespace zorvik::collada
