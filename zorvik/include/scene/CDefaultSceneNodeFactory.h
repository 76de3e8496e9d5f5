// The scene manager's built-in node factory: sixteen node kinds by four-character type id and by
// type name. 'shdw' ("shadowVolume") is listed but creates nothing.
#pragma once

#include "scene/ISceneNodeFactory.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::gui {
class ICursorControl;
}

namespace zorvik::io {
class IFileSystem;
}

namespace zorvik::scene {

class CSceneManager;
struct SSceneManagerLink;

class CDefaultSceneNodeFactory : public ISceneNodeFactory {
public:
    // The manager and the cursor control are not counted; the file system is.
    CDefaultSceneNodeFactory(CSceneManager* manager, gui::ICursorControl* cursorControl, io::IFileSystem* fileSystem);
    ~CDefaultSceneNodeFactory() override;
    CDefaultSceneNodeFactory(const CDefaultSceneNodeFactory&) = delete;
    CDefaultSceneNodeFactory& operator=(const CDefaultSceneNodeFactory&) = delete;

    // Every node starts with id -1 at the origin, unrotated, scale 1. Cameras become the
    // manager's active camera.
    ISceneNode* createSceneNode(u32 type, ISceneNode* parent) override;
    // Names compare exactly; an unknown name creates nothing.
    ISceneNode* createSceneNode(const c8* typeName, ISceneNode* parent) override;
    u32 getCreatableTypeCount() const override;
    // ESNT_UNKNOWN outside the table.
    u32 getCreatableType(u32 index) const override;
    // Null outside the table.
    const c8* getCreatableTypeNameByIndex(u32 index) const override;
    const c8* getCreatableTypeName(u32 type) const override;

private:
    struct SType {
        u32 Type;
        core::stringc Name;
    };

    // The manager while it exists, else null.
    CSceneManager* getManager() const;
    ISceneNode* createNode(u32 type);

    core::array<SType> m_types;
    // Cleared by the manager's destructor, so a factory that outlives it creates nothing it needs.
    boost::intrusive_ptr<SSceneManagerLink> m_managerLink;
    gui::ICursorControl* m_cursorControl;
    io::IFileSystem* m_fileSystem;
};

} // namespace zorvik::scene
