// PAK archives: a 12-byte header pointing at a directory of 64-byte entries.
#pragma once

#include "IFileArchive.h"
#include "zorvikString.h"

namespace zorvik::io {

class IReadFile;

inline constexpr s32 kPakHeaderSize = 12;
inline constexpr s32 kPakEntrySize = 64;
inline constexpr s32 kPakNameSize = 56;

struct SPakFileEntry {
    core::stringc fullName;
    core::stringc simpleName;
    core::stringc path;
    u32 offset = 0;
    u32 length = 0;
};

class CPakReader : public IFileArchive {
public:
    // Takes a reference to file; a null file or an unrecognised header gives an empty reader.
    CPakReader(IReadFile* file, bool ignoreCase, bool ignorePaths);
    ~CPakReader() override;

    IReadFile* openFile(const char* name) override;
    s32 findFile(const char* name) override;
    const char* getArchiveName() const override;

    s32 getFileCount() const { return static_cast<s32>(m_entries.size()); }
    const SPakFileEntry& getEntry(s32 index) const { return m_entries[index]; }
    IReadFile* getArchiveFile() const { return m_file; }

private:
    void scan();

    IReadFile* m_file = nullptr;
    u8 m_header[kPakHeaderSize] = {};
    core::array<SPakFileEntry> m_entries;
    bool m_ignoreCase;
    bool m_ignorePaths;
};

} // namespace zorvik::io
