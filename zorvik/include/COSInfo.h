// The operating-system information object of the platform device.
#pragma once

#include "IOSOperator.h"

namespace zorvik {

class COSInfo : public IOSOperator {
public:
    explicit COSInfo(const core::stringw& version) : m_version(version) {}
    const core::stringw& versionText() const override { return m_version; }
    void copyToClipboard(const c8*) const override {}
    const c8* getTextFromClipboard() const override { return nullptr; }
    // The system tick rate (ticks per second).
    bool clockRate(u32* out) const override;
    bool getSystemMemory(u32*, u32*) const override { return false; }

private:
    core::stringw m_version;
};

} // namespace zorvik
