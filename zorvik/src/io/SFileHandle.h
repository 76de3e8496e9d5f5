// The shared open stream behind disk files, the low-level open and the
// process-wide working-directory text.
#pragma once

#include "zorvikString.h"

#include <cstdio>

namespace zorvik::io {

inline constexpr s32 kWorkingDirectorySize = 1024;

struct SFileHandle {
    s32 referenceCount = 1;
    FILE* stream = nullptr;
    // The path actually opened.
    core::stringc path;
    // Start of the file-name part of path; -1 unless path holds a separator before its end.
    s32 fileNamePos = -1;
    bool foundInIndex = false;

    void grab() { ++referenceCount; }
    // The last reference closes the stream.
    void drop();
};

// Opens name with an fopen mode. With useIndex (reads) the name is first looked up in the
// file index; relative names are prefixed with the working-directory text. Null on failure
// and for an empty name.
SFileHandle* openFileHandle(const char* name, const char* mode, bool useIndex = true);

// The lookup key of a name: no leading "./", no working-directory prefix, '/' separators.
core::stringc makeFileIndexKey(const char* name);

// The process-wide working-directory text (at most 1023 characters).
const char* getWorkingDirectoryText();
void setWorkingDirectoryText(const char* text);
char* workingDirectoryBuffer();

} // namespace zorvik::io
