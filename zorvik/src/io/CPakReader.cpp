/*
 * Reads the directory of a PAK archive once, at construction, and opens its entries as windows on
 * the archive file. scan drops entries that do not fit in the file, applies the case and path
 * options to the names, and sorts by simpleName. findFile gives the requested name the same
 * treatment and searches by halving, so both must use signedLess. The index it returns is a place
 * in the sorted list, not in the archive's directory.
 */
#include "CPakReader.h"

#include "ByteOrder.h"
#include "CLimitReadFile.h"
#include "IReadFile.h"
#include "os.h"

#include <algorithm>
#include <cstring>

namespace zorvik::io {

namespace {

void toLowerAscii(core::stringc& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// Byte order of the directory: bytes as signed 8-bit values, a prefix first.
bool signedLess(const core::stringc& a, const core::stringc& b) {
    // Signedness matters for bytes from 0x80 up: 0xE9 counts as -23 and sorts before 'a' (97).
    // With equal beginnings the shorter name is less, so "ab" precedes "abc".
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const s8 x = static_cast<s8>(a[i]);
        const s8 y = static_cast<s8>(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

} // namespace

CPakReader::CPakReader(IReadFile* file, bool ignoreCase, bool ignorePaths)
    : m_file(file), m_ignoreCase(ignoreCase), m_ignorePaths(ignorePaths) {
    if (m_file) {
        m_file->grab();
        scan();
    }
}

CPakReader::~CPakReader() {
    if (m_file) m_file->drop();
}

const char* CPakReader::getArchiveName() const { return m_file ? m_file->getPathName() : ""; }

void CPakReader::scan() {
    if (m_file->read(m_header, kPakHeaderSize) != kPakHeaderSize) return;
    if (m_header[0] != 'P' && m_header[1] != 'A') return;

    const s64 fileSize = m_file->getSize();
    const u32 directoryOffset = readLE32(m_header + 4);
    const u32 directoryLength = readLE32(m_header + 8);
    if (directoryOffset > fileSize) {
        os::Log::write("PAK directory lies outside the archive", m_file->getFileName(), 3);
        return;
    }
    u32 count = directoryLength / kPakEntrySize;
    const u32 fitting = static_cast<u32>((fileSize - directoryOffset) / kPakEntrySize);
    // A directory cut short is still used as far as it fits: 10 declared entries with room for 7
    // give 7.
    if (count > fitting) {
        os::Log::write("PAK directory lies outside the archive", m_file->getFileName(), 3);
        count = fitting;
    }
    if (count == 0) return;

    core::array<u8> directory(static_cast<size_t>(count) * kPakEntrySize);
    const s32 got = m_file->readAt(directory.data(), static_cast<u32>(directory.size()), static_cast<s32>(directoryOffset));
    // A short read lowers the count again, so the loop below parses only entries that were read
    // whole.
    count = std::min<u32>(count, got > 0 ? static_cast<u32>(got) / kPakEntrySize : 0);
    m_file->seek(static_cast<s32>(directoryOffset + static_cast<s64>(count) * kPakEntrySize));

    m_entries.reserve(count);
    for (u32 i = 0; i < count; ++i) {
        const u8* raw = &directory[static_cast<size_t>(i) * kPakEntrySize];
        SPakFileEntry entry;
        // A name may fill its whole field without a terminating zero, so the length is bounded by
        // the field.
        entry.fullName.assign(reinterpret_cast<const char*>(raw), strnlen(reinterpret_cast<const char*>(raw), kPakNameSize));
        entry.offset = readLE32(raw + kPakNameSize);
        entry.length = readLE32(raw + kPakNameSize + 4);
        // Subtracting the offset, known by then to be within the file, avoids overflow in offset
        // plus length. In a 1000-byte file, offset 900 with length 200 is skipped, as only 100
        // bytes remain.
        if (entry.offset > fileSize || entry.length > fileSize - entry.offset) {
            os::Log::write("PAK entry lies outside the archive", entry.fullName.c_str(), 3);
            continue;
        }
        if (m_ignoreCase) toLowerAscii(entry.fullName);
        const size_t slash = entry.fullName.rfind('/');
        if (slash == core::stringc::npos) {
            entry.simpleName = entry.fullName;
        } else {
            entry.simpleName = entry.fullName.substr(slash + 1);
            entry.path = entry.fullName.substr(0, slash + 1);
        }
        // simpleName is the search key: the part after the last '/' when paths are ignored,
        // otherwise the full name with its path.
        if (!m_ignorePaths) entry.simpleName = entry.fullName;
        m_entries.push_back(std::move(entry));
    }

    if (m_entries.size() >= 2)
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const SPakFileEntry& a, const SPakFileEntry& b) { return signedLess(a.simpleName, b.simpleName); });
}

s32 CPakReader::findFile(const char* name) {
    if (!name) return -1;
    core::stringc key(name);
    if (m_ignoreCase) toLowerAscii(key);
    if (m_ignorePaths) {
        const size_t sep = key.find_last_of("/\\");
        if (sep != core::stringc::npos) key.erase(0, sep + 1);
    }
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const SPakFileEntry& e, const core::stringc& k) { return signedLess(e.simpleName, k); });
    // lower_bound gives the first entry not less than the key, which may be a different name, so
    // equality is checked too.
    if (it == m_entries.end() || it->simpleName != key) return -1;
    return static_cast<s32>(it - m_entries.begin());
}

IReadFile* CPakReader::openFile(const char* name) {
    const s32 index = findFile(name);
    if (index < 0) return nullptr;
    const SPakFileEntry& entry = m_entries[index];
    // Without an archive file the list is empty and findFile has already failed, so m_file is not
    // null here.
    IReadFile* copy = m_file->clone(false);
    if (!copy) return nullptr;
    IReadFile* window = new CLimitReadFile(copy, static_cast<s32>(entry.offset), static_cast<s32>(entry.length),
                                           entry.simpleName.c_str(), nullptr);
    // The window holds its own reference to the clone, so dropping this one leaves the clone's
    // lifetime to the window.
    copy->drop();
    return window;
}

} // namespace zorvik::io
