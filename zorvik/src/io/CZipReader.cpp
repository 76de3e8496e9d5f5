#include "CZipReader.h"

#include "ByteOrder.h"
#include "CLimitReadFile.h"
#include "CMemoryReadFile.h"
#include "CReadFile.h"
#include "IReadFile.h"
#include "os.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace zorvik::io {

namespace {

constexpr const char* kRunsPastEnd = "Zip member runs past the end of the archive";
constexpr const char* kSizeOutOfRange = "Zip member size is out of range";
constexpr const char* kNotInCentralDirectory = "Zip member with a data descriptor is not in the central directory";
// Deflate never expands more than 1032 to 1; a larger stated size is a broken header.
constexpr u64 kMaxInflateRatio = 1032;

namespace zip_reader {
void toLowerAscii(core::stringc& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}
} // namespace zip_reader

SZipFileHeader decodeLocalHeader(const u8* raw) {
    SZipFileHeader h;
    h.signature = readLE32(raw);
    h.versionNeeded = readLE16(raw + 4);
    h.flags = readLE16(raw + 6);
    h.compressionMethod = static_cast<s16>(readLE16(raw + 8));
    h.modTime = readLE16(raw + 10);
    h.modDate = readLE16(raw + 12);
    h.crc32 = readLE32(raw + 14);
    h.compressedSize = readLE32(raw + 18);
    h.uncompressedSize = readLE32(raw + 22);
    h.fileNameLength = readLE16(raw + 26);
    h.extraFieldLength = readLE16(raw + 28);
    return h;
}

// Disk and memory files, and windows on them, read at an offset without using or moving their
// position (and from several threads at once): windows can share such a file.
bool hasPositionalReads(IReadFile* file) {
    for (int depth = 0; file && depth < 16; ++depth) {
        if (auto* disk = dynamic_cast<CReadFile*>(file)) return disk->isOpen();
        if (dynamic_cast<CMemoryReadFile*>(file)) return true;
        auto* window = dynamic_cast<CLimitReadFile*>(file);
        if (!window) return false;
        file = window->getParent();
    }
    return false;
}

} // namespace

struct CZipReader::SCentralSizes {
    s64 localHeaderPos;
    u32 crc32;
    u32 compressedSize;
    u32 uncompressedSize;
};

// A stored member opened with concurrent readers: a window on one of the reader's handles.
class CZipReadFile : public CLimitReadFile {
public:
    CZipReadFile(CZipReader* reader, IReadFile* handle, s32 start, s32 size, const char* ownName,
                 const char* fullName, u32 slot)
        : CLimitReadFile(handle, start, size, ownName, fullName), m_reader(reader), m_slot(slot) {
        m_reader->grab();
    }
    ~CZipReadFile() override {
        m_reader->releaseSlot(m_slot);
        m_reader->drop();
    }

private:
    CZipReader* m_reader;
    u32 m_slot;
};

CZipReader::CZipReader(IReadFile* file, bool ignoreCase, bool ignorePaths, u32 concurrentReaders)
    : CZipReader(ignoreCase, ignorePaths) {
    if (concurrentReaders > 0) m_flags |= FLAG_CONCURRENT;
    if (concurrentReaders > 1) m_pool.reserve(concurrentReaders - 1);
    m_file = file;
    if (m_file) {
        m_file->grab();
        scanLocalFileHeaders();
    }
}

CZipReader::CZipReader(const char* fileName, bool ignoreCase, bool ignorePaths, u32 concurrentReaders)
    : CZipReader(ignoreCase, ignorePaths) {
    if (concurrentReaders > 0) m_flags |= FLAG_CONCURRENT;
    if (concurrentReaders > 1) m_pool.reserve(concurrentReaders - 1);
    m_file = createReadFile(fileName);
    if (m_file) scanLocalFileHeaders();
}

CZipReader::CZipReader(bool ignoreCase, bool ignorePaths) {
    if (ignoreCase) m_flags |= FLAG_IGNORE_CASE;
    if (ignorePaths) m_flags |= FLAG_IGNORE_PATHS;
}

