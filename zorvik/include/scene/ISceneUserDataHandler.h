// Application hooks of the XML scene files: the data an application stores with each node.
#pragma once

#include "IReferenceCounted.h"

namespace zorvik::io {
class IAttributes;
}

namespace zorvik::scene {

class ISceneNode;

class ISceneUserDataHandler : public virtual IReferenceCounted {
public:
    ~ISceneUserDataHandler() override = default;

    // After the node and its whole element (children included) have been read.
    virtual void onCreateNode(ISceneNode* node) = 0;
    // Once for each block inside the node's "userData" element.
    virtual void onReadUserData(ISceneNode* node, io::IAttributes* userData) = 0;
    // The node's block to write, or null for none; the writer drops the returned container.
    virtual io::IAttributes* createUserData(ISceneNode* node) = 0;
};

} // namespace zorvik::scene
