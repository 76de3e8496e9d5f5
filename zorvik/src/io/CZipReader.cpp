/*
 * Indexes a zip archive by walking its local file headers from front to back, then opens members
 * by name or index as read files. The constructors run the scan, which fills m_entries and sorts
 * it by simpleName, the order findFile's binary search depends on. The central directory is loaded
 * only when a member's flags say that its sizes follow the data. Deflated members are inflated
 * whole into memory, while stored ones become windows on the archive file, on a clone of it or on
 * a pooled handle.
 */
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
#include <string_view>

namespace zorvik::io {

namespace {

constexpr const char* kRunsPastEnd = "Zip member runs past the end of the archive";
constexpr const char* kSizeOutOfRange = "Zip member size is out of range";
constexpr const char* kNotInCentralDirectory = "Zip member with a data descriptor is not in the central directory";
// Deflate never expands more than 1032 to 1; a larger stated size is a broken header.
constexpr u64 kMaxInflateRatio = 1032;

namespace zip_reader {
// Changes only A to Z, without regard to locale. Stored names and search keys both pass through
// it, so they compare equal whatever their ASCII case.
void toLowerAscii(core::stringc& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}
} // namespace zip_reader

// Picks fields from fixed little-endian offsets, so neither struct padding nor the host's byte
// order matters. The last field ends at byte 30, so raw must hold at least that many; the name and
// the extra field follow it in the archive.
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
    // Follows nested windows down to the file beneath them. The limit of 16 levels bounds the
    // walk; a deeper chain counts as having no positioned reads, which selects the slower path
    // that works for other files too.
    for (int depth = 0; file && depth < 16; ++depth) {
        if (auto* disk = dynamic_cast<CReadFile*>(file)) return disk->isOpen();
        if (dynamic_cast<CMemoryReadFile*>(file)) return true;
        auto* window = dynamic_cast<CLimitReadFile*>(file);
        if (!window) return false;
        file = window->getParent();
    }
    return false;
}

// The archive file as the header scan reads it. Files with positioned reads are read a chunk at
// a time, so the headers of small members come from one read; other files go through their own
// read and seek. Either way the file ends at the position the scan's reads and seeks reach.
class HeaderCursor {
public:
    // The scan begins at the file's current position, not necessarily at zero. An empty m_chunk
    // doubles as the mark for unchunked mode, so it must not be emptied later.
    HeaderCursor(IReadFile* file, bool chunked) : m_file(file), m_pos(file->getPos()), m_size(file->getSize()) {
        if (chunked) m_chunk.resize(kChunkSize);
    }
    ~HeaderCursor() {
        // Chunked reads never moved the file's own position, so it is set here to where the scan
        // ended.
        if (!m_chunk.empty()) m_file->seek(m_pos);
    }
    HeaderCursor(const HeaderCursor&) = delete;
    HeaderCursor& operator=(const HeaderCursor&) = delete;

    s64 pos() const { return m_chunk.empty() ? m_file->getPos() : m_pos; }

    s32 read(void* out, u32 count) {
        if (m_chunk.empty()) return m_file->read(out, count);
        // Refills unless the whole request lies inside the chunk; bytes left over at the chunk's
        // end are then read again along with the rest.
        if (m_pos < m_chunkStart || m_pos + count > m_chunkStart + m_chunkLength) {
            // A name can be up to 65535 bytes long, more than the chunk holds, so such a request
            // goes straight to the caller's buffer.
            if (count > kChunkSize) {
                const s32 n = m_file->readAt(out, count, static_cast<s32>(m_pos));
                m_pos += n;
                return n;
            }
            // After a long skip the next header is rarely near: read just about one header.
            const u32 want = m_skipped > kShortSkip ? std::max(count, kHeaderRead) : kChunkSize;
            // A skip of 100000 bytes exceeds kShortSkip, so a 30-byte header request loads 512
            // bytes; after a skip of 1000 bytes it loads the full 32768.
            m_chunkStart = m_pos;
            // A negative result from a failed read becomes an empty chunk, so the caller sees a
            // read of zero bytes.
            m_chunkLength = std::max(m_file->readAt(m_chunk.data(), want, static_cast<s32>(m_pos)), 0);
        }
        const s64 available = m_chunkStart + m_chunkLength - m_pos;
        // Near the end of the file fewer bytes are left than asked for: with 10 available, a
        // request for 30 returns 10, which the scan takes as the end.
        const u32 n = static_cast<u32>(std::min<s64>(count, std::max<s64>(available, 0)));
        if (n) std::memcpy(out, m_chunk.data() + (m_pos - m_chunkStart), n);
        m_pos += n;
        return static_cast<s32>(n);
    }

