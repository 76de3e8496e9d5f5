// Writes a scene manager's node tree as an XML scene file: the root as "velm_scene", every other
// node as "node" with its factory type name, each followed by its attribute block, an empty
// "materials" element, its animators, its application data and its children.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::io {
class IAttributes;
class IXMLWriter;
}

namespace zorvik::scene {

class CSceneManager;
class ISceneNode;
class ISceneUserDataHandler;

class CSceneFileWriter {
public:
    CSceneFileWriter(CSceneManager* manager, io::IXMLWriter* writer, ISceneUserDataHandler* handler)
        : m_manager(manager), m_writer(writer), m_handler(handler) {}

    // The node's element and its subtree; debug objects and their subtrees are left out.
    void writeNode(ISceneNode* node);

private:
    // Type name from the newest node factory that knows the type; empty when none does.
    const c8* nodeTypeName(u32 type) const;
    // Type name from the oldest animator factory that knows the type; null when none does.
    const c8* animatorTypeName(s32 type) const;
    void writeBlock(io::IAttributes* attributes);

    CSceneManager* m_manager;
    io::IXMLWriter* m_writer;
    ISceneUserDataHandler* m_handler;
};

// An empty container from the manager's file system with its current driver.
io::IAttributes* createSceneFileAttributes(CSceneManager* manager);

} // namespace zorvik::scene
