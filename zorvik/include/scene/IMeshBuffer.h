// A mesh buffer as the scene graph draws it: vertex streams and one primitive description. The
// engine's mesh buffer class implements it.
#pragma once

#include "IReferenceCounted.h"
#include "video/CVertexStreams.h"
#include "video/SPrimitiveStream.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {

class IMeshBuffer : public virtual IReferenceCounted {
public:
    ~IMeshBuffer() override = default;

    virtual const boost::intrusive_ptr<video::CVertexStreams>& getVertexStreams() const = 0;
    virtual const video::SPrimitiveStream& getPrimitiveStream() const = 0;
};

} // namespace zorvik::scene
