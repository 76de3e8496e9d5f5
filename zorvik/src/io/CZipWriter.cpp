#include "CZipWriter.h"

#include "ByteOrder.h"
#include "CZipReader.h"
#include "IWriteFile.h"
#include "os.h"

#include <zlib.h>

namespace zorvik::io {

namespace {
constexpr u16 kVersion = 10;
// 1980-01-01 00:00, the first date the format can hold.
constexpr u16 kModTime = 0;
constexpr u16 kModDate = (1 << 5) | 1;
constexpr u32 kMaxMembers = 0xFFFF;
} // namespace

u32 zipCrc32(const void* data, u32 size, u32 crc) {
    return static_cast<u32>(::crc32(crc, static_cast<const Bytef*>(data), size));
}

CZipWriter::CZipWriter(IWriteFile* file) : m_file(file) {}

CZipWriter::~CZipWriter() { finish(); }

bool CZipWriter::addFile(const core::stringc& name, const void* data, u32 size) {
    if (m_finished || !m_file) return false;
    if (name.size() > 0xFFFF) {
        os::Log::write("Zip member name too long", name.substr(0, 64).c_str(), 3);
        return false;
    }
    if (m_names.size() >= kMaxMembers) {
        os::Log::write("Too many zip members", name.c_str(), 3);
        return false;
    }
    const u64 localSize = static_cast<u64>(kZipLocalHeaderSize) + name.size() + size;
    const u64 centralSize = static_cast<u64>(kZipCentralHeaderSize) + name.size();
    // The central directory's offset and size must fit 32 bits too.
    if (static_cast<u64>(m_localOffset) + localSize + m_centralSize + centralSize > 0xFFFFFFFFull) {
        os::Log::write("Zip archive too large", name.c_str(), 3);
        return false;
    }
    if (size && !data) return false;

    const u32 crc = zipCrc32(data, size);
    const u16 nameLength = static_cast<u16>(name.size());

    u8 local[kZipLocalHeaderSize];
    writeLE32(local, kZipLocalHeaderSignature);
    writeLE16(local + 4, kVersion);
    writeLE16(local + 6, 0);
    writeLE16(local + 8, 0);
    writeLE16(local + 10, kModTime);
    writeLE16(local + 12, kModDate);
    writeLE32(local + 14, crc);
    writeLE32(local + 18, size);
    writeLE32(local + 22, size);
    writeLE16(local + 26, nameLength);
    writeLE16(local + 28, 0);

    u8 central[kZipCentralHeaderSize];
    writeLE32(central, kZipCentralHeaderSignature);
    writeLE16(central + 4, kVersion);
    writeLE16(central + 6, kVersion);
    writeLE16(central + 8, 0);
    writeLE16(central + 10, 0);
    writeLE16(central + 12, kModTime);
    writeLE16(central + 14, kModDate);
    writeLE32(central + 16, crc);
    writeLE32(central + 20, size);
    writeLE32(central + 24, size);
    writeLE16(central + 28, nameLength);
    writeLE16(central + 30, 0);
    writeLE16(central + 32, 0);
    writeLE16(central + 34, 0);
    writeLE16(central + 36, 0);
    writeLE32(central + 38, 0);
    writeLE32(central + 42, m_localOffset);

    const bool written = m_file->write(local, kZipLocalHeaderSize) == kZipLocalHeaderSize &&
                         (nameLength == 0 || m_file->write(name.data(), nameLength) == nameLength) &&
                         (size == 0 || static_cast<u32>(m_file->write(data, size)) == size);
    // Record the member even after a failed write so the directory matches what the offsets claim.
    m_centralRecords.insert(m_centralRecords.end(), central, central + kZipCentralHeaderSize);
    m_names.push_back(name);
    m_centralSize += static_cast<u32>(centralSize);
    m_localOffset += static_cast<u32>(localSize);
    if (!written) {
        m_failed = true;
        os::Log::write("Error writing zip member", name.c_str(), 3);
    }
    return written;
}

void CZipWriter::finish() {
    if (m_finished) return;
    m_finished = true;
    if (!m_file) return;
    for (size_t i = 0; i < m_names.size(); ++i) {
        m_file->write(&m_centralRecords[i * kZipCentralHeaderSize], kZipCentralHeaderSize);
        if (!m_names[i].empty()) m_file->write(m_names[i].data(), static_cast<u32>(m_names[i].size()));
    }
    u8 end[kZipEndRecordSize];
    const u16 count = static_cast<u16>(m_names.size());
    writeLE32(end, kZipEndRecordSignature);
    writeLE16(end + 4, 0);
    writeLE16(end + 6, 0);
    writeLE16(end + 8, count);
    writeLE16(end + 10, count);
    writeLE32(end + 12, m_centralSize);
    writeLE32(end + 16, m_localOffset);
    writeLE16(end + 20, 0);
    m_file->write(end, kZipEndRecordSize);
    m_file->flush();
}

} // namespace zorvik::io