    bool seek(s64 to) {
        if (m_chunk.empty()) return m_file->seek(static_cast<s32>(to));
        // Seeking exactly to the end is allowed; the read after it returns zero bytes. No input is
        // touched here, as only the position changes.
        if (to < 0 || to > m_size) return false;
        m_skipped = to - m_pos;
        m_pos = to;
        return true;
    }

private:
    static constexpr u32 kChunkSize = 32 * 1024;
    static constexpr u32 kHeaderRead = 512;
    static constexpr s64 kShortSkip = 4096;

    IReadFile* m_file;
    core::array<u8> m_chunk;
    s64 m_chunkStart = 0;
    s64 m_chunkLength = 0;
    s64 m_pos;
    s64 m_size;
    s64 m_skipped = 0;
};

} // namespace

// The fields lookUpCentralDirectory copies over those of a local header, keyed by the position of
// that header in the archive.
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
        // The slot is handed back to the reader on destruction, so the reader must outlive this
        // file even if its other owners drop it.
        m_reader->grab();
    }
    ~CZipReadFile() override {
        // The slot must be released before the reader is dropped, since that drop may destroy the
        // reader.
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
    // One handle fewer than the readers asked for, because m_file itself serves slot 0: four
    // readers need room for three. The clones are made later, when openStored needs them.
    if (concurrentReaders > 1) m_pool.reserve(concurrentReaders - 1);
    m_file = file;
    if (m_file) {
        // The caller keeps its own reference here; the constructor taking a file name already owns
        // the file it creates and does not grab it.
        m_file->grab();
        if (hasPositionalReads(m_file)) m_flags |= FLAG_POSITIONAL;
        scanLocalFileHeaders();
    }
}

CZipReader::CZipReader(const char* fileName, bool ignoreCase, bool ignorePaths, u32 concurrentReaders)
    : CZipReader(ignoreCase, ignorePaths) {
    if (concurrentReaders > 0) m_flags |= FLAG_CONCURRENT;
    if (concurrentReaders > 1) m_pool.reserve(concurrentReaders - 1);
    m_file = createReadFile(fileName);
    if (m_file) {
        if (hasPositionalReads(m_file)) m_flags |= FLAG_POSITIONAL;
        scanLocalFileHeaders();
    }
}

CZipReader::CZipReader(bool ignoreCase, bool ignorePaths) {
    if (ignoreCase) m_flags |= FLAG_IGNORE_CASE;
    if (ignorePaths) m_flags |= FLAG_IGNORE_PATHS;
}

