// Disk write file. Writes never resolve through the file index: the bytes land,
// unscrambled, in the file named.
#pragma once

#include "IWriteFile.h"
#include "zorvikString.h"

namespace zorvik::io {

struct SFileHandle;

class CWriteFile : public IWriteFile {
public:
    CWriteFile(const char* fileName, bool append);
    ~CWriteFile() override;

    s32 write(const void* buffer, u32 sizeToWrite) override;
    void flush() override;
    bool seek(s32 finalPos, bool relativeMovement = false) override;
    s32 getPos() const override;
    const char* getFileName() const override { return m_fileName.c_str(); }
    const char* getPathName() const override;

    bool isOpen() const { return m_handle != nullptr; }
    s32 getSizeAtOpen() const { return m_size; }

private:
    core::stringc m_fileName;
    SFileHandle* m_handle = nullptr;
    s32 m_size = 0;
};

} // namespace zorvik::io
