// Interface every engine writer writes through.
#pragma once

#include "IReferenceCounted.h"

namespace zorvik::io {

class IWriteFile : public IReferenceCounted {
public:
    virtual s32 write(const void* buffer, u32 sizeToWrite) = 0;
    virtual void flush() = 0;
    virtual bool seek(s32 finalPos, bool relativeMovement = false) = 0;
    virtual s32 getPos() const = 0;
    virtual const char* getFileName() const = 0;
    virtual const char* getPathName() const = 0;
};

// Disk write file, or null when the file can't be opened.
IWriteFile* createWriteFile(const char* fileName, bool append);

} // namespace zorvik::io
