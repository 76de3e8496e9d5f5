// A camera of a scene file: type 'daec'. It looks down its node's -Z axis with its +Y axis up;
// target and up vector follow the absolute transformation each time the node registers.
#pragma once

#include "collada/CSceneNode.h"
#include "scene/CCameraSceneNode.h"

namespace zorvik::collada {

class CCameraSceneNode : public scene::CCameraSceneNode {
public:
    static constexpr u32 Type = scene::makeSceneNodeType('d', 'a', 'e', 'c');

    // The projection of the record (an aspect of 0 follows the render target).
    explicit CCameraSceneNode(const SSceneCamera& camera);

    u32 getType() const override { return Type; }
    bool onRegisterSceneNode() override;
    void onSceneManagerChanged() override;
    const c8* getUID() const override { return Source.Uid.c_str(); }
    const c8* getSID() const override { return Source.Sid.c_str(); }
    const c8* getSourceText() const override { return Source.getUserText(); }
    void* getSourceData() const override { return const_cast<SSceneNodeSource*>(&Source); }
    ISceneNode* clone() override { return nullptr; }

    // Target and up vector from the absolute transformation.
    void updateTargetFromTransformation();

    SSceneNodeSource Source;
    SSceneCamera Camera;
};

} // namespace zorvik::collada
