// A scene node that draws a mesh.
#pragma once

#include "scene/IMesh.h"
#include "scene/ISceneNode.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {

class IMeshSceneNode : public ISceneNode {
public:
    using ISceneNode::ISceneNode;

    // Takes a reference on the new mesh (null allowed) and releases the old one.
    virtual void setMesh(const boost::intrusive_ptr<IMesh>& mesh) = 0;
    virtual const boost::intrusive_ptr<IMesh>& getMesh() const = 0;
};

} // namespace zorvik::scene
