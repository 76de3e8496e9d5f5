// A light of a scene file: type 'lght', the engine light node with the record's light values.
#pragma once

#include "collada/CSceneNode.h"
#include "scene/CLightSceneNode.h"

namespace zorvik::collada {

class CLightSceneNode : public scene::CLightSceneNode {
public:
    explicit CLightSceneNode(const SSceneLight& light);

    const c8* getUID() const override { return Source.Uid.c_str(); }
    const c8* getSID() const override { return Source.Sid.c_str(); }
    const c8* getSourceText() const override { return Source.getUserText(); }
    void* getSourceData() const override { return const_cast<SSceneNodeSource*>(&Source); }
    ISceneNode* clone() override { return nullptr; }

    SSceneNodeSource Source;
};

} // namespace zorvik::collada