CZipReader::~CZipReader() {
    for (IReadFile* f : m_pool) f->drop();
    if (m_file) m_file->drop();
    delete m_central;
}

void CZipReader::setMounted(bool mounted) {
    if (mounted)
        m_flags |= FLAG_MOUNTED;
    else
        m_flags &= ~static_cast<u32>(FLAG_MOUNTED);
}

const char* CZipReader::getArchiveName() const { return m_file ? m_file->getPathName() : ""; }

void CZipReader::scanLocalFileHeaders() {
    const s64 fileSize = m_file->getSize();
    for (;;) {
        const s64 headerPos = m_file->getPos();
        u8 raw[kZipLocalHeaderSize];
        const s32 got = m_file->read(raw, kZipLocalHeaderSize);
        if (got != kZipLocalHeaderSize) {
            if (got >= 4 && readLE32(raw) == kZipLocalHeaderSignature)
                os::Log::write(kRunsPastEnd, m_file->getFileName(), 3);
            break;
        }
        SZipFileHeader header = decodeLocalHeader(raw);
        if (header.signature != kZipLocalHeaderSignature) break;

        const s64 namePos = headerPos + kZipLocalHeaderSize;
        if (static_cast<s64>(header.fileNameLength) + header.extraFieldLength > fileSize - namePos) {
            os::Log::write(kRunsPastEnd, m_file->getFileName(), 3);
            break;
        }

        SZipFileEntry entry;
        entry.fullName.assign(header.fileNameLength, '\0');
        if (header.fileNameLength &&
            m_file->read(entry.fullName.data(), header.fileNameLength) != header.fileNameLength)
            break;
        entry.fullName.resize(std::strlen(entry.fullName.c_str()));

        if (m_flags & FLAG_IGNORE_CASE) zip_reader::toLowerAscii(entry.fullName);
        if (header.fileNameLength != 0) {
            const size_t slash = entry.fullName.rfind('/');
            if (slash == core::stringc::npos) {
                entry.simpleName = entry.fullName;
            } else {
                entry.simpleName = entry.fullName.substr(slash + 1);
                entry.path = entry.fullName.substr(0, slash + 1);
            }
        }
        if (!(m_flags & FLAG_IGNORE_PATHS)) entry.simpleName = entry.fullName;

        const s64 dataPos = namePos + header.fileNameLength + header.extraFieldLength;
        if (header.flags & kZipFlagDataDescriptor) {
            if (!lookUpCentralDirectory(headerPos, header)) {
                os::Log::write(kNotInCentralDirectory, entry.fullName.c_str(), 3);
                break;
            }
        }
        if (header.compressedSize > fileSize - dataPos) {
            os::Log::write(kRunsPastEnd, entry.fullName.c_str(), 3);
            break;
        }

        entry.dataPos = static_cast<s32>(dataPos);
        entry.header = header;
        m_entries.push_back(std::move(entry));

        s64 next = dataPos + header.compressedSize;
        if (header.flags & kZipFlagDataDescriptor) {
            u8 sig[4];
            const bool signed_ = m_file->readAt(sig, 4, static_cast<s32>(next)) == 4 &&
                                 readLE32(sig) == kZipDataDescriptorSignature;
            next += signed_ ? 16 : 12;
        }
        if (next > fileSize || !m_file->seek(static_cast<s32>(next))) break;
    }

    if (m_entries.size() >= 2)
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const SZipFileEntry& a, const SZipFileEntry& b) { return a.simpleName < b.simpleName; });
}

