// Disk read file: a shared stream opened through the file index and the working
// directory; files found in the index have their first four bytes unscrambled.
#pragma once

#include "IReadFile.h"
#include "zorvikString.h"

namespace zorvik::io {

struct SFileHandle;

class CReadFile : public IReadFile {
public:
    explicit CReadFile(const char* fileName);
    ~CReadFile() override;

    s32 read(void* buffer, u32 sizeToRead) override;
    using IReadFile::readAsync;
    bool readAsync(void* buffer, u32 sizeToRead, s32 offset, ReadAsyncCallback callback, void* userData) override;
    bool seek(s32 finalPos, bool relativeMovement = false) override;
    IReadFile* clone(bool keepPosition) override;
    s32 getSize() const override { return m_size; }
    s32 getPos() const override;
    const char* getPathName() const override;
    const char* getFileName() const override { return m_fileName.c_str(); }
    s32 readAt(void* buffer, u32 sizeToRead, s32 offset) override;

    bool isOpen() const { return m_handle != nullptr; }
    bool unscramblesHeader() const { return m_unscrambleHeader; }
    // Positioned read on the stream's descriptor (any thread); -1 on error with errno set.
    s64 readAtRaw(void* buffer, u32 sizeToRead, s64 offset) const;

protected:
    void open();

    SFileHandle* m_handle = nullptr;
    s32 m_size = 0;
    core::stringc m_fileName;
    bool m_unscrambleHeader = false;
};

} // namespace zorvik::io
