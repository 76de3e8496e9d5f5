// A read file over a block in memory, optionally owning the block together with its clones.
#pragma once

#include "IReadFile.h"
#include "zorvikString.h"

#include <memory>

namespace zorvik::io {

class CMemoryReadFile : public IReadFile {
public:
    // With deleteMemoryWhenDropped the block (malloc / EngineAlloc) is freed with the last clone.
    CMemoryReadFile(const void* memory, s32 size, const char* fileName, bool deleteMemoryWhenDropped);

    s32 read(void* buffer, u32 sizeToRead) override;
    using IReadFile::readAsync;
    bool readAsync(void* buffer, u32 sizeToRead, s32 offset, ReadAsyncCallback callback, void* userData) override;
    bool seek(s32 finalPos, bool relativeMovement = false) override;
    IReadFile* clone(bool keepPosition) override;
    s32 getSize() const override { return m_size; }
    s32 getPos() const override { return m_pos; }
    const char* getPathName() const override { return m_fileName.c_str(); }
    const char* getFileName() const override { return m_fileName.c_str(); }
    const void* getMemoryBuffer(u32* pos = nullptr) const override;
    bool isMemoryFile() const override { return true; }
    s32 readAt(void* buffer, u32 sizeToRead, s32 offset) override;

private:
    CMemoryReadFile(const CMemoryReadFile& other, bool keepPosition);

    const u8* m_buffer;
    std::shared_ptr<const void> m_owner;
    s32 m_size;
    s32 m_pos = 0;
    core::stringc m_fileName;
};

} // namespace zorvik::io
