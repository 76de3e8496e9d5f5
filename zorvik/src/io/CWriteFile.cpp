/*
 * Writes a disk file through a stdio stream obtained at construction. When opening fails the
 * handle stays null, and the methods then write nothing and return 0, false or an empty path;
 * createWriteFile turns that state into a null result.
 */
#include "CWriteFile.h"

#include "SFileHandle.h"

#include <climits>

namespace zorvik::io {

CWriteFile::CWriteFile(const char* fileName, bool append) : m_fileName(fileName ? fileName : "") {
    if (m_fileName.empty()) return;
    m_handle = openFileHandle(m_fileName.c_str(), append ? "ab" : "wb", false);
    if (!m_handle) return;
    std::fseek(m_handle->stream, 0, SEEK_END);
    const long size = std::ftell(m_handle->stream);
    // In append mode this affects only the reported position: stdio still puts each write at the
    // end of the file. The size measured here is not updated by later writes.
    std::fseek(m_handle->stream, 0, SEEK_SET);
    m_size = size < 0 ? 0 : (size > INT_MAX ? INT_MAX : static_cast<s32>(size));
}

CWriteFile::~CWriteFile() {
    if (m_handle) m_handle->drop();
}

s32 CWriteFile::write(const void* buffer, u32 sizeToWrite) {
    if (!m_handle || !buffer) return 0;
    // The count may be short on an error, and the bytes can stay in the stream's buffer until
    // flush or closing.
    return static_cast<s32>(std::fwrite(buffer, 1, sizeToWrite, m_handle->stream));
}

void CWriteFile::flush() {
    if (m_handle) std::fflush(m_handle->stream);
}

bool CWriteFile::seek(s32 finalPos, bool relativeMovement) {
    if (!m_handle) return false;
    return std::fseek(m_handle->stream, finalPos, relativeMovement ? SEEK_CUR : SEEK_SET) == 0;
}

s32 CWriteFile::getPos() const {
    if (!m_handle) return 0;
    const long pos = std::ftell(m_handle->stream);
    return pos < 0 ? 0 : (pos > INT_MAX ? INT_MAX : static_cast<s32>(pos));
}

const char* CWriteFile::getPathName() const { return m_handle ? m_handle->path.c_str() : ""; }

IWriteFile* createWriteFile(const char* fileName, bool append) {
    auto* file = new CWriteFile(fileName, append);
    if (file->isOpen()) return file;
    file->drop();
    return nullptr;
}

} // namespace zorvik::io
