// Builds nodes from an XML scene file below a scene manager's root: each "node" element through
// the node factories by its type name, its attribute block read into it, its animators through
// the animator factories, its application data handed to the user-data handler.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::io {
class IXMLReader;
}

namespace zorvik::scene {

class CSceneManager;
class ISceneNode;
class ISceneUserDataHandler;

class CSceneFileReader {
public:
    // Node elements nested deeper than this are skipped whole.
    static constexpr u32 MaxNodeDepth = 256;

    CSceneFileReader(CSceneManager* manager, io::IXMLReader* reader, ISceneUserDataHandler* handler)
        : m_manager(manager), m_reader(reader), m_handler(handler) {}

    // Reads the element the reader stands on as a node below the parent (none: only
    // "velm_scene" yields a node, the manager's root) up to the end of a node element.
    void readNode(ISceneNode* parent);

private:
    ISceneNode* createNode(ISceneNode* parent);
    void readAttributes(ISceneNode* node);
    void readAnimators(ISceneNode* node);
    void readUserData(ISceneNode* node);
    void readMaterials();
    // The "attributes" block the reader stands on, read into a fresh container.
    template <typename OnBlock>
    void readBlock(OnBlock onBlock);
    // Each "attributes" block up to the end of the container element, read into a fresh container.
    template <typename OnBlock>
    void readBlocks(const wchar_t* containerName, OnBlock onBlock);
    // Consumes the current element and everything inside it.
    void skipElement();
    bool atElement(const wchar_t* name) const;
    bool atElementEnd(const wchar_t* name) const;

    CSceneManager* m_manager;
    io::IXMLReader* m_reader;
    ISceneUserDataHandler* m_handler;
    u32 m_depth = 0;
};

} // namespace zorvik::scene
