// Makes every built-in element type by id or by its case-sensitive type name, through the
// environment's creation operations with fixed defaults (rectangle (0, 0, 100, 100), id -1, no
// texts). The environment registers one as its first factory.
#pragma once

#include "gui/IGUIElementFactory.h"

namespace zorvik::gui {

class IGUIEnvironment;

class CGUIDefaultElementFactory : public IGUIElementFactory {
public:
    // The environment is not counted.
    explicit CGUIDefaultElementFactory(IGUIEnvironment* environment);

    IGUIElement* addGUIElement(EGUI_ELEMENT_TYPE type, IGUIElement* parent = nullptr) override;
    IGUIElement* addGUIElement(const c8* typeName, IGUIElement* parent = nullptr) override;
    s32 getCreatableGUIElementTypeCount() const override { return EGUIET_COUNT; }
    EGUI_ELEMENT_TYPE getCreatableGUIElementType(s32 index) const override;
    const c8* getCreatableGUIElementTypeName(s32 index) const override;
    const c8* getCreatableGUIElementTypeName(EGUI_ELEMENT_TYPE type) const override;

private:
    IGUIEnvironment* Environment;
};

} // namespace zorvik::gui
