// Where a sound's bytes live: a block of memory or a file of the engine's file layer.
// Each data source hands out input streams, one read position each.
#pragma once

#include "ZudObject.h"

#include <cstdint>

namespace zud {

class FileSystem;
class InputStream;

class DataSource : public ZudObject {
public:
    virtual ~DataSource() = default;
    // Makes the source ready and sets its size.
    virtual void Prepare() = 0;
    virtual void Release() {}
    virtual std::int32_t GetSize() = 0;
    // A new stream at position 0, or null.
    virtual InputStream* CreateStream() = 0;
    // Destroys a stream this source created; null is ignored.
    virtual void DestroyStream(InputStream* stream);
    virtual bool IsFileBased() = 0;
};

struct MemoryBufferDesc {
    const void* data;
    std::int32_t size;
    // 0: borrow the caller's bytes (kept alive by the caller); otherwise copy them.
    std::uint8_t copy;
};

class DataSourceMemory : public DataSource {
public:
    // Null gives the empty source.
    explicit DataSourceMemory(const MemoryBufferDesc* desc);
    ~DataSourceMemory() override;
    DataSourceMemory(const DataSourceMemory&) = delete;
    DataSourceMemory& operator=(const DataSourceMemory&) = delete;

    void Prepare() override {}
    std::int32_t GetSize() override { return m_size; }
    InputStream* CreateStream() override;
    bool IsFileBased() override { return false; }

    const std::uint8_t* GetData() const { return m_data; }
    bool OwnsData() const { return m_owns; }

private:
    std::int32_t m_size = 0;
    std::uint8_t* m_data = nullptr;
    bool m_owns = true;
};

class DataSourceFile : public DataSource {
public:
    DataSourceFile() = default;

    // Measures the file; a file that cannot be opened leaves size 0.
    void Prepare() override;
    std::int32_t GetSize() override { return m_size; }
    InputStream* CreateStream() override;
    bool IsFileBased() override { return true; }

    void SetPath(const char* path) { m_path = path ? path : ""; }
    const String& GetPath() const { return m_path; }
    FileSystem* GetFileSystem() const { return m_fileSystem; }

private:
    std::int32_t m_size = 0;
    String m_path;
    FileSystem* m_fileSystem = nullptr;
};

// Creators registered by the engine: type 0 memory (a MemoryBufferDesc or null), type 1 file (a path).
using DataSourceCreator = DataSource* (*)(const void* params);
DataSource* CreateMemoryDataSource(const void* desc);
DataSource* CreateFileDataSource(const void* path);

} // namespace zud
