/*
 * Provides sound bytes from memory or from a file and creates streams that are handed a pointer to
 * their source. A file source must have its path set and be prepared before it can give a stream,
 * because it refuses while its size is 0.
 */
#include "ZudDataSource.h"

#include "ZudFileSystem.h"
#include "ZudInputStream.h"

#include <cstring>

namespace zud {

void DataSource::DestroyStream(InputStream* stream) { delete stream; }

DataSourceMemory::DataSourceMemory(const MemoryBufferDesc* desc) {
    if (!desc) return;
    m_size = desc->size > 0 ? desc->size : 0;
    m_owns = desc->copy != 0;
    if (!m_owns) {
        // The const is cast away because one pointer serves borrowed and owned blocks; GetData
        // hands it out as const again.
        m_data = static_cast<std::uint8_t*>(const_cast<void*>(desc->data));
        return;
    }
    if (m_size <= 0) return;
    m_data = static_cast<std::uint8_t*>(ZudAlloc(static_cast<std::size_t>(m_size)));
    if (!m_data) {
        m_size = 0;
        return;
    }
    if (desc->data)
        std::memcpy(m_data, desc->data, static_cast<std::size_t>(m_size));
    else
        std::memset(m_data, 0, static_cast<std::size_t>(m_size));
}

DataSourceMemory::~DataSourceMemory() {
    if (m_data && m_owns) ZudFree(m_data);
}

InputStream* DataSourceMemory::CreateStream() {
    if (!m_data) return nullptr;
    return new InputStreamMemory(this);
}

void DataSourceFile::Prepare() {
    m_size = 0;
    m_fileSystem = FileSystem::GetInstance();
    if (m_path.empty() || !m_fileSystem) return;
    File* file = m_fileSystem->Open(m_path.c_str(), 6);
    if (!file) return;
    if (file->Seek(0, 2) == 0) {
        const long end = file->Tell();
        // The position after seeking to the end is the size; an empty file or one beyond 32 bits
        // leaves 0.
        if (end > 0 && end <= INT32_MAX) m_size = static_cast<std::int32_t>(end);
    }
    m_fileSystem->CloseFile(file);
}

InputStream* DataSourceFile::CreateStream() {
    if (m_size < 1) return nullptr;
    return new InputStreamFile(this);
}

DataSource* CreateMemoryDataSource(const void* desc) {
    return new DataSourceMemory(static_cast<const MemoryBufferDesc*>(desc));
}

DataSource* CreateFileDataSource(const void* path) {
    // The caller gets an object even when the path is null or cannot be opened; CreateStream then
    // returns null.
    auto* source = new DataSourceFile();
    if (path) {
        source->SetPath(static_cast<const char*>(path));
        source->Prepare();
    }
    return source;
}

} // namespace zud
