/*
 * Serves reads from a fixed memory block. Both the sequential and the asynchronous read end up in
 * readAt, which copies without touching the position; read then advances it by the bytes copied.
 * Clones share the block and its ownership, but each has its own position, which seek keeps
 * between 0 and the size.
 */
#include "CMemoryReadFile.h"

#include <algorithm>
#include <cstring>

namespace zorvik::io {

CMemoryReadFile::CMemoryReadFile(const void* memory, s32 size, const char* fileName, bool deleteMemoryWhenDropped)
    : m_buffer(static_cast<const u8*>(memory)), m_size(std::max(size, 0)), m_fileName(fileName ? fileName : "") {
    // Clones copy this pointer, so the block is freed when the last of them goes. Without the flag
    // it stays empty and the caller must keep the block alive.
    if (deleteMemoryWhenDropped && memory)
        m_owner = std::shared_ptr<const void>(memory, [](const void* p) { EngineFree(const_cast<void*>(p)); });
}

CMemoryReadFile::CMemoryReadFile(const CMemoryReadFile& other, bool keepPosition)
    : IReadFile(), m_buffer(other.m_buffer), m_owner(other.m_owner), m_size(other.m_size),
      m_pos(keepPosition ? other.m_pos : 0), m_fileName(other.m_fileName) {}

s32 CMemoryReadFile::read(void* buffer, u32 sizeToRead) {
    const s32 n = readAt(buffer, sizeToRead, m_pos);
    m_pos += n;
    return n;
}

s32 CMemoryReadFile::readAt(void* buffer, u32 sizeToRead, s32 offset) {
    // An offset at the end gives 0, so the subtraction below stays positive: size 10 and offset 8
    // yield 2 bytes even when 5 are asked for.
    if (!buffer || !m_buffer || offset < 0 || offset >= m_size) return 0;
    const u32 n = std::min(sizeToRead, static_cast<u32>(m_size - offset));
    std::memcpy(buffer, m_buffer + offset, n);
    return static_cast<s32>(n);
}

bool CMemoryReadFile::seek(s32 finalPos, bool relativeMovement) {
    const s64 target = relativeMovement ? static_cast<s64>(m_pos) + finalPos : finalPos;
    if (target < 0 || target > m_size) return false;
    m_pos = static_cast<s32>(target);
    return true;
}

bool CMemoryReadFile::readAsync(void* buffer, u32 sizeToRead, s32 offset, ReadAsyncCallback callback,
                                void* userData) {
    // Runs synchronously: the callback is called before the return, and the position moves, unlike
    // with readAt. Zero bytes, from a refused seek or at the end, are reported with 1.
    s32 n = 0;
    if (seek(offset)) n = read(buffer, sizeToRead);
    if (callback) callback(n, n == 0 ? 1 : 0, this, userData);
    return true;
}

IReadFile* CMemoryReadFile::clone(bool keepPosition) { return new CMemoryReadFile(*this, keepPosition); }

const void* CMemoryReadFile::getMemoryBuffer(u32* pos) const {
    if (pos) *pos = static_cast<u32>(m_pos);
    return m_buffer;
}

IReadFile* createMemoryReadFile(const void* memory, s32 size, const char* fileName, bool deleteMemoryWhenDropped) {
    if (!memory) return nullptr;
    return new CMemoryReadFile(memory, size, fileName, deleteMemoryWhenDropped);
}

} // namespace zorvik::io