bool CZipReader::loadCentralDirectory() {
    const s64 fileSize = m_file->getSize();
    if (fileSize < kZipEndRecordSize) return false;
    const s64 searchSize = std::min<s64>(fileSize, kZipEndRecordSize + 65535);
    const s64 searchStart = fileSize - searchSize;
    core::array<u8> tail(static_cast<size_t>(searchSize));
    if (m_file->readAt(tail.data(), static_cast<u32>(searchSize), static_cast<s32>(searchStart)) != searchSize)
        return false;

    s64 endRecord = -1;
    for (s64 i = searchSize - kZipEndRecordSize; i >= 0; --i) {
        if (readLE32(&tail[i]) == kZipEndRecordSignature) {
            endRecord = i;
            break;
        }
    }
    if (endRecord < 0) return false;
    const u32 directorySize = readLE32(&tail[endRecord + 12]);
    const u32 directoryOffset = readLE32(&tail[endRecord + 16]);
    const s64 endPos = searchStart + endRecord;
    if (directoryOffset > endPos || directorySize > endPos - directoryOffset) return false;

    core::array<u8> directory(directorySize);
    if (directorySize &&
        m_file->readAt(directory.data(), directorySize, static_cast<s32>(directoryOffset)) != static_cast<s32>(directorySize))
        return false;

    m_central = new core::array<SCentralSizes>;
    size_t p = 0;
    while (p + kZipCentralHeaderSize <= directory.size()) {
        const u8* r = &directory[p];
        if (readLE32(r) != kZipCentralHeaderSignature) break;
        m_central->push_back({static_cast<s64>(readLE32(r + 42)), readLE32(r + 16), readLE32(r + 20), readLE32(r + 24)});
        p += kZipCentralHeaderSize + static_cast<size_t>(readLE16(r + 28)) + readLE16(r + 30) + readLE16(r + 32);
    }
    std::sort(m_central->begin(), m_central->end(),
              [](const SCentralSizes& a, const SCentralSizes& b) { return a.localHeaderPos < b.localHeaderPos; });
    return true;
}

bool CZipReader::lookUpCentralDirectory(s64 localHeaderPos, SZipFileHeader& header) {
    if (!m_centralLoaded) {
        m_centralLoaded = true;
        loadCentralDirectory();
    }
    if (!m_central) return false;
    auto it = std::lower_bound(m_central->begin(), m_central->end(), localHeaderPos,
                               [](const SCentralSizes& a, s64 pos) { return a.localHeaderPos < pos; });
    if (it == m_central->end() || it->localHeaderPos != localHeaderPos) return false;
    header.crc32 = it->crc32;
    header.compressedSize = it->compressedSize;
    header.uncompressedSize = it->uncompressedSize;
    return true;
}

s32 CZipReader::findFile(const char* name) {
    if (!name) return -1;
    core::stringc key(name);
    if (m_flags & FLAG_IGNORE_CASE) zip_reader::toLowerAscii(key);
    if (m_flags & FLAG_IGNORE_PATHS) {
        const size_t sep = key.find_last_of("/\\");
        if (sep != core::stringc::npos) key.erase(0, sep + 1);
    }
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const SZipFileEntry& e, const core::stringc& k) { return e.simpleName < k; });
    if (it == m_entries.end() || it->simpleName != key) return -1;
    return static_cast<s32>(it - m_entries.begin());
}

IReadFile* CZipReader::openFile(const char* name) { return openFileByIndex(findFile(name)); }

IReadFile* CZipReader::openFileByIndex(s32 index) {
    if (index < 0 || index >= getFileCount() || !m_file) return nullptr;
    const SZipFileEntry& entry = m_entries[index];
    switch (entry.header.compressionMethod) {
    case 8:
        return openDeflated(entry);
    case 0:
        return openStored(entry);
    default:
        os::Log::write("file has unsupported compression method.", entry.simpleName.c_str(), 3);
        return nullptr;
    }
}

