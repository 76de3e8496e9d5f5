// A window on a byte range of another read file. Reads are positioned reads on
// the parent, so windows sharing one parent never disturb each other.
#pragma once

#include "IReadFile.h"
#include "zorvikString.h"

namespace zorvik::io {

class CLimitReadFile : public IReadFile {
public:
    // The window starts at the parent's current position. fullName null: the parent's
    // file name, "/" and ownName. With cloneParent the window keeps its own clone of the parent.
    CLimitReadFile(IReadFile* parent, s32 windowSize, const char* ownName, const char* fullName, bool cloneParent);
    // The window starts at start; parent is referenced as it is.
    CLimitReadFile(IReadFile* parent, s32 start, s32 windowSize, const char* ownName, const char* fullName);
    ~CLimitReadFile() override;

    s32 read(void* buffer, u32 sizeToRead) override;
    using IReadFile::readAsync;
    bool readAsync(void* buffer, u32 sizeToRead, s32 offset, ReadAsyncCallback callback, void* userData) override;
    bool seek(s32 finalPos, bool relativeMovement = false) override;
    IReadFile* clone(bool keepPosition) override;
    s32 getSize() const override { return m_end - m_start; }
    s32 getPos() const override { return m_pos - m_start; }
    const char* getPathName() const override { return m_names.c_str(); }
    const char* getFileName() const override { return m_names.c_str() + m_fullNameAt; }
    s32 readAt(void* buffer, u32 sizeToRead, s32 offset) override;

    IReadFile* getParent() const { return m_parent; }

private:
    void init(s32 start, s32 windowSize, const char* ownName, const char* fullName);

    // The own name, a zero, then the full name: one block for both.
    core::stringc m_names;
    size_t m_fullNameAt = 0;
    s32 m_start = 0;
    s32 m_end = 0;
    IReadFile* m_parent = nullptr;
    s32 m_pos = 0;
};

} // namespace zorvik::io
