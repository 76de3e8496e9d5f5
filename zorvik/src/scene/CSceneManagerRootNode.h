// The root node of a scene manager: an empty node whose attributes are its manager's.
#pragma once

#include "scene/CEmptySceneNode.h"
#include "scene/CSceneManager.h"

namespace zorvik::scene {

class CSceneManagerRootNode : public CEmptySceneNode {
public:
    CSceneManagerRootNode() : CEmptySceneNode(-1) {}

    u32 getType() const override { return ESNT_SCENE_MANAGER; }
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override {
        if (SceneManager) SceneManager->serializeAttributes(out, options);
    }
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override {
        if (SceneManager) SceneManager->deserializeAttributes(in, options);
    }

    // Makes this fresh root a copy of another root's subtree and state.
    void copyFrom(const ISceneNode* source) { cloneMembers(source); }
};

} // namespace zorvik::scene
