// An archive the file system can mount: it finds and opens files by name.
#pragma once

#include "IReferenceCounted.h"

namespace zorvik::io {

class IReadFile;

class IFileArchive : public IReferenceCounted {
public:
    // A new read file for the name, or null.
    virtual IReadFile* openFile(const char* name) = 0;
    // An entry index (or 1 for folders) when the name is held, else -1.
    virtual s32 findFile(const char* name) = 0;
    // The name removeFileArchive matches: the archive file's path name, or the folder text.
    virtual const char* getArchiveName() const = 0;
};

} // namespace zorvik::io