CZipReader::~CZipReader() {
    // releaseSlot may have swapped m_file with a pooled clone, but a swap neither loses nor
    // doubles a handle, so each is dropped once.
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

// Any break ends the scan but keeps the entries found so far, and they are still sorted, so a
// damaged archive stays usable up to the damage.
void CZipReader::scanLocalFileHeaders() {
    const s64 fileSize = m_file->getSize();
    HeaderCursor cursor(m_file, (m_flags & FLAG_POSITIONAL) != 0);
    for (;;) {
        const s64 headerPos = cursor.pos();
        u8 raw[kZipLocalHeaderSize];
        const s32 got = cursor.read(raw, kZipLocalHeaderSize);
        if (got != kZipLocalHeaderSize) {
            // A short read is reported only when it begins like a member header; otherwise it is
            // just the end of the archive.
            if (got >= 4 && readLE32(raw) == kZipLocalHeaderSignature)
                os::Log::write(kRunsPastEnd, m_file->getFileName(), 3);
            break;
        }
        SZipFileHeader header = decodeLocalHeader(raw);
        // The usual way out: after the last member comes the central directory, whose records
        // carry a different signature.
        if (header.signature != kZipLocalHeaderSignature) break;

        const s64 namePos = headerPos + kZipLocalHeaderSize;
        if (static_cast<s64>(header.fileNameLength) + header.extraFieldLength > fileSize - namePos) {
            os::Log::write(kRunsPastEnd, m_file->getFileName(), 3);
            break;
        }

        SZipFileEntry entry;
        entry.fullName.assign(header.fileNameLength, '\0');
        if (header.fileNameLength &&
            cursor.read(entry.fullName.data(), header.fileNameLength) != header.fileNameLength)
            break;
        // Cuts the name at its first zero byte. sortEntries relies on names without zero bytes
        // when it pads its keys with zeros.
        entry.fullName.resize(std::strlen(entry.fullName.c_str()));

        if (m_flags & FLAG_IGNORE_CASE) zip_reader::toLowerAscii(entry.fullName);
        const size_t slash = header.fileNameLength != 0 ? entry.fullName.rfind('/') : core::stringc::npos;
        // The path keeps its final slash: "a/b/c.txt" gives the path "a/b/", and the simple name
        // "c.txt" if paths are ignored, else the full name.
        if (slash != core::stringc::npos) entry.path.assign(entry.fullName, 0, slash + 1);
        if (!(m_flags & FLAG_IGNORE_PATHS))
            entry.simpleName = entry.fullName;
        else if (slash != core::stringc::npos)
            entry.simpleName.assign(entry.fullName, slash + 1);
        else if (header.fileNameLength != 0)
            entry.simpleName = entry.fullName;

        const s64 dataPos = namePos + header.fileNameLength + header.extraFieldLength;
        // The local header may hold zeros for the sizes when this flag is set. The real ones must
        // be in place before the range check and before the next header's position is worked out,
        // or the scan would land inside the member's data.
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
            // The descriptor holds a checksum and two sizes, 12 bytes, and its leading 4-byte
            // signature is optional, so the length depends on whether the signature is there.
            next += signed_ ? 16 : 12;
        }
        if (next > fileSize || !cursor.seek(next)) break;
    }

    sortEntries();
}

void CZipReader::sortEntries() {
    const size_t count = m_entries.size();
    if (count < 2) return;
    // Names sorted already, without equal neighbours, stay as they are: any sort leaves them so.
    bool ascending = true;
    // The comparison is strict, so a pair of equal names also leads to the full sort.
    for (size_t i = 1; i < count && ascending; ++i) ascending = m_entries[i - 1].simpleName < m_entries[i].simpleName;
    if (ascending) return;

    // Sorting small keys instead of the entries gives the same order, equal names included: the
    // sort's steps depend only on the outcomes of its comparisons, which are the same.
    // Every name starts with the same `shared` bytes; the eight after them, big-endian and padded
    // with zeros (names hold no zero bytes), order most pairs without comparing the names.
    size_t shared = m_entries[0].simpleName.size();
    for (size_t i = 1; i < count && shared; ++i) {
        const core::stringc& name = m_entries[i].simpleName;
        const size_t n = std::min(shared, name.size());
        // Shortens the shared length to what this name has in common with the first one. For
        // "data/a.txt" and "data/b.txt" it ends at 5, so the heads start with 'a' and 'b' and
        // already decide the order.
        shared = std::mismatch(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n),
                               m_entries[0].simpleName.begin())
                     .first -
                 name.begin();
    }
    // The name is a view into m_entries, so the entries must not be moved or changed until the
    // sort is done.
    struct SKey {
        u64 head;
        std::string_view name;
        size_t index;
    };
    core::array<SKey> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const std::string_view name(m_entries[i].simpleName);
        u64 head = 0;
        // Bytes are taken as unsigned, matching how strings compare, so names with bytes above 127
        // get the same order either way. Padding with zeros puts a name before any longer one it
        // begins.
        for (size_t b = 0; b < 8; ++b)
            head = head << 8 | (shared + b < name.size() ? static_cast<u8>(name[shared + b]) : 0u);
        keys.push_back({head, name, i});
    }
    std::sort(keys.begin(), keys.end(), [](const SKey& a, const SKey& b) {
        if (a.head != b.head) return a.head < b.head;
        return a.name < b.name;
    });

    core::array<SZipFileEntry> sorted;
    sorted.reserve(count);
    // Moving an entry out may invalidate its key's view, so from here on only the index is used.
    for (const SKey& k : keys) sorted.push_back(std::move(m_entries[k.index]));
    m_entries.swap(sorted);
}

