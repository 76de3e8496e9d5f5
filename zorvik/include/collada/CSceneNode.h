// Scene nodes built from a scene file: each keeps what its source record names it by (unique id,
// scoped id) and the user text the record carries. CSceneNode is the plain node (a group with a
// transform); the mesh, camera and light nodes derive from the engine's node kinds.
#pragma once

#include "collada/SSceneDocument.h"
#include "scene/CEmptySceneNode.h"
#include "zorvikString.h"

namespace zorvik::collada {

// Identity of a node's source record.
struct SSceneNodeSource {
    core::stringc Uid;
    core::stringc Sid;
    core::stringc UserText;
    bool HasUserText = false;
    // Index of the record in the file's nodes; -1 for a node made without one.
    s32 RecordIndex = -1;

    void assign(const SSceneNodeRecord& record, s32 index);
    const c8* getUserText() const { return HasUserText ? UserText.c_str() : nullptr; }
};

class CSceneNode : public scene::CEmptySceneNode {
public:
    // Id -1, position (0, 0, 0), rotation (0, 0, 0), scale (1, 1, 1).
    CSceneNode();

    const c8* getUID() const override { return Source.Uid.c_str(); }
    const c8* getSID() const override { return Source.Sid.c_str(); }
    // The record's user text, or null when it carries none.
    const c8* getSourceText() const override { return Source.getUserText(); }
    // The node's source identity (as a const SSceneNodeSource*).
    void* getSourceData() const override { return const_cast<SSceneNodeSource*>(&Source); }
    ISceneNode* clone() override;

    SSceneNodeSource Source;
    // The value an animation channel of type 16 drives.
    f32 AnimatedValue = 0.f;
};

} // namespace zorvik::collada
