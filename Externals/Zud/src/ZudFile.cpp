/*
 * Sends file access through a replaceable table of functions, with the C library's stdio as the
 * default set. One file class passes its calls straight to the table; the other presents a byte
 * range inside a larger file as a file of its own, with its own position and end. The table starts
 * empty, and until it is filled reads and writes give 0 and seeks give -1.
 */
#include "ZudFile.h"

#include <cstdio>

namespace zud {

namespace {

FileHooks g_hooks{};

std::size_t stdioRead(void* buffer, std::size_t size, std::size_t count, void* handle) {
    return std::fread(buffer, size, count, static_cast<std::FILE*>(handle));
}

std::size_t stdioWrite(const void* buffer, std::size_t size, std::size_t count, void* handle) {
    return std::fwrite(buffer, size, count, static_cast<std::FILE*>(handle));
}

int stdioSeek(void* handle, long offset, int origin) {
    // An origin other than 1 or 2 counts from the start, whereas ArchiveEntryFile::Seek refuses
    // unknown origins.
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    return std::fseek(static_cast<std::FILE*>(handle), offset, whence) == 0 ? 0 : -1;
}

long stdioTell(void* handle) { return std::ftell(static_cast<std::FILE*>(handle)); }

void* stdioOpen(const char* path, int mode) {
    const char* m = OpenModeString(mode);
    // Checked first because fopen must not be given a null path or mode.
    if (!m || !path) return nullptr;
    return std::fopen(path, m);
}

void stdioClose(void* handle) { std::fclose(static_cast<std::FILE*>(handle)); }

} // namespace

const FileHooks& GetFileHooks() { return g_hooks; }

void InstallDefaultFileHooks() {
    g_hooks.read = stdioRead;
    g_hooks.write = stdioWrite;
    g_hooks.seek = stdioSeek;
    g_hooks.tell = stdioTell;
    g_hooks.open = stdioOpen;
    g_hooks.close = stdioClose;
}

const char* OpenModeString(int mode) {
    // The order is the numbering callers use: mode 0 is "r", 6 is "rb" and 9 is "r+b".
    static const char* const kModes[] = {"r", "w", "a", "r+", "w+", "a+", "rb", "wb", "ab", "r+b", "w+b", "a+b"};
    if (mode < 0 || mode > 11) return nullptr;
    return kModes[mode];
}

std::size_t StdioFile::Read(void* buffer, std::size_t size, std::size_t count) {
    if (!m_handle || !g_hooks.read) return 0;
    return g_hooks.read(buffer, size, count, m_handle);
}

int StdioFile::Seek(long offset, int origin) {
    if (!m_handle || !g_hooks.seek) return -1;
    return g_hooks.seek(m_handle, offset, origin);
}

long StdioFile::Tell() {
    if (!m_handle || !g_hooks.tell) return -1;
    return g_hooks.tell(m_handle);
}

std::size_t StdioFile::Write(const void* buffer, std::size_t size, std::size_t count) {
    if (!m_handle || !g_hooks.write) return 0;
    return g_hooks.write(buffer, size, count, m_handle);
}

std::size_t ArchiveEntryFile::Read(void* buffer, std::size_t size, std::size_t count) {
    // After a seek below the start the handle is not where the position says: read nothing.
    if (!m_handle || !g_hooks.read || size == 0 || count == 0 || m_position < 0) return 0;
    // Cut at the member's end: at most the whole elements left.
    const std::int64_t left = static_cast<std::int64_t>(m_size) - m_position;
    if (left <= 0) return 0;
    // With 10 bytes left and elements of 4, fit is 2: a request for 5 elements reads 2 and moves
    // the position by 8. The next such read finds 2 bytes left, fit is 0, and it returns 0.
    const std::uint64_t fit = static_cast<std::uint64_t>(left) / size;
    if (count > fit) count = static_cast<std::size_t>(fit);
    if (count == 0) return 0;
    const std::size_t got = g_hooks.read(buffer, size, count, m_handle);
    m_position += static_cast<std::int32_t>(got * size);
    return got;
}

int ArchiveEntryFile::Seek(long offset, int origin) {
    std::int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<std::int64_t>(m_position) + offset; break;
    case 2: target = static_cast<std::int64_t>(m_size) + offset; break;
    default: return -1;
    }
    // Landing exactly on the end is allowed. Beyond it the position stops at the end without
    // moving the handle, so later reads give 0.
    if (target > m_size) {
        m_position = m_size;
        return -1;
    }
    if (target < 0) {
        m_position = -1;
        return -1;
    }
    if (!m_handle || !g_hooks.seek) return -1;
    // The target counts from the member's start: a start of 2048 and a target of 10 seek to 2058
    // in the containing file. The position changes only after this succeeds, so it keeps matching
    // the handle.
    const int result = g_hooks.seek(m_handle, static_cast<long>(m_start) + static_cast<long>(target), 0);
    if (result != 0) return result;
    m_position = static_cast<std::int32_t>(target);
    return 0;
}

} // namespace zud