bool CZipReader::loadCentralDirectory() {
    const s64 fileSize = m_file->getSize();
    if (fileSize < kZipEndRecordSize) return false;
    // The end record is the last thing in an archive except for a comment of at most 65535 bytes,
    // so it must start within this tail.
    const s64 searchSize = std::min<s64>(fileSize, kZipEndRecordSize + 65535);
    const s64 searchStart = fileSize - searchSize;
    core::array<u8> tail(static_cast<size_t>(searchSize));
    if (m_file->readAt(tail.data(), static_cast<u32>(searchSize), static_cast<s32>(searchStart)) != searchSize)
        return false;

    s64 endRecord = -1;
    // Searches backwards, so the match nearest the end of the file wins.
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
    // The directory must lie wholly before the end record. With endPos 1000 and an offset of 900,
    // a size up to 100 passes. The first test keeps the subtraction in the second from going
    // negative.
    if (directoryOffset > endPos || directorySize > endPos - directoryOffset) return false;

    core::array<u8> directory(directorySize);
    if (directorySize &&
        m_file->readAt(directory.data(), directorySize, static_cast<s32>(directoryOffset)) != static_cast<s32>(directorySize))
        return false;

    // Created only after the checks and the read succeed; m_central stays null on failure, and
    // lookUpCentralDirectory tests for that.
    m_central = new core::array<SCentralSizes>;
    size_t p = 0;
    while (p + kZipCentralHeaderSize <= directory.size()) {
        const u8* r = &directory[p];
        if (readLE32(r) != kZipCentralHeaderSignature) break;
        m_central->push_back({static_cast<s64>(readLE32(r + 42)), readLE32(r + 16), readLE32(r + 20), readLE32(r + 24)});
        // A record is followed by its name, extra field and comment, whose three lengths are added
        // to reach the next one.
        p += kZipCentralHeaderSize + static_cast<size_t>(readLE16(r + 28)) + readLE16(r + 30) + readLE16(r + 32);
    }
    // lookUpCentralDirectory searches by header position with lower_bound, which needs this order.
    std::sort(m_central->begin(), m_central->end(),
              [](const SCentralSizes& a, const SCentralSizes& b) { return a.localHeaderPos < b.localHeaderPos; });
    return true;
}

bool CZipReader::lookUpCentralDirectory(s64 localHeaderPos, SZipFileHeader& header) {
    if (!m_centralLoaded) {
        // Set before the attempt, so a directory that fails to load is not read again for each
        // further member.
        m_centralLoaded = true;
        loadCentralDirectory();
    }
    if (!m_central) return false;
    auto it = std::lower_bound(m_central->begin(), m_central->end(), localHeaderPos,
                               [](const SCentralSizes& a, s64 pos) { return a.localHeaderPos < pos; });
    // lower_bound yields the first position not below the one sought, so an exact match must be
    // checked; otherwise a neighbour's sizes would be used.
    if (it == m_central->end() || it->localHeaderPos != localHeaderPos) return false;
    header.crc32 = it->crc32;
    header.compressedSize = it->compressedSize;
    header.uncompressedSize = it->uncompressedSize;
    return true;
}

