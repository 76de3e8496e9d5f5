// A write file into a growable byte array.
#pragma once

#include "IWriteFile.h"
#include "zorvikString.h"

namespace zorvik::io {

class CMemoryWriteFile : public IWriteFile {
public:
    explicit CMemoryWriteFile(u32 initialCapacity = 0);

    s32 write(const void* buffer, u32 sizeToWrite) override;
    void flush() override {}
    // Positions below 0 are refused. Moving past the end extends the data with zero
    // bytes up to and including the new position.
    bool seek(s32 finalPos, bool relativeMovement = false) override;
    s32 getPos() const override { return m_pos; }
    const char* getFileName() const override { return "<memory>"; }
    const char* getPathName() const override { return "<memory>"; }

    const u8* getData() const { return m_data.data(); }
    s32 getSize() const { return static_cast<s32>(m_data.size()); }

private:
    void extendTo(size_t size, size_t capacity);

    s32 m_pos = 0;
    core::array<u8> m_data;
};

} // namespace zorvik::io