IReadFile* CZipReader::openDeflated(const SZipFileEntry& entry) {
    const u32 compressed = entry.header.compressedSize;
    const u32 uncompressed = entry.header.uncompressedSize;
    if (static_cast<s64>(entry.dataPos) + compressed > m_file->getSize()) {
        os::Log::write(kRunsPastEnd, entry.simpleName.c_str(), 3);
        return nullptr;
    }
    if (uncompressed > static_cast<u32>(INT_MAX) || uncompressed > static_cast<u64>(compressed) * kMaxInflateRatio + 1024) {
        os::Log::write(kSizeOutOfRange, entry.simpleName.c_str(), 3);
        return nullptr;
    }

    u8* out = static_cast<u8*>(std::malloc(uncompressed ? uncompressed : 1));
    u8* in = static_cast<u8*>(std::malloc(compressed ? compressed : 1));
    if (!out || !in) {
        std::free(out);
        std::free(in);
        os::Log::write("Not enough memory for decompressing", entry.simpleName.c_str(), 3);
        return nullptr;
    }
    if (m_file->readAt(in, compressed, entry.dataPos) != static_cast<s32>(compressed)) {
        std::free(out);
        std::free(in);
        os::Log::write(kRunsPastEnd, entry.simpleName.c_str(), 3);
        return nullptr;
    }

    z_stream stream{};
    stream.next_in = in;
    stream.avail_in = compressed;
    stream.next_out = out;
    stream.avail_out = uncompressed;
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        std::free(out);
        std::free(in);
        os::Log::write("Error decompressing", entry.simpleName.c_str(), 3);
        return nullptr;
    }
    const int result = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    std::free(in);
    // A stream that ends early would leave the tail of the block unwritten.
    if (result != Z_STREAM_END || produced != uncompressed) {
        std::free(out);
        os::Log::write("Error decompressing", entry.simpleName.c_str(), 3);
        return nullptr;
    }
    return new CMemoryReadFile(out, static_cast<s32>(uncompressed), entry.fullName.c_str(), true);
}

IReadFile* CZipReader::openStored(const SZipFileEntry& entry) {
    const u32 size = entry.header.uncompressedSize;
    if (static_cast<s64>(entry.dataPos) + size > m_file->getSize()) {
        os::Log::write(kRunsPastEnd, entry.simpleName.c_str(), 3);
        return nullptr;
    }
    const char* ownName = entry.simpleName.c_str();
    const char* fullName = isMounted() ? ownName : nullptr;

    if (!(m_flags & FLAG_CONCURRENT)) {
        // Positioned reads leave the archive file's position alone: the window can share it
        // instead of reopening the archive for every member.
        if (hasPositionalReads(m_file))
            return new CLimitReadFile(m_file, entry.dataPos, static_cast<s32>(size), ownName, fullName);
        IReadFile* copy = m_file->clone(false);
        if (!copy) return nullptr;
        IReadFile* window = new CLimitReadFile(copy, entry.dataPos, static_cast<s32>(size), ownName, fullName);
        copy->drop();
        return window;
    }

    const u32 slot = m_openCount;
    IReadFile* handle = m_file;
    if (slot > 0) {
        while (m_pool.size() < slot) {
            IReadFile* copy = m_file->clone(false);
            if (!copy) return nullptr;
            m_pool.push_back(copy);
        }
        handle = m_pool[slot - 1];
    }
    ++m_openCount;
    return new CZipReadFile(this, handle, entry.dataPos, static_cast<s32>(size), ownName, fullName, slot);
}

void CZipReader::releaseSlot(u32 slot) {
    if (slot != 0) {
        if (slot - 1 < m_pool.size()) std::swap(m_pool[slot - 1], m_pool.back());
    } else if (!m_pool.empty()) {
        std::swap(m_file, m_pool.back());
    }
    if (m_openCount > 0) --m_openCount;
}

s32 CZipReader::trimReaders() {
    const u32 open = m_openCount;
    if (open < 2) return 0;
    s32 removed = 0;
    while (m_pool.size() > open - 1) {
        m_pool.back()->drop();
        m_pool.pop_back();
        ++removed;
    }
    return removed;
}

bool isZipFile(IReadFile* file) {
    if (!file) return false;
    const s32 pos = file->getPos();
    u8 sig[4];
    const s32 n = file->read(sig, 4);
    file->seek(pos);
    return n == 4 && readLE32(sig) == kZipLocalHeaderSignature;
}

} // namespace zorvik::io
