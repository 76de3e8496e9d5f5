/*
 * Walks the XML stream once, forward only, and turns its elements into scene nodes by recursion.
 * loadScene opens the reader and calls readNode with no parent; readNode asks createNode for a
 * node, then hands each inner element to the method for its name, nested nodes going back to
 * readNode. These methods share one reader position, so each must leave it at the end of what it
 * handled or the caller's loop loses its place. An element that yields no node is still read
 * through with a null node, which keeps the position right.
 */
#include "CSceneFileReader.h"

#include "CAttributesXMLReader.h"
#include "CSceneFileWriter.h"
#include "IAttributes.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "IXMLReader.h"
#include "os.h"
#include "scene/CSceneManager.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ISceneNodeAnimatorFactory.h"
#include "scene/ISceneNodeFactory.h"
#include "scene/ISceneUserDataHandler.h"

#include <cwchar>

namespace zorvik::scene {

namespace {

// Null on either side counts as different, even null against null, so a reader position without a
// name matches no element.
bool sameText(const wchar_t* a, const wchar_t* b) { return a && b && std::wcscmp(a, b) == 0; }

} // namespace

bool CSceneFileReader::atElement(const wchar_t* name) const {
    return m_reader->getNodeType() == io::EXN_ELEMENT && sameText(m_reader->getNodeName(), name);
}

bool CSceneFileReader::atElementEnd(const wchar_t* name) const {
    return m_reader->getNodeType() == io::EXN_ELEMENT_END && sameText(m_reader->getNodeName(), name);
}

ISceneNode* CSceneFileReader::createNode(ISceneNode* parent) {
    const wchar_t* elementName = m_reader->getNodeName();
    if (!parent) return sameText(elementName, m_manager->SceneElementName.c_str()) ? m_manager->Root : nullptr;
    if (!sameText(elementName, m_manager->NodeElementName.c_str())) return nullptr;

    const core::stringc typeName =
        core::stringw2stringc(m_reader->getAttributeValue(m_manager->TypeAttributeName.c_str()));
    // Goes from the newest factory to the oldest, so a factory registered later can take over a
    // type name from the default one. CSceneFileWriter::nodeTypeName searches in the same order.
    for (std::size_t i = m_manager->NodeFactories.size(); i-- > 0;)
        if (ISceneNode* node = m_manager->NodeFactories[i]->createSceneNode(typeName.c_str(), parent)) return node;
    os::Log::write("Could not create scene node of unknown type", typeName.c_str(), 1);
    return nullptr;
}

// The container lives only for the callback: the drop gives up the reference taken here, so a
// callback that wants to keep it must grab it.
template <typename OnBlock>
void CSceneFileReader::readBlock(OnBlock onBlock) {
    io::IAttributes* attributes = createSceneFileAttributes(m_manager);
    io::CAttributesXMLReader(m_reader, true, L"attributes").read(attributes);
    onBlock(attributes);
    attributes->drop();
}

void CSceneFileReader::readAttributes(ISceneNode* node) {
    readBlock([&](io::IAttributes* attributes) {
        if (node) node->deserializeAttributes(attributes, nullptr);
    });
}

// Also ends when the stream does, so an unclosed container cannot loop forever. Elements other
// than attribute blocks are passed over.
template <typename OnBlock>
void CSceneFileReader::readBlocks(const wchar_t* containerName, OnBlock onBlock) {
    while (m_reader->read()) {
        if (atElementEnd(containerName)) return;
        if (atElement(L"attributes")) readBlock(onBlock);
    }
}

void CSceneFileReader::readAnimators(ISceneNode* node) {
    readBlocks(L"animators", [&](io::IAttributes* attributes) {
        if (!node) return;
        const core::stringc typeName = attributes->getString("Type");
        // The first factory that makes an animator wins, oldest first. The return leaves only the
        // lambda, so readBlocks goes on with the next animator block.
        for (const auto& factory : m_manager->AnimatorFactories) {
            if (ISceneNodeAnimator* animator = factory->createAnimator(typeName.c_str(), node)) {
                animator->deserializeAttributes(attributes, nullptr);
                animator->drop();
                return;
            }
        }
    });
}

void CSceneFileReader::readUserData(ISceneNode* node) {
    readBlocks(L"userData", [&](io::IAttributes* attributes) {
        if (node && m_handler) m_handler->onReadUserData(node, attributes);
    });
}

// Material blocks are read and dropped; nothing of them reaches the node.
void CSceneFileReader::readMaterials() {
    readBlocks(L"materials", [](io::IAttributes*) {});
}

void CSceneFileReader::skipElement() {
    if (m_reader->getNodeType() != io::EXN_ELEMENT) return;
    // An empty element is followed by its own end, so starts and ends always pair.
    u32 open = 1;
    // For a node holding one attribute block the count runs 1, 2, 1, 0 and the reader stops on the
    // node's own end. A stream that ends early stops the loop too.
    while (open > 0 && m_reader->read()) {
        if (m_reader->getNodeType() == io::EXN_ELEMENT) ++open;
        else if (m_reader->getNodeType() == io::EXN_ELEMENT_END) --open;
    }
}

void CSceneFileReader::readNode(ISceneNode* parent) {
    // The outermost call sees depth 0, so 256 nested calls are read and the 257th is skipped. This
    // return comes before the increment, which keeps the count balanced.
    if (m_depth >= MaxNodeDepth) {
        // Deeper trees would exhaust the stack of every recursive walk over the tree.
        os::Log::write("Skipped scene node nested too deeply",
                       core::stringw2stringc(m_reader->getNodeName()).c_str(), 2);
        skipElement();
        return;
    }
    ++m_depth;

    ISceneNode* node = createNode(parent);
    const wchar_t* sceneName = m_manager->SceneElementName.c_str();
    const wchar_t* nodeName = m_manager->NodeElementName.c_str();

    while (m_reader->read()) {
        const io::E_XML_NODE_TYPE kind = m_reader->getNodeType();
        // Ends of other elements are passed over. A node inside an unknown element therefore still
        // becomes a child of this node, as the unknown element is only logged and its content read
        // on here.
        if (kind == io::EXN_ELEMENT_END) {
            if (sameText(m_reader->getNodeName(), nodeName) || sameText(m_reader->getNodeName(), sceneName)) break;
            continue;
        }
        if (kind != io::EXN_ELEMENT) continue;

        const wchar_t* name = m_reader->getNodeName();
        if (sameText(name, L"attributes")) {
            readAttributes(node);
        } else if (sameText(name, L"materials")) {
            readMaterials();
        } else if (sameText(name, L"animators")) {
            readAnimators(node);
        } else if (sameText(name, L"userData")) {
            readUserData(node);
        } else if (sameText(name, nodeName) || sameText(name, sceneName)) {
            readNode(node);
        } else {
            os::Log::write("Found unknown element in velm scene file", core::stringw2stringc(name).c_str(), 1);
        }
    }

    // Reported after the children: for a root holding A, which holds B, the handler sees B, A,
    // root. The node's attributes and user data have been read by then.
    if (node && m_handler) m_handler->onCreateNode(node);
    --m_depth;
}

// ---- scene manager entry points ----

bool CSceneManager::loadScene(const c8* fileName, ISceneUserDataHandler* userDataHandler) {
    io::IReadFile* file = (FileSystem && fileName) ? FileSystem->createAndOpenFile(fileName) : nullptr;
    if (!file) {
        os::Log::write("Unable to open scene file", fileName ? fileName : "", 3);
        return false;
    }
    // The overload below does not drop the file, so the one opened here is released after it
    // returns, whatever the result.
    const bool read = loadScene(file, userDataHandler);
    file->drop();
    return read;
}

bool CSceneManager::loadScene(io::IReadFile* file, ISceneUserDataHandler* userDataHandler) {
    if (!file) {
        os::Log::write("Unable to open scene file", 3);
        return false;
    }
    io::IXMLReader* reader = FileSystem ? FileSystem->createXMLReader(file) : nullptr;
    if (!reader) {
        os::Log::write("Scene is not a valid XML file", file->getFileName(), 3);
        return false;
    }
    // The first call may start on something other than the scene element. It then makes no node,
    // meets the scene element in its own loop and passes a null parent on, so Root is still found.
    CSceneFileReader sceneReader(this, reader, userDataHandler);
    while (reader->read()) sceneReader.readNode(nullptr);
    reader->drop();
    return true;
}

} // namespace zorvik::scene
