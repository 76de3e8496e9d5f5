#include "CLimitReadFile.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace zorvik::io {

CLimitReadFile::CLimitReadFile(IReadFile* parent, s32 windowSize, const char* ownName, const char* fullName,
                               bool cloneParent) {
    if (parent) {
        if (cloneParent) {
            m_parent = parent->clone(true);
        } else {
            m_parent = parent;
            parent->grab();
        }
    }
    init(parent ? parent->getPos() : 0, windowSize, ownName, fullName);
}

CLimitReadFile::CLimitReadFile(IReadFile* parent, s32 start, s32 windowSize, const char* ownName,
                               const char* fullName)
    : m_parent(parent) {
    if (m_parent) m_parent->grab();
    init(start, windowSize, ownName, fullName);
}

void CLimitReadFile::init(s32 start, s32 windowSize, const char* ownName, const char* fullName) {
    const std::string_view own = ownName ? ownName : "";
    m_fullNameAt = own.size() + 1;
    if (fullName) {
        const std::string_view full = fullName;
        m_names.reserve(m_fullNameAt + full.size());
        m_names.append(own).append(1, '\0').append(full);
    } else {
        const std::string_view parentName = m_parent ? m_parent->getFileName() : "";
        m_names.reserve(m_fullNameAt + parentName.size() + 1 + own.size());
        m_names.append(own).append(1, '\0').append(parentName).append(1, '/').append(own);
    }
    m_start = std::max(start, 0);
    const s64 end = static_cast<s64>(m_start) + std::max(windowSize, 0);
    m_end = static_cast<s32>(std::min<s64>(end, INT_MAX));
    m_pos = m_start;
}

CLimitReadFile::~CLimitReadFile() {
    if (m_parent) m_parent->drop();
}

s32 CLimitReadFile::read(void* buffer, u32 sizeToRead) {
    if (!m_parent || m_pos >= m_end) return 0;
    const u32 left = static_cast<u32>(m_end - m_pos);
    const s32 n = m_parent->readAt(buffer, std::min(sizeToRead, left), m_pos);
    if (n > 0) m_pos += n;
    return n > 0 ? n : 0;
}

s32 CLimitReadFile::readAt(void* buffer, u32 sizeToRead, s32 offset) {
    if (!m_parent || offset < 0) return 0;
    const s64 at = static_cast<s64>(m_start) + offset;
    if (at >= m_end) return 0;
    const u32 left = static_cast<u32>(m_end - at);
    const s32 n = m_parent->readAt(buffer, std::min(sizeToRead, left), static_cast<s32>(at));
    return n > 0 ? n : 0;
}

bool CLimitReadFile::seek(s32 finalPos, bool relativeMovement) {
    s64 target;
    if (relativeMovement) {
        target = std::min<s64>(static_cast<s64>(m_pos) + finalPos, m_end);
    } else {
        target = static_cast<s64>(m_start) + finalPos;
        if (target > m_end) return false;
    }
    if (target < m_start) return false;
    m_pos = static_cast<s32>(target);
    return m_parent != nullptr;
}

bool CLimitReadFile::readAsync(void* buffer, u32 sizeToRead, s32 offset, ReadAsyncCallback callback,
                               void* userData) {
    if (!m_parent || offset < 0) return false;
    const s64 at = static_cast<s64>(m_start) + offset;
    if (at >= m_end) return false;
    const u32 count = std::min(sizeToRead, static_cast<u32>(m_end - at));
    const bool started = m_parent->readAsync(buffer, count, static_cast<s32>(at), callback, userData);
    m_pos = static_cast<s32>(std::min<s64>(static_cast<s64>(m_pos) + count, m_end));
    return started;
}

IReadFile* CLimitReadFile::clone(bool keepPosition) {
    if (!m_parent) return nullptr;
    IReadFile* parentCopy = m_parent->clone(false);
    if (!parentCopy) return nullptr;
    auto* copy = new CLimitReadFile(parentCopy, m_start, m_end - m_start, getPathName(), getFileName());
    parentCopy->drop();
    if (keepPosition) copy->m_pos = m_pos;
    return copy;
}

IReadFile* createLimitReadFile(const char* fileName, IReadFile* parent, s32 windowSize) {
    if (!parent) return nullptr;
    return new CLimitReadFile(parent, windowSize, fileName, nullptr, false);
}

} // namespace zorvik::io
