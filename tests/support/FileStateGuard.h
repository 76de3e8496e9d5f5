// Process-wide file state kept across a test.
#pragma once

#include "IFileSystem.h"

#include <boost/intrusive_ptr.hpp>

#include <filesystem>

namespace qxtest {

// For fixtures that enter a data folder or load a file index: puts the working directory back at
// destruction and empties the process-wide file index when it was empty before, so the next test
// opens files as if this one had not run.
class FileStateGuard {
public:
    explicit FileStateGuard(zorvik::io::IFileSystem* fs);
    ~FileStateGuard();
    FileStateGuard(const FileStateGuard&) = delete;
    FileStateGuard& operator=(const FileStateGuard&) = delete;

private:
    boost::intrusive_ptr<zorvik::io::IFileSystem> m_fs;
    std::filesystem::path m_directory;
    bool m_indexWasEmpty;
};

} // namespace qxtest
