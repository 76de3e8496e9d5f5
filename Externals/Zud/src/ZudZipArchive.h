// Index of the stored members of a ZIP-format file (local headers only; the
// central directory is not read). Signatures 0x04034B50 and the engine's own 0x05044C51.
#pragma once

#include "ZudFile.h"
#include "ZudObject.h"

#include <cstdint>

namespace zud {

class FileSystem;

class ZipArchive : public ZudObject {
public:
    static constexpr std::uint32_t kZipSignature = 0x04034B50;
    static constexpr std::uint32_t kOwnSignature = 0x05044C51;
    static constexpr std::uint32_t kLocalHeaderSize = 30;
    // Longer names are skipped.
    static constexpr std::int32_t kMaxNameLength = 1024;

    struct LocalHeader {
        std::uint32_t signature = 0;
        std::uint16_t versionNeeded = 0;
        std::uint16_t flags = 0;
        std::uint16_t compressionMethod = 0;
        std::uint16_t modTime = 0;
        std::uint16_t modDate = 0;
        std::uint32_t crc32 = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t uncompressedSize = 0;
        std::int16_t nameLength = 0;
        std::int16_t extraLength = 0;
    };

    struct Member {
        String fullName;
        String key;
        String directory;
        std::int64_t dataOffset = 0;
        LocalHeader header;
    };

    // Opens path through the file system (mode 6) and indexes it; an unreadable file gives an empty index.
    ZipArchive(FileSystem& fileSystem, const char* path, bool lowerCaseNames, bool stripDirectories);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    const String& GetPath() const { return m_path; }
    // Data offset and size of a stored member; false when absent or compressed.
    bool Find(const char* name, std::int32_t* dataOffset, std::int32_t* size) const;

    const Map<String, Member>& GetMembers() const { return m_members; }

private:
    void BuildIndex();
    String MakeKey(const String& name, String* directory) const;

    FileSystem& m_fileSystem;
    File* m_file = nullptr;
    String m_path;
    bool m_lowerCaseNames;
    bool m_stripDirectories;
    Map<String, Member> m_members;
};

} // namespace zud
