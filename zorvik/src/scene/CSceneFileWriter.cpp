/*
 * Writes the tree depth first, each element closed only after its children, in the layout that
 * CSceneFileReader reads back. saveScene opens the XML writer and starts writeNode at Root, and
 * writeNode calls itself for the children. One attribute container per node serves first for the
 * node and then for its animators in turn. Type names come from the same factories that create the
 * objects on loading, so a type can be loaded again only if some factory knows its name.
 */
#include "CSceneFileWriter.h"

#include "CAttributes.h"
#include "CAttributesXMLWriter.h"
#include "IFileSystem.h"
#include "IWriteFile.h"
#include "IXMLWriter.h"
#include "scene/CSceneManager.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ISceneNodeAnimatorFactory.h"
#include "scene/ISceneNodeFactory.h"
#include "scene/ISceneUserDataHandler.h"
#include "zorvikString.h"

namespace zorvik::scene {

// The caller owns the returned reference and must drop it. The reader uses this too, so both
// directions work with the same kind of container. loadScene and saveScene need a file system
// anyway; the fallback serves a manager without one.
io::IAttributes* createSceneFileAttributes(CSceneManager* manager) {
    if (manager->FileSystem) return manager->FileSystem->createEmptyAttributes(manager->CurrentDriver);
    return new io::CAttributes(manager->CurrentDriver);
}

// Searches in the order that createNode and addSceneNode use, so the name comes from the factory
// that is asked first on loading.
const c8* CSceneFileWriter::nodeTypeName(u32 type) const {
    for (std::size_t i = m_manager->NodeFactories.size(); i-- > 0;)
        if (const c8* name = m_manager->NodeFactories[i]->getCreatableTypeName(type)) return name;
    return "";
}

// Oldest first, as in CSceneFileReader::readAnimators, so writing and reading prefer the same
// factory.
const c8* CSceneFileWriter::animatorTypeName(s32 type) const {
    for (const auto& factory : m_manager->AnimatorFactories)
        if (const c8* name = factory->getCreatableAnimatorTypeName(type)) return name;
    return nullptr;
}

void CSceneFileWriter::writeBlock(io::IAttributes* attributes) {
    io::CAttributesXMLWriter(m_writer, false, L"attributes").write(attributes);
}

void CSceneFileWriter::writeNode(ISceneNode* node) {
    if (!m_writer || !node || node->isDebugObject()) return;

    const bool isRoot = node == m_manager->Root;
    const wchar_t* elementName = isRoot ? m_manager->SceneElementName.c_str() : m_manager->NodeElementName.c_str();
    if (isRoot) {
        m_writer->writeElement(elementName, false);
    } else {
        // A node's type name is an XML attribute of its element, while an animator's is a "Type"
        // entry inside its attribute block. The reader looks for each in its own place.
        const core::stringw typeName = core::stringc2stringw(nodeTypeName(node->getType()));
        m_writer->writeElement(elementName, false, m_manager->TypeAttributeName.c_str(), typeName.c_str());
    }
    m_writer->writeLineBreak();
    m_writer->writeLineBreak();

    io::IAttributes* attributes = createSceneFileAttributes(m_manager);
    node->serializeAttributes(attributes, nullptr);
    if (attributes->getAttributeCount() > 0) {
        writeBlock(attributes);
        m_writer->writeLineBreak();
    }

    // Only the empty pair of tags is written, and readMaterials ignores whatever stands between
    // them.
    if (node->getMaterialCount() != 0 && m_manager->CurrentDriver) {
        m_writer->writeElement(L"materials", false);
        m_writer->writeLineBreak();
        m_writer->writeClosingTag(L"materials");
        m_writer->writeLineBreak();
    }

    if (!node->getAnimators().empty()) {
        m_writer->writeElement(L"animators", false);
        m_writer->writeLineBreak();
        for (ISceneNodeAnimator* animator : node->getAnimators()) {
            // Without this the block would still carry the entries of the node or of the previous
            // animator.
            attributes->clear();
            attributes->addString("Type", animatorTypeName(animator->getType()), false);
            animator->serializeAttributes(attributes, nullptr);
            writeBlock(attributes);
        }
        m_writer->writeClosingTag(L"animators");
        m_writer->writeLineBreak();
    }

    if (m_handler) {
        // The handler passes its reference on to this method, which drops it after writing. A null
        // result leaves the element out.
        if (io::IAttributes* userData = m_handler->createUserData(node)) {
            m_writer->writeLineBreak();
            m_writer->writeElement(L"userData", false);
            m_writer->writeLineBreak();
            writeBlock(userData);
            m_writer->writeClosingTag(L"userData");
            m_writer->writeLineBreak();
            m_writer->writeLineBreak();
            userData->drop();
        }
    }

    // Children stand inside this element, which is how the reader learns their parent.
    for (ISceneNode* child : node->getChildren()) writeNode(child);

    attributes->drop();

    m_writer->writeClosingTag(elementName);
    m_writer->writeLineBreak();
    m_writer->writeLineBreak();
}

// ---- scene manager entry points ----

bool CSceneManager::saveScene(const c8* fileName, ISceneUserDataHandler* userDataHandler) {
    if (!FileSystem || !fileName) return false;
    io::IWriteFile* file = FileSystem->createAndWriteFile(fileName, false);
    if (!file) return false;
    // As in loadScene, the overload that opened the file also drops it; the other leaves the file
    // to its caller.
    const bool written = saveScene(file, userDataHandler);
    file->drop();
    return written;
}

bool CSceneManager::saveScene(io::IWriteFile* file, ISceneUserDataHandler* userDataHandler) {
    if (!file || !FileSystem) return false;
    io::IXMLWriter* writer = FileSystem->createXMLWriter(file);
    if (!writer) return false;
    writer->writeXMLHeader();
    CSceneFileWriter(this, writer, userDataHandler).writeNode(Root);
    writer->drop();
    return true;
}

} // namespace zorvik::scene
