/*
 * Reads bytes from a data source, either out of its memory block or through a file handle. The
 * memory stream keeps an exact position and clips reads to the source's size. The file stream
 * opens its handle on construction and caches the handle's position, asking the handle again
 * whenever the cache is unknown. Both check a seek against the source's size before anything
 * moves.
 */
#include "ZudInputStream.h"

#include "ZudDataSource.h"
#include "ZudFileSystem.h"

#include <algorithm>
#include <cstring>

namespace zud {

std::int32_t InputStream::SourceSize() const { return m_source ? m_source->GetSize() : 0; }

InputStreamMemory::InputStreamMemory(DataSourceMemory* source) : InputStream(source) {}

const std::uint8_t* InputStreamMemory::Data() const {
    return m_source ? static_cast<DataSourceMemory*>(m_source)->GetData() : nullptr;
}

int InputStreamMemory::Seek(std::int32_t offset, int origin) {
    const std::int64_t size = SourceSize();
    std::int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<std::int64_t>(m_position) + offset; break;
    case 2: target = size + offset; break;
    default: target = m_position; break;
    }
    // The end itself is a valid target. The sum is 64-bit, so a large offset can't wrap back into
    // range, and a refused seek keeps the old position.
    if (target < 0 || target > size) return -1;
    m_position = static_cast<std::int32_t>(target);
    return 0;
}

std::int32_t InputStreamMemory::Read(void* buffer, std::int32_t bytes) {
    const std::uint8_t* data = Data();
    if (!m_source || !buffer || !data || bytes <= 0) return 0;
    // At position 90 of 100, a request for 20 bytes gives 10.
    const std::int32_t n = std::min(SourceSize() - m_position, bytes);
    if (n <= 0) return 0;
    std::memcpy(buffer, data + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}

std::int32_t InputStreamMemory::ReadDirect(void** buffer, std::int32_t bytes) {
    const std::uint8_t* data = Data();
    if (!m_source || !buffer || !data || bytes < 1) return 0;
    const std::int32_t n = std::min(SourceSize() - m_position, bytes);
    *buffer = const_cast<std::uint8_t*>(data + m_position);
    // By now *buffer points at the current position, even at the end, where 0 is returned.
    if (n <= 0) return 0;
    m_position += n;
    return n;
}

InputStreamFile::InputStreamFile(DataSourceFile* source) : InputStream(source) { Open(); }

InputStreamFile::~InputStreamFile() { Close(); }

DataSourceFile* InputStreamFile::FileSource() const { return static_cast<DataSourceFile*>(m_source); }

bool InputStreamFile::Open() {
    if (!m_source) return true;
    if (m_file) return true;
    FileSystem* fs = FileSource()->GetFileSystem();
    if (!fs) fs = FileSystem::GetInstance();
    m_file = fs->Open(FileSource()->GetPath().c_str(), 6);
    m_position = kUnknown;
    return m_file != nullptr;
}

void InputStreamFile::Close() {
    if (!m_file) return;
    // The file system is chosen as in Open, so the handle goes back to where it came from. The
    // source is used here and must outlive the stream's handle.
    FileSystem* fs = m_source ? FileSource()->GetFileSystem() : nullptr;
    if (!fs) fs = FileSystem::GetInstance();
    fs->CloseFile(m_file);
    m_file = nullptr;
    m_position = kUnknown;
}

std::int32_t InputStreamFile::KnownPosition() {
    if (m_position == kUnknown && m_file) {
        const long p = m_file->Tell();
        m_position = p >= 0 && p <= INT32_MAX ? static_cast<std::int32_t>(p) : kUnknown;
    }
    return m_position;
}

int InputStreamFile::Seek(std::int32_t offset, int origin) {
    if (!m_file) return -1;
    const std::int64_t size = SourceSize();
    std::int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<std::int64_t>(KnownPosition()) + offset; break;
    case 2: target = size + offset; break;
    default: target = KnownPosition(); break;
    }
    if (target < 0 || target > size) {
        // A failed seek drops the cache, so the next query asks the handle where it is.
        m_position = kUnknown;
        return -1;
    }
    if (m_file->Seek(static_cast<long>(target), 0) != 0) {
        m_position = kUnknown;
        return -1;
    }
    m_position = static_cast<std::int32_t>(target);
    return 0;
}

std::int32_t InputStreamFile::Tell() {
    if (!m_file) return -1;
    return KnownPosition();
}

std::int32_t InputStreamFile::Read(void* buffer, std::int32_t bytes) {
    if (!m_file || !buffer || bytes < 1) return 0;
    // Fetched before the read so that the cache can be advanced by the bytes read.
    KnownPosition();
    const std::size_t n = m_file->Read(buffer, 1, static_cast<std::size_t>(bytes));
    if (m_position != kUnknown) m_position += static_cast<std::int32_t>(n);
    return static_cast<std::int32_t>(n);
}

std::int32_t InputStreamFile::ReadDirect(void** buffer, std::int32_t bytes) {
    if (!buffer) return 0;
    // Nothing is redirected here: *buffer must already point to room for the requested bytes.
    return Read(*buffer, bytes);
}

bool InputStreamFile::IsEnd() {
    if (!m_file) return true;
    const std::int32_t p = KnownPosition();
    // An unknown position counts as the end, so a loop that reads until the end stops.
    if (p == kUnknown) return true;
    return p >= SourceSize();
}

} // namespace zud
