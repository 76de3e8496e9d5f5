// The scene manager as the device and the engine object factory see it: searches over the node
// tree, event entry, clearing, node creation by kind and manager copies. CSceneManager is the
// implementation; the frame, render lists, baking and scene files are its further operations.
#pragma once

#include "IAttributeExchangingObject.h"
#include "IEventReceiver.h"
#include "zorvikString.h"

namespace zorvik::scene {

class ISceneNode;

class ISceneManager : public virtual io::IAttributeExchangingObject {
public:
    ~ISceneManager() override = default;

    // Pre-order searches from the start node (the root when null); null when nothing matches.
    virtual ISceneNode* getSceneNodeFromId(s32 id, ISceneNode* start = nullptr) = 0;
    virtual ISceneNode* getSceneNodeFromUID(const c8* uid, ISceneNode* start = nullptr) = 0;
    virtual ISceneNode* getSceneNodeFromName(const c8* name, ISceneNode* start = nullptr) = 0;
    virtual ISceneNode* getSceneNodeFromType(u32 type, ISceneNode* start = nullptr) = 0;
    virtual void getSceneNodesFromType(u32 type, core::array<ISceneNode*>& out, ISceneNode* start = nullptr) = 0;

    // Hands the event to the active camera; false without one.
    virtual bool OnEvent(const SEvent& event) = 0;
    // Detaches every node from the root.
    virtual void clear() = 0;
    // A node of the named kind under the parent (the root when null), from the newest node
    // factory that knows the name; null when none does. The parent holds the node.
    virtual ISceneNode* addSceneNode(const c8* typeName, ISceneNode* parent = nullptr) = 0;
    // A new manager (count 1) sharing this one's driver, file system, cursor control, mesh cache
    // and GUI environment; with cloneContent its tree is a copy of this one's.
    virtual ISceneManager* createNewSceneManager(bool cloneContent = false) = 0;
    virtual void* getReserved() { return nullptr; }

    // The device's entry for events that nobody else consumed.
    bool postEventFromUser(const SEvent& event) { return OnEvent(event); }

    virtual ISceneNode* getRootSceneNode() const = 0;
};

} // namespace zorvik::scene
