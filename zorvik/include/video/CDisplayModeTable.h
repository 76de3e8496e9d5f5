// The display modes the video hardware offers, plus the desktop's size and depth. Nothing on this
// platform fills it: the device's table stays empty and the desktop values stay 0.
#pragma once

#include "IReferenceCounted.h"
#include "dimension2d.h"
#include "zorvikString.h"

namespace zorvik::video {

class CDisplayModeTable : public IReferenceCounted {
public:
    struct SMode {
        core::dimension2di Size;
        s32 Depth = 0;
    };

    CDisplayModeTable() = default;
    ~CDisplayModeTable() override = default;

    virtual s32 getModeCount() const;
    // 0 x 0 for a negative index or one not below the count.
    virtual core::dimension2di getModeSize(s32 index) const;
    // 0 for the same bad indexes.
    virtual s32 getModeDepth(s32 index) const;
    virtual const core::dimension2di& getDesktopSize() const;
    virtual s32 getDesktopDepth() const;

protected:
    bool isValidIndex(s32 index) const { return index >= 0 && static_cast<std::size_t>(index) < m_modes.size(); }

    core::array<SMode> m_modes;
    core::dimension2di m_desktopSize;
    s32 m_desktopDepth = 0;
};

} // namespace zorvik::video
