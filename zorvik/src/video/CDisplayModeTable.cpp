#include "video/CDisplayModeTable.h"

namespace zorvik::video {

s32 CDisplayModeTable::getModeCount() const { return static_cast<s32>(m_modes.size()); }

core::dimension2di CDisplayModeTable::getModeSize(s32 index) const {
    return isValidIndex(index) ? m_modes[static_cast<std::size_t>(index)].Size : core::dimension2di(0, 0);
}

s32 CDisplayModeTable::getModeDepth(s32 index) const {
    return isValidIndex(index) ? m_modes[static_cast<std::size_t>(index)].Depth : 0;
}

const core::dimension2di& CDisplayModeTable::getDesktopSize() const { return m_desktopSize; }

s32 CDisplayModeTable::getDesktopDepth() const { return m_desktopDepth; }

} // namespace zorvik::video
