// Helpers of the io tests: owned engine references, a file system that restores
// the process's directory, and small archive fixtures.
#pragma once

#include "CEngineObjectFactory.h"
#include "FileIndex.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "IWriteFile.h"

#include <boost/intrusive_ptr.hpp>

#include <string>
#include <unistd.h>

namespace qxtest::io {

template <typename T>
using Ref = boost::intrusive_ptr<T>;

// Adopts a new reference.
template <typename T>
Ref<T> adopt(T* p) {
    return Ref<T>(p, false);
}

inline std::string readAll(zorvik::io::IReadFile* file) {
    std::string out;
    if (!file) return out;
    char buffer[4096];
    for (;;) {
        const zorvik::s32 n = file->read(buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

inline std::string readAll(const Ref<zorvik::io::IReadFile>& file) { return readAll(file.get()); }

// Keeps the process's current directory and the file index as they were; the
// working-directory text is emptied again at the end.
class ProcessStateGuard {
public:
    ProcessStateGuard() {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer)) m_cwd = buffer;
        zorvik::io::clearFileIndex();
        zorvik::io::setFileIndexFormat(zorvik::io::kDefaultFileIndexFormat);
    }
    ~ProcessStateGuard() {
        if (!m_cwd.empty() && chdir(m_cwd.c_str()) != 0) {
        }
        zorvik::io::clearFileIndex();
        // A new file system empties the working-directory text.
        zorvik::io::IFileSystem* fs = nullptr;
        zorvik::CEngineObjectFactory::getActive()->createFileSystem(fs);
        if (fs) fs->drop();
    }

private:
    std::string m_cwd;
};

inline Ref<zorvik::io::IFileSystem> makeFileSystem() {
    zorvik::io::IFileSystem* fs = nullptr;
    zorvik::CEngineObjectFactory::getActive()->createFileSystem(fs);
    return adopt(fs);
}

inline Ref<zorvik::io::IReadFile> memoryFile(const std::string& bytes, const char* name = "memory") {
    return adopt(zorvik::io::createMemoryReadFile(bytes.data(), static_cast<zorvik::s32>(bytes.size()), name, false));
}

} // namespace qxtest::io
