#include "SFileHandle.h"

#include "FileIndex.h"

#include <cstring>
#include <sys/stat.h>

namespace zorvik::io {

namespace {
char g_workingDirectory[kWorkingDirectorySize] = {};

bool isSeparator(char c) { return c == '/' || c == '\\'; }
} // namespace

const char* getWorkingDirectoryText() { return g_workingDirectory; }

char* workingDirectoryBuffer() { return g_workingDirectory; }

void setWorkingDirectoryText(const char* text) {
    if (!text) text = "";
    std::strncpy(g_workingDirectory, text, kWorkingDirectorySize - 1);
    g_workingDirectory[kWorkingDirectorySize - 1] = 0;
}

void SFileHandle::drop() {
    if (--referenceCount == 0) {
        if (stream) std::fclose(stream);
        delete this;
    }
}

core::stringc makeFileIndexKey(const char* name) {
    const char* p = name;
    if (p[0] == '.' && isSeparator(p[1])) p += 2;
    const size_t wdLength = std::strlen(g_workingDirectory);
    if (wdLength > 0 && std::strncmp(p, g_workingDirectory, wdLength) == 0) {
        if (isSeparator(g_workingDirectory[wdLength - 1]))
            p += wdLength;
        else if (isSeparator(p[wdLength]))
            p += wdLength + 1;
        // otherwise the name only starts with the same letters (a sibling folder): keep it
    }
    core::stringc key(p);
    for (char& c : key)
        if (c == '\\') c = '/';
    return key;
}

SFileHandle* openFileHandle(const char* name, const char* mode, bool useIndex) {
    if (!name || !*name) return nullptr;

    core::stringc toOpen;
    bool found = false;
    if (useIndex && hasFileIndexEntries()) {
        if (const core::stringc* stored = findInFileIndex(makeFileIndexKey(name))) {
            toOpen = *stored;
            found = true;
        }
    }
    if (!found) toOpen = name;

    const size_t wdLength = std::strlen(g_workingDirectory);
    if (toOpen.find(':') == core::stringc::npos && (toOpen.empty() || toOpen[0] != '/') && wdLength > 0) {
        core::stringc prefixed(g_workingDirectory);
        if (!isSeparator(g_workingDirectory[wdLength - 1])) prefixed += '/';
        prefixed += toOpen;
        toOpen.swap(prefixed);
    }
    if (toOpen.empty()) return nullptr;

    FILE* stream = std::fopen(toOpen.c_str(), mode);
    if (!stream) return nullptr;
    // fopen accepts a folder for reading; it is no file.
    struct stat st;
    if (fstat(fileno(stream), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }

    auto* handle = new SFileHandle;
    handle->stream = stream;
    handle->path = toOpen;
    const size_t sep = toOpen.find_last_of("/\\");
    if (sep != core::stringc::npos && sep + 1 < toOpen.size()) handle->fileNamePos = static_cast<s32>(sep + 1);
    handle->foundInIndex = found;
    return handle;
}

} // namespace zorvik::io
