// Objects that save and load themselves as named attributes.
#pragma once

#include "IReferenceCounted.h"

namespace zorvik::io {

class IAttributes;

// Options of an attribute exchange; a null options pointer means mode 0.
struct SAttributeOptions {
    // Bit value 2: output meant for an editor.
    s32 Flags = 0;
};

// True when the options ask for output meant for an editor.
inline bool isEditorOutput(const SAttributeOptions* options) { return options && (options->Flags & 2) != 0; }

class IAttributeExchangingObject : public virtual IReferenceCounted {
public:
    // Writes the object's attributes into the container's current group.
    virtual void serializeAttributes(IAttributes* out, const SAttributeOptions* options = nullptr) const {}
    // Reads them back.
    virtual void deserializeAttributes(IAttributes* in, const SAttributeOptions* options = nullptr) {}
    ~IAttributeExchangingObject() override = default;
};

} // namespace zorvik::io
