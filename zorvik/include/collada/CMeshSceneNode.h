// A mesh node of a scene file: type 'daem'.
#pragma once

#include "collada/CSceneNode.h"
#include "scene/CMeshSceneNode.h"

namespace zorvik::collada {

// Adds a scene-file identity to the engine's mesh node. The source getters read straight from
// Source, so user text stays null until a record that carries some is assigned after construction.
class CMeshSceneNode : public scene::CMeshSceneNode {
public:
    static constexpr u32 Type = scene::makeSceneNodeType('d', 'a', 'e', 'm');

    CMeshSceneNode(const boost::intrusive_ptr<scene::IMesh>& mesh, s32 id, const core::vector3df& position,
                   const core::quaternion& rotation, const core::vector3df& scale);

    u32 getType() const override { return Type; }
    const c8* getUID() const override { return Source.Uid.c_str(); }
    const c8* getSID() const override { return Source.Sid.c_str(); }
    const c8* getSourceText() const override { return Source.getUserText(); }
    // Points into this node, so the result dies with it; readers must cast back to const
    // SSceneNodeSource.
    void* getSourceData() const override { return const_cast<SSceneNodeSource*>(&Source); }
    ISceneNode* clone() override;

    SSceneNodeSource Source;
};

} // namespace zorvik::collada
