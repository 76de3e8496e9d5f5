// Makes GUI elements by type id or type name; the environment asks its registered factories in
// order (addGUIElement), the GUI file reader among others.
#pragma once

#include "IReferenceCounted.h"
#include "gui/EGUIElementTypes.h"

namespace zorvik::gui {

class IGUIElement;

class IGUIElementFactory : public IReferenceCounted {
public:
    ~IGUIElementFactory() override = default;

    // The new element is held by its parent only (null parent: the root); null when the
    // factory cannot make the type.
    virtual IGUIElement* addGUIElement(EGUI_ELEMENT_TYPE type, IGUIElement* parent = nullptr) = 0;
    virtual IGUIElement* addGUIElement(const c8* typeName, IGUIElement* parent = nullptr) = 0;
    virtual s32 getCreatableGUIElementTypeCount() const = 0;
    virtual EGUI_ELEMENT_TYPE getCreatableGUIElementType(s32 index) const = 0;
    // Null when the index (or type) is not one the factory makes.
    virtual const c8* getCreatableGUIElementTypeName(s32 index) const = 0;
    virtual const c8* getCreatableGUIElementTypeName(EGUI_ELEMENT_TYPE type) const = 0;
};

} // namespace zorvik::gui
