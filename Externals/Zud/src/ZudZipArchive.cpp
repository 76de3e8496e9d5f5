/*
 * Builds an in-memory index of an archive by walking its local headers from front to back during
 * construction, then answers name lookups from a map without touching the file. The walk stops at
 * the first header it cannot accept and keeps the members gathered so far. Members of any
 * compression method enter the index; Find is what turns away those it cannot describe as a plain
 * byte range. The file handle stays open until destruction.
 */
#include "ZudZipArchive.h"

#include "ZudFileSystem.h"

#include <climits>

namespace zud {

namespace {

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t le32(const std::uint8_t* p) {
    // Each byte is widened to unsigned before shifting, since a top byte of 0x80 or more would
    // overflow a signed int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void toLower(String& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

} // namespace

ZipArchive::ZipArchive(FileSystem& fileSystem, const char* path, bool lowerCaseNames, bool stripDirectories)
    : m_fileSystem(fileSystem), m_path(path ? path : ""), m_lowerCaseNames(lowerCaseNames),
      m_stripDirectories(stripDirectories) {
    // With a null path m_file stays null, so IsOpen reports false and the index is empty.
    if (!path) return;
    // Members are opened later by this path, so keep the one the search path resolved.
    m_path = m_fileSystem.ResolvePath(path);
    m_file = m_fileSystem.Open(path, 6);
    if (m_file) BuildIndex();
}

ZipArchive::~ZipArchive() {
    if (m_file) m_fileSystem.CloseFile(m_file);
}

// Builds the map key after any lower-casing, so the directory is lower-cased too. With both
// options on, "Sfx/Car.wav" gives the key "car.wav" and the directory "sfx"; with stripping off
// the key is "sfx/car.wav". A name without a slash gives an empty directory.
String ZipArchive::MakeKey(const String& name, String* directory) const {
    String n = name;
    if (m_lowerCaseNames) toLower(n);
    const std::size_t slash = n.rfind('/');
    String filePart = slash == String::npos ? n : n.substr(slash + 1);
    *directory = slash == String::npos ? String() : n.substr(0, slash);
    return m_stripDirectories ? filePart : n;
}

void ZipArchive::BuildIndex() {
    // The archive's length bounds every member.
    if (m_file->Seek(0, 2) != 0) return;
    const long archiveSize = m_file->Tell();
    if (archiveSize < 0 || m_file->Seek(0, 0) != 0) return;

    String name;
    for (;;) {
        std::uint8_t raw[kLocalHeaderSize];
        if (m_file->Read(raw, 1, kLocalHeaderSize) != kLocalHeaderSize) break;
        LocalHeader h;
        h.signature = le32(raw);
        // In a standard ZIP the central directory follows the last member with a different
        // signature, so this is the normal end of the walk.
        if (h.signature != kZipSignature && h.signature != kOwnSignature) break;
        h.versionNeeded = le16(raw + 4);
        h.flags = le16(raw + 6);
        h.compressionMethod = le16(raw + 8);
        h.modTime = le16(raw + 10);
        h.modDate = le16(raw + 12);
        h.crc32 = le32(raw + 14);
        h.compressedSize = le32(raw + 18);
        h.uncompressedSize = le32(raw + 22);
        // Lengths are held signed, so a stored value above 32767 turns negative and ends the walk
        // just below.
        h.nameLength = static_cast<std::int16_t>(le16(raw + 26));
        h.extraLength = static_cast<std::int16_t>(le16(raw + 28));
        if (h.nameLength < 0 || h.extraLength < 0) break;

        const bool nameFits = h.nameLength <= kMaxNameLength;
        if (nameFits) {
            name.assign(static_cast<std::size_t>(h.nameLength), '\0');
            if (h.nameLength > 0 && m_file->Read(name.data(), 1, name.size()) != name.size()) break;
        } else if (m_file->Seek(h.nameLength, 1) != 0) {
            break;
        }
        if (h.extraLength > 0 && m_file->Seek(h.extraLength, 1) != 0) break;
        if (h.flags & 0x0008) {
            std::uint8_t descriptor[12];
            if (m_file->Read(descriptor, 1, sizeof descriptor) != sizeof descriptor) break;
            h.crc32 = le32(descriptor);
            h.compressedSize = le32(descriptor + 4);
            h.uncompressedSize = le32(descriptor + 8);
        }
        const long dataOffset = m_file->Tell();
        if (dataOffset < 0) break;
        // A member whose data runs past the end of the archive ends the index.
        if (static_cast<std::int64_t>(h.compressedSize) > static_cast<std::int64_t>(archiveSize) - dataOffset) break;
        if (h.compressedSize > 0 && m_file->Seek(static_cast<long>(h.compressedSize), 1) != 0) break;
        // An overlong name is dropped only here, after its data has been skipped, so that the next
        // read starts on a header.
        if (!nameFits) continue;

        Member m;
        m.fullName = name;
        m.key = MakeKey(name, &m.directory);
        m.dataOffset = dataOffset;
        m.header = h;
        // The key is copied first because the move empties m. When two members share a key, as
        // stripped directories can cause, the later one replaces the earlier.
        const String key = m.key;
        m_members[key] = std::move(m);
    }
}

bool ZipArchive::Find(const char* name, std::int32_t* dataOffset, std::int32_t* size) const {
    if (!name) return false;
    String n(name);
    if (m_stripDirectories) {
        const std::size_t cut = n.find_last_of("/\\");
        if (cut != String::npos) n.erase(0, cut + 1);
    }
    if (m_lowerCaseNames) toLower(n);
    const auto it = m_members.find(n);
    if (it == m_members.end()) return false;
    const Member& m = it->second;
    // Method 0 means stored, so the file's bytes at the offset are the member's content.
    if (m.header.compressionMethod != 0) return false;
    // A stored member cannot be larger than its data.
    if (m.header.uncompressedSize > m.header.compressedSize) return false;
    // Both results are returned as signed 32-bit values, so larger ones are refused rather than
    // truncated.
    if (m.dataOffset > INT32_MAX || m.header.uncompressedSize > static_cast<std::uint32_t>(INT32_MAX)) return false;
    if (dataOffset) *dataOffset = static_cast<std::int32_t>(m.dataOffset);
    if (size) *size = static_cast<std::int32_t>(m.header.uncompressedSize);
    return true;
}

} // namespace zud
