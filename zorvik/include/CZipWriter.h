// Writes a zip archive of stored members; the central directory and end record
// are written when the writer is destroyed.
#pragma once

#include "IReferenceCounted.h"
#include "zorvikString.h"

namespace zorvik::io {

class IWriteFile;

class CZipWriter : public IReferenceCounted {
public:
    // The writer takes no reference; file must stay alive, and be empty, until the writer is destroyed.
    explicit CZipWriter(IWriteFile* file);
    ~CZipWriter() override;

    // Writes one stored member. False (nothing written) when the name, the data or the
    // archive would not fit the format's 16-bit and 32-bit fields, or when a write fails.
    bool addFile(const core::stringc& name, const void* data, u32 size);

    // Writes the central directory and the end record and flushes; later calls do nothing.
    void finish();
    bool isFinished() const { return m_finished; }
    s32 getFileCount() const { return static_cast<s32>(m_names.size()); }
    // A member write came up short; the archive is damaged.
    bool hasFailed() const { return m_failed; }

private:
    IWriteFile* m_file;
    bool m_finished = false;
    u32 m_localOffset = 0;
    u32 m_centralSize = 0;
    core::array<u8> m_centralRecords;
    core::array<core::stringc> m_names;
    bool m_failed = false;
};

// The zip format's CRC-32 (reflected 0x04C11DB7, initial all ones, final complement).
u32 zipCrc32(const void* data, u32 size, u32 crc = 0);

} // namespace zorvik::io
