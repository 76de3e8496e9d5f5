// Files of the sound engine's file layer: plain files and members of the mounted archive.
// Every operation goes through the process-wide I/O hooks.
#pragma once

#include "ZudObject.h"

#include <cstddef>
#include <cstdint>

namespace zud {

// The process-wide I/O hooks; all null until the file system is created.
struct FileHooks {
    std::size_t (*read)(void* buffer, std::size_t size, std::size_t count, void* handle);
    std::size_t (*write)(const void* buffer, std::size_t size, std::size_t count, void* handle);
    // Origin 1 from the current position, 2 from the end, anything else from the start; 0 on success.
    int (*seek)(void* handle, long offset, int origin);
    long (*tell)(void* handle);
    // Mode numbers 0..11 (see OpenModeString); any other mode opens nothing.
    void* (*open)(const char* path, int mode);
    void (*close)(void* handle);
};

const FileHooks& GetFileHooks();
// Installs the C library's stdio functions; done once by the file system's creation.
void InstallDefaultFileHooks();
// The fopen mode of a mode number, or null for an unknown one.
const char* OpenModeString(int mode);

class File : public ZudObject {
public:
    virtual ~File() = default;
    // Elements read.
    virtual std::size_t Read(void* buffer, std::size_t size, std::size_t count) = 0;
    // 0 on success, -1 on failure.
    virtual int Seek(long offset, int origin) = 0;
    virtual long Tell() = 0;
    virtual std::size_t Write(const void* buffer, std::size_t size, std::size_t count) = 0;
    virtual void* GetHandle() = 0;
};

class StdioFile : public File {
public:
    explicit StdioFile(void* handle) : m_handle(handle) {}

    std::size_t Read(void* buffer, std::size_t size, std::size_t count) override;
    int Seek(long offset, int origin) override;
    long Tell() override;
    std::size_t Write(const void* buffer, std::size_t size, std::size_t count) override;
    void* GetHandle() override { return m_handle; }

    // 0: a plain file.
    std::uint8_t GetKind() const { return m_kind; }

private:
    void* m_handle;
    std::uint8_t m_kind = 0;
};

// A stored member read in place from the archive file through its own handle.
class ArchiveEntryFile : public File {
public:
    ArchiveEntryFile(void* handle, std::int32_t start, std::int32_t size)
        : m_handle(handle), m_start(start), m_size(size) {}

    std::size_t Read(void* buffer, std::size_t size, std::size_t count) override;
    int Seek(long offset, int origin) override;
    long Tell() override { return m_position; }
    // Members are read-only.
    std::size_t Write(const void*, std::size_t, std::size_t) override { return 0; }
    void* GetHandle() override { return m_handle; }

    std::int32_t GetMemberSize() const { return m_size; }
    // 1: an archive member.
    std::uint8_t GetKind() const { return m_kind; }

private:
    void* m_handle;
    std::uint8_t m_kind = 1;
    std::int32_t m_start;
    std::int32_t m_size;
    std::int32_t m_position = 0;
};

} // namespace zud
