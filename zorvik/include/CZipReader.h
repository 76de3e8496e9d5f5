// Zip archives read by their local headers; stored members open as windows on
// the archive, deflated members are inflated whole into memory.
#pragma once

#include "IFileArchive.h"
#include "zorvikString.h"

namespace zorvik::io {

class IReadFile;

inline constexpr u32 kZipLocalHeaderSignature = 0x04034B50;
inline constexpr u32 kZipCentralHeaderSignature = 0x02014B50;
inline constexpr u32 kZipEndRecordSignature = 0x06054B50;
inline constexpr u32 kZipDataDescriptorSignature = 0x08074B50;
inline constexpr s32 kZipLocalHeaderSize = 30;
inline constexpr s32 kZipCentralHeaderSize = 46;
inline constexpr s32 kZipEndRecordSize = 22;
inline constexpr u16 kZipFlagDataDescriptor = 0x0008;

// The 30-byte local file header, decoded.
struct SZipFileHeader {
    u32 signature = 0;
    u16 versionNeeded = 0;
    u16 flags = 0;
    s16 compressionMethod = 0;
    u16 modTime = 0;
    u16 modDate = 0;
    u32 crc32 = 0;
    u32 compressedSize = 0;
    u32 uncompressedSize = 0;
    u16 fileNameLength = 0;
    u16 extraFieldLength = 0;
};

struct SZipFileEntry {
    core::stringc fullName;
    // The name after the last '/', or the full name when paths are kept.
    core::stringc simpleName;
    core::stringc path;
    s32 dataPos = 0;
    SZipFileHeader header;
};

class CZipReader : public IFileArchive {
public:
    // Takes a reference to file. concurrentReaders > 0 gives stored members opened
    // together their own archive handles.
    CZipReader(IReadFile* file, bool ignoreCase, bool ignorePaths, u32 concurrentReaders);
    // Opens the archive as a disk file by name (mounted archives are not searched).
    CZipReader(const char* fileName, bool ignoreCase, bool ignorePaths, u32 concurrentReaders);
    ~CZipReader() override;

    IReadFile* openFile(const char* name) override;
    s32 findFile(const char* name) override;
    const char* getArchiveName() const override;

    IReadFile* openFileByIndex(s32 index);
    // Releases spare pool handles; returns how many.
    s32 trimReaders();

    s32 getFileCount() const { return static_cast<s32>(m_entries.size()); }
    const SZipFileEntry& getEntry(s32 index) const { return m_entries[index]; }
    IReadFile* getArchiveFile() const { return m_file; }
    void setMounted(bool mounted);
    bool isMounted() const { return (m_flags & FLAG_MOUNTED) != 0; }
    u32 getOpenStoredCount() const { return m_openCount; }
    s32 getPoolSize() const { return static_cast<s32>(m_pool.size()); }

protected:
    // No archive file and no entries (folder archives).
    CZipReader(bool ignoreCase, bool ignorePaths);

    enum {
        FLAG_MOUNTED = 1,
        FLAG_IGNORE_CASE = 2,
        FLAG_IGNORE_PATHS = 4,
        FLAG_CONCURRENT = 8,
        // The archive file reads at an offset without using its position.
        FLAG_POSITIONAL = 16,
    };

    IReadFile* m_file = nullptr;
    u32 m_flags = 0;

private:
    friend class CZipReadFile;

    struct SCentralSizes;
    void scanLocalFileHeaders();
    void sortEntries();
    bool lookUpCentralDirectory(s64 localHeaderPos, SZipFileHeader& header);
    bool loadCentralDirectory();
    IReadFile* openDeflated(const SZipFileEntry& entry);
    IReadFile* openStored(const SZipFileEntry& entry);
    void releaseSlot(u32 slot);

    core::array<SZipFileEntry> m_entries;
    core::array<IReadFile*> m_pool;
    u32 m_openCount = 0;
    // Central directory sizes by local header position, read only for members with a data descriptor.
    core::array<SCentralSizes>* m_central = nullptr;
    bool m_centralLoaded = false;
};

// True when the file starts with the local-header signature; the position is kept.
bool isZipFile(IReadFile* file);

} // namespace zorvik::io
