/*
 * Notes the directory and the index state at construction, and undoes changes at destruction.
 */
#include "support/FileStateGuard.h"

#include "FileIndex.h"

#include <system_error>

namespace qxtest {

FileStateGuard::FileStateGuard(zorvik::io::IFileSystem* fs)
    : m_fs(fs), m_directory(std::filesystem::current_path()), m_indexWasEmpty(!zorvik::io::hasFileIndexEntries()) {}

FileStateGuard::~FileStateGuard() {
    if (m_indexWasEmpty) zorvik::io::clearFileIndex();
    if (m_fs && m_fs->changeWorkingDirectoryTo(m_directory.c_str())) return;
    // Reached without a file system or when it refuses; the error_code overload keeps the
    // destructor from throwing.
    std::error_code ec;
    std::filesystem::current_path(m_directory, ec);
}

} // namespace qxtest
