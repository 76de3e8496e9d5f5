/*
 * Collects written bytes in a growing memory block. Writes and seeks beyond the current size both
 * go through extendTo, which fills new space with zeros, so the position never lies past the data.
 */
#include "CMemoryWriteFile.h"

#include <climits>
#include <cstring>

namespace zorvik::io {

CMemoryWriteFile::CMemoryWriteFile(u32 initialCapacity) { m_data.reserve(initialCapacity); }

void CMemoryWriteFile::extendTo(size_t size, size_t capacity) {
    if (m_data.capacity() < size) m_data.reserve(capacity);
    if (m_data.size() < size) m_data.resize(size, 0);
}

s32 CMemoryWriteFile::write(const void* buffer, u32 sizeToWrite) {
    if (!buffer) return 0;
    const s64 end = static_cast<s64>(m_pos) + sizeToWrite;
    if (end > INT_MAX) return 0;
    // Reserving twice the needed size keeps runs of small writes from reallocating each time: an
    // end of 15 beyond the capacity reserves 30.
    if (static_cast<size_t>(end) > m_data.size()) extendTo(static_cast<size_t>(end), static_cast<size_t>(end) * 2);
    if (sizeToWrite) std::memcpy(m_data.data() + m_pos, buffer, sizeToWrite);
    m_pos = static_cast<s32>(end);
    return static_cast<s32>(sizeToWrite);
}

bool CMemoryWriteFile::seek(s32 finalPos, bool relativeMovement) {
    s64 target;
    // A relative move before the start stops at 0, while a negative absolute position is refused.
    if (relativeMovement) {
        target = static_cast<s64>(m_pos) + finalPos;
        if (target < 0) target = 0;
    } else {
        if (finalPos < 0) return false;
        target = finalPos;
    }
    if (target >= INT_MAX) return false;
    // The byte at the target is created too: seek(4) on an empty file makes the size 5.
    if (static_cast<size_t>(target) > m_data.size())
        extendTo(static_cast<size_t>(target) + 1, static_cast<size_t>(target) * 2 + 2);
    m_pos = static_cast<s32>(target);
    return true;
}

} // namespace zorvik::io
