// Render buffers shared by every billboard node of one particle-system family: one quad and one
// index buffer holding the quad's six indices repeated for many quads. The family tag keeps the
// two families' buffers apart.
#pragma once

#include "scene/IMeshBuffer.h"
#include "video/IBuffer.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::ps {

template <class TQuad, class TFamily>
struct TSharedParticleBuffers {
    static inline boost::intrusive_ptr<TQuad> SharedQuad;
    static inline boost::intrusive_ptr<video::IBuffer> SharedIndexBuffer;
    // Quads the shared index buffer holds.
    static inline u32 SharedIndexCapacity = 0;

    // Drops both buffers and zeroes the capacity; the next billboard set-up builds them again.
    static void release() {
        SharedIndexBuffer = nullptr;
        SharedQuad = nullptr;
        SharedIndexCapacity = 0;
    }
};

struct SPsFamily;

// The buffers of the particle-system manager's systems.
using SSharedBuffers = TSharedParticleBuffers<scene::IMeshBuffer, SPsFamily>;

void releaseSharedBuffers();

} // namespace zorvik::ps
