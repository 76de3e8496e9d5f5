// The scene manager's built-in animator factory: the nine animator kinds by type number
// (ESCENE_NODE_ANIMATOR_TYPE) and by type name.
#pragma once

#include "scene/ISceneNodeAnimatorFactory.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::gui {
class ICursorControl;
}

namespace zorvik::scene {

class CSceneManager;
struct SSceneManagerLink;

class CDefaultSceneNodeAnimatorFactory : public ISceneNodeAnimatorFactory {
public:
    // The manager is not counted; the cursor control (may be null) is.
    CDefaultSceneNodeAnimatorFactory(CSceneManager* manager, gui::ICursorControl* cursorControl);
    ~CDefaultSceneNodeAnimatorFactory() override;
    CDefaultSceneNodeAnimatorFactory(const CDefaultSceneNodeAnimatorFactory&) = delete;
    CDefaultSceneNodeAnimatorFactory& operator=(const CDefaultSceneNodeAnimatorFactory&) = delete;

    // The animator with its default settings; "now" is the engine timer's time. With a target it
    // is also added to it; the caller always receives the creation reference.
    ISceneNodeAnimator* createAnimator(s32 type, ISceneNode* target) override;
    // Names compare exactly; an unknown name creates nothing.
    ISceneNodeAnimator* createAnimator(const c8* typeName, ISceneNode* target) override;
    u32 getCreatableAnimatorTypeCount() const override;
    // ESNAT_UNKNOWN outside the table.
    s32 getCreatableAnimatorType(u32 index) const override;
    // Null outside the table.
    const c8* getCreatableAnimatorTypeNameByIndex(u32 index) const override;
    const c8* getCreatableAnimatorTypeName(s32 type) const override;

private:
    // The manager while it exists, else null.
    CSceneManager* getManager() const;

    boost::intrusive_ptr<SSceneManagerLink> m_managerLink;
    gui::ICursorControl* m_cursorControl;
};

} // namespace zorvik::scene
