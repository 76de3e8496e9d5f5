/*
 * Reads disk files in two ways: read and seek use the stream's position, while readAt goes through
 * readAtRaw and pread, which leave that position alone. Both paths undo the header scrambling
 * themselves, because either may touch the file's first bytes. The IReadFile default for readAt is
 * here as well, for files without a positioned read: it seeks, reads and seeks back.
 */
#include "CReadFile.h"

#include "AsyncRead.h"
#include "FileIndex.h"
#include "SFileHandle.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace zorvik::io {

s32 IReadFile::readAt(void* buffer, u32 sizeToRead, s32 offset) {
    const s32 saved = getPos();
    if (!seek(offset)) return 0;
    const s32 n = read(buffer, sizeToRead);
    seek(saved);
    return n;
}

CReadFile::CReadFile(const char* fileName) : m_fileName(fileName ? fileName : "") { open(); }

CReadFile::~CReadFile() {
    if (m_handle) m_handle->drop();
}

void CReadFile::open() {
    if (m_fileName.empty()) return;
    m_handle = openFileHandle(m_fileName.c_str(), "rb");
    if (!m_handle) return;
    std::fseek(m_handle->stream, 0, SEEK_END);
    const long size = std::ftell(m_handle->stream);
    std::fseek(m_handle->stream, 0, SEEK_SET);
    m_size = size < 0 ? 0 : (size > INT_MAX ? INT_MAX : static_cast<s32>(size));
    // Files shorter than the header are taken as they are, even when found in the index.
    m_unscrambleHeader = m_handle->foundInIndex && m_size >= kFileIndexHeaderBytes;
}

s32 CReadFile::read(void* buffer, u32 sizeToRead) {
    if (!m_handle || !buffer) return 0;
    // The position is taken before fread moves it, as unscrambling needs the file offset of the
    // buffer's first byte.
    const long start = std::ftell(m_handle->stream);
    const size_t n = std::fread(buffer, 1, sizeToRead, m_handle->stream);
    if (m_unscrambleHeader && start >= 0 && start < kFileIndexHeaderBytes)
        unscrambleFileHeader(static_cast<u8*>(buffer), start, static_cast<s32>(n));
    return static_cast<s32>(n);
}

s64 CReadFile::readAtRaw(void* buffer, u32 sizeToRead, s64 offset) const {
    if (!m_handle || offset < 0) {
        errno = EBADF;
        return -1;
    }
    const int fd = fileno(m_handle->stream);
    u8* out = static_cast<u8*>(buffer);
    s64 done = 0;
    // pread may return less than asked, so the loop goes on until the request is filled or the
    // file ends. A signal only repeats the call; other errors give -1 even after some bytes have
    // arrived.
    while (done < sizeToRead) {
        const ssize_t r = ::pread(fd, out + done, sizeToRead - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        done += r;
    }
    if (m_unscrambleHeader && offset < kFileIndexHeaderBytes) unscrambleFileHeader(out, offset, static_cast<s32>(done));
    return done;
}

s32 CReadFile::readAt(void* buffer, u32 sizeToRead, s32 offset) {
    if (!buffer) return 0;
    const s64 n = readAtRaw(buffer, sizeToRead, offset);
    // Errors become 0 here, so callers cannot tell them from the end of the file; readAtRaw keeps
    // the difference.
    return n < 0 ? 0 : static_cast<s32>(n);
}

bool CReadFile::readAsync(void* buffer, u32 sizeToRead, s32 offset, ReadAsyncCallback callback, void* userData) {
    if (!m_handle || offset < 0 || !buffer) return false;
    return queueAsyncRead(this, buffer, sizeToRead, offset, callback, userData);
}

bool CReadFile::seek(s32 finalPos, bool relativeMovement) {
    if (!m_handle) return false;
    return std::fseek(m_handle->stream, finalPos, relativeMovement ? SEEK_CUR : SEEK_SET) == 0;
}

s32 CReadFile::getPos() const {
    if (!m_handle) return 0;
    const long pos = std::ftell(m_handle->stream);
    return pos < 0 ? 0 : (pos > INT_MAX ? INT_MAX : static_cast<s32>(pos));
}

const char* CReadFile::getPathName() const { return m_handle ? m_handle->path.c_str() : ""; }

IReadFile* CReadFile::clone(bool keepPosition) {
    auto* copy = new CReadFile(m_fileName.c_str());
    // Opening by name set the copy's own flag; this replaces it, so a source that does not
    // unscramble gives a clone that does not either. If the reopening failed, the copy is still
    // returned, without a handle.
    copy->m_unscrambleHeader = m_unscrambleHeader && copy->m_size >= kFileIndexHeaderBytes;
    if (keepPosition) copy->seek(getPos());
    return copy;
}

IReadFile* createReadFile(const char* fileName) {
    auto* file = new CReadFile(fileName);
    if (file->isOpen()) return file;
    file->drop();
    return nullptr;
}

} // namespace zorvik::io
