// Interface every engine loader reads through.
#pragma once

#include "IReferenceCounted.h"

namespace zorvik::io {

class IReadFile;

// (bytes read, error, file, user data)
using ReadAsyncCallback = void (*)(s32 result, s32 error, IReadFile* file, void* userData);

class IReadFile : public IReferenceCounted {
public:
    virtual s32 read(void* buffer, u32 sizeToRead) = 0;
    // Reads at the current position.
    virtual bool readAsync(void* buffer, u32 sizeToRead, ReadAsyncCallback callback, void* userData) {
        return readAsync(buffer, sizeToRead, getPos(), callback, userData);
    }
    virtual bool readAsync(void* buffer, u32 sizeToRead, s32 offset, ReadAsyncCallback callback, void* userData) = 0;
    virtual bool seek(s32 finalPos, bool relativeMovement = false) = 0;
    // A new read file over the same data, at the same position when keepPosition.
    virtual IReadFile* clone(bool keepPosition) = 0;
    virtual s32 getSize() const = 0;
    virtual s32 getPos() const = 0;
    virtual const char* getPathName() const = 0;
    virtual const char* getFileName() const = 0;
    // The block of a memory file (and its current position through pos), else null.
    virtual const void* getMemoryBuffer(u32* pos = nullptr) const { return nullptr; }
    virtual s32 reserved() const { return 0; }
    virtual bool isMemoryFile() const { return false; }
    // Reads at an absolute offset without moving the position; safe on a file shared
    // between threads when the file kind supports it (disk and memory files, windows on them).
    virtual s32 readAt(void* buffer, u32 sizeToRead, s32 offset);

    bool isAsyncBusy() const { return m_asyncBusy; }
    void setAsyncBusy(bool busy) { m_asyncBusy = busy; }

protected:
    volatile bool m_asyncBusy = false;
};

// Disk read file, or null when the file can't be opened.
IReadFile* createReadFile(const char* fileName);
// A window of windowSize bytes of parent starting at its current position.
IReadFile* createLimitReadFile(const char* fileName, IReadFile* parent, s32 windowSize);
// A read file over memory; with deleteMemoryWhenDropped the block (from EngineAlloc / malloc)
// is freed when the last file sharing it is dropped.
IReadFile* createMemoryReadFile(const void* memory, s32 size, const char* fileName, bool deleteMemoryWhenDropped);

// Disk reads asked with readAsync run on an I/O thread; their callbacks run here, on the
// calling thread (the device calls this each step on the main thread), in request order.
// Returns the number of callbacks run.
s32 dispatchAsyncReadCompletions();
// True while a disk read asked with readAsync has not had its callback run.
bool hasPendingAsyncReads();

} // namespace zorvik::io
