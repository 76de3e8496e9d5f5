// Save and Load of the tracking manager over its queue files.
#include "services/tracking/TrackingQueueFiles.h"
#include "services/tracking/TrackingManager.h"

#include "platform/device/Documents.h"

#include "os.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kvot {

namespace {

std::string documentPath(const char* name) {
    char path[1024] = {};
    GetDocumentFilePath(path, sizeof path, name);
    return path;
}

// Takes the size from the descriptor and leaves the read position alone. A failure gives 0, which
// the callers treat as an empty file.
int64_t lengthOf(std::FILE* file) {
    struct stat st {};
    if (fstat(fileno(file), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size);
}

bool readInt32(std::FILE* file, int32_t& out) {
    unsigned char b[4];
    if (std::fread(b, 1, 4, file) != 4) return false;
    // Low byte first, whatever the machine's own byte order: 2C 01 00 00 reads as 300. The bytes
    // are widened to unsigned before shifting, so a high bit in the last one does not overflow a
    // signed int.
    out = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
}

// Reads n text bytes and the zero byte after them.
bool readText(std::FILE* file, int32_t n, std::string& out) {
    // Callers must have checked n first; a negative value would turn into a huge size here.
    out.resize(static_cast<std::size_t>(n));
    if (n > 0 && std::fread(out.data(), 1, static_cast<std::size_t>(n), file) != static_cast<std::size_t>(n)) return false;
    // The zero byte shows that the length fits the data. Another byte, or the end of the file,
    // makes the record damaged.
    const int zero = std::fgetc(file);
    return zero == 0;
}

// Moves the bytes of the file from offset on to "<file>.damaged" and cuts the file there.
void moveDamagedTail(const std::string& path, int64_t offset, int64_t length) {
    const std::string aside = path + ".damaged";
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is used as the
    // name.
    const std::string name = path.substr(path.rfind('/') + 1);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::FILE* out = in ? platform::device::openPrivateFile(aside, "ab") : nullptr;
    bool ok = in && out && std::fseek(in, static_cast<long>(offset), SEEK_SET) == 0;
    char chunk[16384];
    std::size_t got = 0;
    while (ok && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        ok = std::fwrite(chunk, 1, got, out) == got;
    if (in) std::fclose(in);
    if (out && !platform::device::syncAndClose(out)) ok = false;
    if (ok && truncate(path.c_str(), static_cast<off_t>(offset)) != 0) ok = false;
    if (ok)
        zorvik::os::Log::writef(3, "tracking: %s is damaged at byte %lld; the %lld bytes from there were moved to %s.damaged",
                                name.c_str(), static_cast<long long>(offset), static_cast<long long>(length - offset),
                                name.c_str());
    else
        zorvik::os::Log::writef(3, "tracking: %s is damaged at byte %lld and could not be repaired (%s); it is kept as it is",
                                name.c_str(), static_cast<long long>(offset), std::strerror(errno));
}

bool writeAll(std::FILE* file, const std::string& bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

std::string packageRecord(const EventPackage& p) {
    std::string out;
    AppendPackageRecord(out, p.m_id, p.m_sealed, p.m_eventCount, p.m_text);
    return out;
}

} // namespace

// The counterpart of readInt32. Going through unsigned makes the shifts well defined for negative
// values: -1 is written as four FF bytes.
void AppendInt32(std::string& out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>((v >> 16) & 0xFF);
    out += static_cast<char>((v >> 24) & 0xFF);
}

// A record is the id (4 bytes), the sealed flag (1), the event count (4), the text length (4), the
// text and a zero byte: 14 bytes plus the text, so 214 for 200 characters. ReadPackageRecord
// depends on this layout.
void AppendPackageRecord(std::string& out, int32_t id, bool sealed, int32_t eventCount, const std::string& text) {
    AppendInt32(out, id);
    // The flag is stored so that a package already sent is not extended under the same id after a
    // restart.
    out += static_cast<char>(sealed ? 1 : 0);
    AppendInt32(out, eventCount);
    AppendInt32(out, static_cast<int32_t>(text.size()));
    out += text;
    out += '\0';
}

// Here the count follows the text, which makes 9 bytes plus the text.
void AppendBatchEntry(std::string& out, const std::string& text, int32_t count) {
    AppendInt32(out, static_cast<int32_t>(text.size()));
    out += text;
    out += '\0';
    AppendInt32(out, count);
}

// Raises used only for a complete record, so after Damaged it still marks where the bad record
// starts, the place to cut the file. The read position has moved by then, so the caller has to
// stop reading.
RecordRead ReadPackageRecord(std::FILE* file, int64_t bytesLeft, EventPackage& out, int64_t& used) {
    if (bytesLeft <= 0) return RecordRead::End;
    if (bytesLeft < 14) return RecordRead::Damaged;
    int32_t id = 0, count = 0, n = 0;
    unsigned char sealed = 0;
    if (!readInt32(file, id) || std::fread(&sealed, 1, 1, file) != 1 || !readInt32(file, count) || !readInt32(file, n))
        return RecordRead::Damaged;
    // Lengths are checked before memory is taken for the text, and added in 64 bits so that the
    // sum cannot overflow. With 100 bytes left the longest text accepted is 86.
    if (count < 0 || n < 0 || n > kMaxRecordTextLength || static_cast<int64_t>(n) + 14 > bytesLeft)
        return RecordRead::Damaged;
    if (!readText(file, n, out.m_text)) return RecordRead::Damaged;
    out.m_id = id;
    out.m_sealed = sealed != 0;
    out.m_eventCount = count;
    out.m_length = n;
    used += 14 + static_cast<int64_t>(n);
    return RecordRead::Ok;
}

// Follows the same rules as ReadPackageRecord; text and count are meaningful only after Ok, since
// a failed read may have changed them.
RecordRead ReadBatchEntry(std::FILE* file, int64_t bytesLeft, std::string& text, int32_t& count, int64_t& used) {
    if (bytesLeft <= 0) return RecordRead::End;
    if (bytesLeft < 9) return RecordRead::Damaged;
    int32_t n = 0;
    if (!readInt32(file, n)) return RecordRead::Damaged;
    if (n < 0 || n > kMaxRecordTextLength || static_cast<int64_t>(n) + 9 > bytesLeft) return RecordRead::Damaged;
    if (!readText(file, n, text) || !readInt32(file, count) || count < 0) return RecordRead::Damaged;
    used += 9 + static_cast<int64_t>(n);
    return RecordRead::Ok;
}

// Rebuilds the queues from the files and returns how many bytes of the pending file are now in
// memory. The pending queue alternates between two file names: m_currentFile is 1 for the first
// and -1 for the second, which is tried first.
int32_t TrackingManager::Load() {
    ClearPackages();

    const std::string path1 = documentPath(kPendingFile1);
    const std::string path2 = documentPath(kPendingFile2);
    // A save that stopped between removing the old file and naming the new one left the new
    // file, complete, under its temporary name.
    if (access(path1.c_str(), F_OK) != 0 && access(path2.c_str(), F_OK) != 0) {
        for (const std::string& path : {path2, path1})
            if (access((path + ".tmp").c_str(), F_OK) == 0 && platform::device::renameDurably(path + ".tmp", path)) break;
    }

    std::string pendingPath = path2;
    std::FILE* file = std::fopen(path2.c_str(), "rb");
    if (file) {
        m_currentFile = -1;
    } else {
        m_currentFile = 1;
        pendingPath = path1;
        file = std::fopen(path1.c_str(), "rb");
        if (!file) {
            // Without a pending file no id is known, so new normal packages stay unnumbered until
            // the server has been asked.
            s_lastAcknowledgedPackageId = -1;
            s_lastAssignedPackageId = -1;
            return 0;
        }
    }

    const int64_t length = lengthOf(file);
    int64_t consumed = 0;
    int64_t damagedAt = -1;
    int32_t word = 0;
    // The file begins with 8 bytes: the last acknowledged id and then the last assigned one.
    if (readInt32(file, word)) {
        s_lastAcknowledgedPackageId = word;
        consumed += 4;
        if (readInt32(file, word)) {
            s_lastAssignedPackageId = word;
            consumed += 4;
        }
    }
    // A file of 1 to 7 bytes is damaged from the start; an empty one just holds no records.
    if (consumed < 8 && length > 0) damagedAt = 0;
    int32_t records = 0;
    // At most 100 records come into memory. Of 250, the other 150 stay in the file, and consumed
    // marks where they begin for the next save.
    while (damagedAt < 0 && consumed < length && records < kMaxLoadedRecords) {
        auto* package = new EventPackage();
        const RecordRead r = ReadPackageRecord(file, length - consumed, *package, consumed);
        if (r != RecordRead::Ok) {
            delete package;
            // The failed read left consumed at the start of the bad record; the packages read
            // before it are kept.
            if (r == RecordRead::Damaged) damagedAt = consumed;
            break;
        }
        package->m_persisted = true;
        m_normalPackages.push_back(package);
        ++records;
    }
    std::fclose(file);
    if (damagedAt >= 0) {
        moveDamagedTail(pendingPath, damagedAt, length);
        // A header cut short is moved aside whole: nothing of the file is used.
        if (damagedAt == 0) consumed = 0;
    }

    const std::string priorityPath = documentPath(kPriorityFile);
    if (std::FILE* prio = std::fopen(priorityPath.c_str(), "rb")) {
        const int64_t prioLength = lengthOf(prio);
        int64_t used = 0;
        // This file has no header and no record limit, so its intact records are loaded up to the
        // first damaged one.
        while (used < prioLength) {
            auto* package = new EventPackage();
            const RecordRead r = ReadPackageRecord(prio, prioLength - used, *package, used);
            if (r != RecordRead::Ok) {
                delete package;
                if (r == RecordRead::Damaged) {
                    // Closed before the file is cut, and set to null so that it is not closed a
                    // second time below.
                    std::fclose(prio);
                    prio = nullptr;
                    moveDamagedTail(priorityPath, used, prioLength);
                }
                break;
            }
            package->m_persisted = true;
            m_priorityPackages.push_back(package);
        }
        if (prio) std::fclose(prio);
    }

    m_batches.clear();
    const std::string batchPath = documentPath(kBatchFile);
    if (std::FILE* batches = std::fopen(batchPath.c_str(), "rb")) {
        const int64_t batchLength = lengthOf(batches);
        int64_t used = 0;
        std::string text;
        int32_t count = 0;
        while (used < batchLength) {
            const RecordRead r = ReadBatchEntry(batches, batchLength - used, text, count, used);
            if (r != RecordRead::Ok) {
                if (r == RecordRead::Damaged) {
                    std::fclose(batches);
                    batches = nullptr;
                    moveDamagedTail(batchPath, used, batchLength);
                }
                break;
            }
            m_batches[text] = count;
        }
        if (batches) std::fclose(batches);
    }

    // The first load to get here turns each stored count into one normal event carrying the number
    // actually reached. Later loads, such as the one that ends each Save, leave the counts
    // running; otherwise every save would break up unfinished batches.
    if (m_flushBatchesOnLoad) {
        for (const auto& [stored, count] : m_batches) {
            std::string text = stored;
            const std::size_t at = text.find("\"count\"");
            // The search includes the opening quote, so the digit is 10 characters on, one more
            // than in AddBatchedEvent. A count of 7 replaces the 0, and a count of 12 makes the
            // text one character longer.
            if (at == std::string::npos || at + 10 >= text.size()) continue;
            text.replace(at + 10, 1, std::to_string(count));
            // This changes only the package queue, not m_batches, so the loop's iterators stay
            // valid.
            AddToNormalPackages(text);
        }
        m_flushBatchesOnLoad = false;
        m_batches.clear();
    }
    return static_cast<int32_t>(std::min<int64_t>(consumed, INT32_MAX));
}

// Writes header, loaded packages, the unread rest of the old file and then new packages, which
// keeps the queue in order. With 100 of 250 records loaded, 2 of them confirmed and 5 packages
// added, the new file holds 98, then 150, then 5.
bool TrackingManager::WritePendingFile(const std::string& currentPath, const std::string& newPath) {
    const std::string tempPath = newPath + ".tmp";
    std::FILE* out = platform::device::openPrivateFile(tempPath, "wb");
    if (!out) {
        zorvik::os::Log::writef(3, "tracking: cannot write %s: %s; the queues stay as they were", tempPath.c_str(),
                                std::strerror(errno));
        return false;
    }
    std::FILE* current = std::fopen(currentPath.c_str(), "rb");
    int64_t currentLength = 0;
    if (current) {
        currentLength = lengthOf(current);
        // Skips the records that were loaded. They are written from memory instead, because they
        // may have been numbered, sealed, extended or dropped since.
        if (std::fseek(current, static_cast<long>(m_loadedBytes), SEEK_SET) != 0) {
            std::fclose(current);
            current = nullptr;
        }
    }
    std::string header;
    AppendInt32(header, s_lastAcknowledgedPackageId);
    AppendInt32(header, s_lastAssignedPackageId);
    bool ok = writeAll(out, header);
    std::size_t next = 0;
    // Loaded packages form the front of the queue, since Load fills it first and new ones are
    // appended, so the loop can stop at the first one not read from the file.
    for (; ok && next < m_normalPackages.size() && m_normalPackages[next]->m_persisted; ++next)
        ok = writeAll(out, packageRecord(*m_normalPackages[next]));
    if (current) {
        std::vector<char> chunk(kCopyChunkBytes);
        // Copies in chunks, so a long backlog is never held in memory as a whole.
        int64_t left = currentLength - m_loadedBytes;
        while (ok && left > 0) {
            const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(left, static_cast<int64_t>(chunk.size())));
            const std::size_t got = std::fread(chunk.data(), 1, want, current);
            if (got == 0) {
                ok = !std::ferror(current);
                break;
            }
            ok = std::fwrite(chunk.data(), 1, got, out) == got;
            left -= static_cast<int64_t>(got);
        }
        if (std::ferror(current)) ok = false;
        std::fclose(current);
    }
    for (; ok && next < m_normalPackages.size(); ++next) ok = writeAll(out, packageRecord(*m_normalPackages[next]));
    // syncAndClose stands first so that the file is closed even when an earlier write has failed.
    if (!platform::device::syncAndClose(out) || !ok) {
        zorvik::os::Log::writef(3, "tracking: writing %s failed: %s; the queues stay as they were", tempPath.c_str(),
                                std::strerror(errno));
        std::remove(tempPath.c_str());
        return false;
    }
    // The old file goes first: a stop between the two steps leaves only the complete new file,
    // under its temporary name, which the next load takes.
    std::remove(currentPath.c_str());
    if (!platform::device::renameDurably(tempPath, newPath)) {
        zorvik::os::Log::writef(3, "tracking: cannot name %s: %s", newPath.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

void TrackingManager::Save() {
    if (!IsActive()) return;
    std::string error;
    if (!platform::device::ensureDocumentsFolder(&error)) {
        zorvik::os::Log::writef(3, "tracking: %s; the queues stay as they were", error.c_str());
        return;
    }
    const std::string currentPath = documentPath(m_currentFile == 1 ? kPendingFile1 : kPendingFile2);
    const std::string newPath = documentPath(m_currentFile == 1 ? kPendingFile2 : kPendingFile1);
    if (!WritePendingFile(currentPath, newPath)) return;
    // Switched only once the new file is in place; after a failed write the old file remains the
    // current one.
    m_currentFile = -m_currentFile;

    std::string priority;
    for (const EventPackage* p : m_priorityPackages) AppendPackageRecord(priority, p->m_id, p->m_sealed, p->m_eventCount, p->m_text);
    if (!platform::device::writeFileDurably(documentPath(kPriorityFile), priority.data(), priority.size(), &error))
        zorvik::os::Log::writef(3, "tracking: %s", error.c_str());

    std::string batches;
    for (const auto& [text, count] : m_batches) AppendBatchEntry(batches, text, count);
    if (!platform::device::writeFileDurably(documentPath(kBatchFile), batches.data(), batches.size(), &error))
        zorvik::os::Log::writef(3, "tracking: %s", error.c_str());

    // Makes memory match the files and refills the queue with up to 100 records. The package
    // objects are deleted and made anew, so pointers to them must not be kept across a Save.
    m_loadedBytes = Load();
}

} // namespace kvot
