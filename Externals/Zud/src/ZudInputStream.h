// One read position over one data source.
#pragma once

#include "ZudObject.h"

#include <cstdint>

namespace zud {

class DataSource;
class DataSourceFile;
class DataSourceMemory;
class File;

class InputStream : public ZudObject {
public:
    explicit InputStream(DataSource* source) : m_source(source) {}
    virtual ~InputStream() = default;
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // Makes sure the underlying file is open; false when opening failed.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Origin 0 start, 1 current, 2 end; 0 on success, -1 on failure.
    virtual int Seek(std::int32_t offset, int origin) = 0;
    virtual bool IsSeekable() { return true; }
    // -1 when unknown.
    virtual std::int32_t Tell() = 0;
    virtual std::int32_t Read(void* buffer, std::int32_t bytes) = 0;
    // Like Read, but a memory stream points *buffer at its own bytes instead of copying.
    virtual std::int32_t ReadDirect(void** buffer, std::int32_t bytes) = 0;
    virtual bool IsEnd() = 0;
    virtual bool SupportsDirectRead() = 0;

    DataSource* GetSource() const { return m_source; }

protected:
    // Size of the source, 0 without one.
    std::int32_t SourceSize() const;

    DataSource* m_source;
};

class InputStreamMemory : public InputStream {
public:
    explicit InputStreamMemory(DataSourceMemory* source);

    bool Open() override { return true; }
    void Close() override {}
    int Seek(std::int32_t offset, int origin) override;
    std::int32_t Tell() override { return m_position; }
    std::int32_t Read(void* buffer, std::int32_t bytes) override;
    std::int32_t ReadDirect(void** buffer, std::int32_t bytes) override;
    bool IsEnd() override { return m_position == SourceSize(); }
    bool SupportsDirectRead() override { return true; }

private:
    const std::uint8_t* Data() const;

    std::int32_t m_position = 0;
};

class InputStreamFile : public InputStream {
public:
    // Opens its own handle on the source's path at once (a failed open leaves no handle).
    explicit InputStreamFile(DataSourceFile* source);
    ~InputStreamFile() override;

    bool Open() override;
    void Close() override;
    int Seek(std::int32_t offset, int origin) override;
    std::int32_t Tell() override;
    std::int32_t Read(void* buffer, std::int32_t bytes) override;
    std::int32_t ReadDirect(void** buffer, std::int32_t bytes) override;
    bool IsEnd() override;
    bool SupportsDirectRead() override { return false; }

    File* GetFile() const { return m_file; }

private:
    static constexpr std::int32_t kUnknown = -1;

    DataSourceFile* FileSource() const;
    // Fills the cached position from the handle when it is unknown.
    std::int32_t KnownPosition();

    File* m_file = nullptr;
    std::int32_t m_position = kUnknown;
};

} // namespace zud