s32 CZipReader::findFile(const char* name) {
    if (!name) return -1;
    core::stringc key(name);
    // The key gets the same treatment as the stored names, lower case first and then the path cut
    // off. Here a backslash also ends the path, so "dir\a.txt" finds "a.txt" when paths are
    // ignored.
    if (m_flags & FLAG_IGNORE_CASE) zip_reader::toLowerAscii(key);
    if (m_flags & FLAG_IGNORE_PATHS) {
        const size_t sep = key.find_last_of("/\\");
        if (sep != core::stringc::npos) key.erase(0, sep + 1);
    }
    // With duplicate names this lands on the first of them in the sorted order.
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const SZipFileEntry& e, const core::stringc& k) { return e.simpleName < k; });
    if (it == m_entries.end() || it->simpleName != key) return -1;
    return static_cast<s32>(it - m_entries.begin());
}

IReadFile* CZipReader::openFile(const char* name) { return openFileByIndex(findFile(name)); }

IReadFile* CZipReader::openFileByIndex(s32 index) {
    // Also catches the -1 that findFile returns for an unknown name, so openFile needs no check of
    // its own.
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
    // The sum is formed in 64 bits, since position and size together can exceed 32 bits.
    if (static_cast<s64>(entry.dataPos) + compressed > m_file->getSize()) {
        os::Log::write(kRunsPastEnd, entry.simpleName.c_str(), 3);
        return nullptr;
    }
    // Tested before allocating, so a broken header cannot ask for a huge block. With 100
    // compressed bytes the limit is 100 * 1032 + 1024 = 104224. The INT_MAX bound is there because
    // the memory file takes its size as s32.
    if (uncompressed > static_cast<u32>(INT_MAX) || uncompressed > static_cast<u64>(compressed) * kMaxInflateRatio + 1024) {
        os::Log::write(kSizeOutOfRange, entry.simpleName.c_str(), 3);
        return nullptr;
    }

    // At least one byte is requested, because malloc(0) may return null and an empty member would
    // then look like a lack of memory.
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
    // Negative window bits select raw deflate data, which is what zip members hold: no zlib header
    // or trailer around it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        std::free(out);
        std::free(in);
        os::Log::write("Error decompressing", entry.simpleName.c_str(), 3);
        return nullptr;
    }
    // One call is enough, since the whole input and room for the whole output are at hand.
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
    // The output block is not freed on this path; it passes to the memory file.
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
        if (m_flags & FLAG_POSITIONAL)
            return new CLimitReadFile(m_file, entry.dataPos, static_cast<s32>(size), ownName, fullName);
        // Reading through a file without positioned reads moves its position, so the window gets a
        // clone with a position of its own.
        IReadFile* copy = m_file->clone(false);
        if (!copy) return nullptr;
        IReadFile* window = new CLimitReadFile(copy, entry.dataPos, static_cast<s32>(size), ownName, fullName);
        // Gives up this method's reference, leaving the clone's life to the window.
        copy->drop();
        return window;
    }

    // Slot 0 reads through m_file and slot n through m_pool[n - 1]. With two members open the next
    // gets slot 2, so the pool grows to two handles and m_pool[1] is used.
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
    // Counted only once a handle is certain, so a failed clone uses up no slot.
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
    // Below two open members nothing is trimmed. This also keeps open - 1 from wrapping around at
    // zero, as the count is unsigned.
    if (open < 2) return 0;
    s32 removed = 0;
    // With three members open and five pooled handles, two are kept and three dropped.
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
    // Puts the position back, because a CZipReader given this file starts its scan wherever the
    // file stands.
    file->seek(pos);
    return n == 4 && readLE32(sig) == kZipLocalHeaderSignature;
}

} // namespace zorvik::io
