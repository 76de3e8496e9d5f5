// What the engine knows of the operating system: its version text and the clock rate.
#pragma once

#include "IReferenceCounted.h"
#include "zorvikString.h"

namespace zorvik {

class IOSOperator : public IReferenceCounted {
public:
    ~IOSOperator() override = default;
    virtual const core::stringw& versionText() const = 0;
    virtual void copyToClipboard(const c8* text) const = 0;
    // Null: no clipboard text.
    virtual const c8* getTextFromClipboard() const = 0;
    // The system's clock tick rate; false when the system does not tell.
    virtual bool clockRate(u32* out) const = 0;
    virtual bool getSystemMemory(u32* total, u32* available) const = 0;
};

} // namespace zorvik
