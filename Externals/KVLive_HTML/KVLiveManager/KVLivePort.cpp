/*
 * Gives the portal its paths, a small table of open files, clock readings, field splitting,
 * formatted printing and a six-bit text encoding. Separate mutexes guard the paths, the file slots
 * and the print sink. A file handle is its slot index plus one, which leaves 0 free to mean
 * failure. PortPrint and DebugPrint both format through PortFormatV and then go through Emit to
 * the sink.
 */
#include "KVLivePort.h"

#include "Online/XPlayerBlobAlphabet.h"
#include "platform/clock/Clock.h"
#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"

#include <array>
#include <mutex>

namespace kvlive {

namespace {

std::mutex g_pathLock;
std::string g_resourceFolder;
std::string g_documentsFolder;

// The caller holds g_pathLock. An empty bundle path becomes ".", which gives "./KVLIVE_RES_IPAD/".
void BuildPathsLocked() {
    std::string bundle = platform::device::bundlePath();
    if (bundle.empty()) bundle = ".";
    g_resourceFolder = bundle + "/KVLIVE_RES_IPAD/";
    g_documentsFolder = platform::device::documentsPath() + "/";
}

// Refuses a null or empty name, ".", either kind of slash, and ".." anywhere in the name, so even
// "a..b" is turned down.
bool NameStaysInFolder(const char* name) {
    if (!name || !*name) return false;
    std::string_view n(name);
    return n.find('/') == std::string_view::npos && n.find('\\') == std::string_view::npos && n != "." &&
           n.find("..") == std::string_view::npos;
}

// True only when a non-empty text fitted whole: "abcdef" into 4 bytes leaves "abc" and returns
// false. An empty text, which is how a refused path arrives, also returns false but still
// terminates the buffer.
bool CopyOut(const std::string& text, char* out, size_t size) {
    if (!out || size == 0) return false;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return !text.empty() && n == text.size();
}

std::mutex g_fileLock;
std::array<std::FILE*, kPortFileSlots> g_files{};

// The caller holds g_fileLock. Handle 1 is slot 0; a handle out of range or a free slot gives
// null.
std::FILE* FileOf(int handle) {
    if (handle < 1 || handle > kPortFileSlots) return nullptr;
    return g_files[static_cast<size_t>(handle - 1)];
}

std::mutex g_sinkLock;
std::function<void(const std::string&)> g_sink;

}  // namespace

void InitPaths() {
    std::lock_guard<std::mutex> guard(g_pathLock);
    BuildPathsLocked();
}

const std::string& PortResourceFolder() {
    std::lock_guard<std::mutex> guard(g_pathLock);
    if (g_resourceFolder.empty()) BuildPathsLocked();
    return g_resourceFolder;
}

const std::string& PortDocumentsFolder() {
    std::lock_guard<std::mutex> guard(g_pathLock);
    if (g_documentsFolder.empty()) BuildPathsLocked();
    return g_documentsFolder;
}

std::string PortResourceFilePath(const char* name) {
    if (!NameStaysInFolder(name)) return {};
    return PortResourceFolder() + name;
}

std::string PortDocumentFilePath(const char* name) {
    if (!NameStaysInFolder(name)) return {};
    return PortDocumentsFolder() + name;
}

bool PortResourceFilePath(char* out, size_t size, const char* name) {
    return CopyOut(PortResourceFilePath(name), out, size);
}

bool PortDocumentFilePath(char* out, size_t size, const char* name) {
    return CopyOut(PortDocumentFilePath(name), out, size);
}

int PortFileOpen(const char* path, const char* mode) {
    if (!path || !*path || !mode) return 0;
    // The lock is held from the search to the assignment, so two threads cannot claim the same
    // free slot.
    std::lock_guard<std::mutex> guard(g_fileLock);
    for (size_t i = 0; i < g_files.size(); ++i) {
        if (g_files[i]) continue;
        // Files of the documents folder are the player's alone.
        std::FILE* f = platform::device::openPrivateFile(path, mode);
        if (!f) return 0;
        g_files[i] = f;
        return static_cast<int>(i) + 1;
    }
    return 0;
}

void PortFileClose(int handle) {
    std::lock_guard<std::mutex> guard(g_fileLock);
    std::FILE* f = FileOf(handle);
    if (!f) return;
    std::fclose(f);
    // Emptying the slot lets it be reused and turns a second close of the same handle into a
    // no-op.
    g_files[static_cast<size_t>(handle - 1)] = nullptr;
}

void PortFileCloseAll() {
    // PortFileClose takes g_fileLock itself, so it must not be held around this loop.
    for (int h = 1; h <= kPortFileSlots; ++h) PortFileClose(h);
}

size_t PortFileRead(void* buffer, size_t size, size_t count, int handle) {
    std::lock_guard<std::mutex> guard(g_fileLock);
    std::FILE* f = FileOf(handle);
    return f && buffer ? std::fread(buffer, size, count, f) : 0;
}

size_t PortFileWrite(const void* data, size_t size, size_t count, int handle) {
    std::lock_guard<std::mutex> guard(g_fileLock);
    std::FILE* f = FileOf(handle);
    return f && data ? std::fwrite(data, size, count, f) : 0;
}

long PortFileSize(int handle) {
    std::lock_guard<std::mutex> guard(g_fileLock);
    std::FILE* f = FileOf(handle);
    if (!f || std::fseek(f, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return size;
}

int32_t PortGetTimeMs() {
    int64_t us = platform::clock::WallMicroseconds();
    int64_t seconds = us / 1000000;
    int64_t micro = us % 1000000;
    // Division truncates towards zero, so a time before the epoch leaves a negative remainder: -1
    // µs gives 0 s and -1, corrected here to -1 s and 999999. The wrap below then turns -1 s into
    // 65535, and the result is 65535999.
    if (micro < 0) {
        micro += 1000000;
        seconds -= 1;
    }
    int64_t wrapped = seconds % 65536;
    if (wrapped < 0) wrapped += 65536;
    return static_cast<int32_t>(wrapped * 1000 + micro / 1000);
}

uint64_t PortMonotonicMs() { return platform::clock::MonotonicMs(); }

// For "a|b|c" and n = 1 the loop leaves start at 2, the next separator is at 3, and "b" is
// returned with index 2. An empty field inside the text still counts: field 1 of "a||b" gives
// index 2 and an empty out, so only the -1 marks a missing field.
int PortGetToken(std::string_view text, std::string& out, int n, char separator) {
    out.clear();
    if (n < 0) return -1;
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        size_t bar = text.find(separator, start);
        if (bar == std::string_view::npos) return -1;
        start = bar + 1;
    }
    // A text ending in the separator has no field after it.
    if (start >= text.size() && n > 0) return -1;
    // Only field 0 of an empty text gets this far; it counts as missing too.
    if (text.empty()) return -1;
    size_t end = text.find(separator, start);
    out.assign(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    return static_cast<int>(start);
}

// A null text is treated as empty. The index is returned even when the field was cut to fit or no
// buffer was given.
int PortGetToken(const char* text, char* out, size_t size, int n, char separator) {
    std::string field;
    int at = PortGetToken(text ? std::string_view(text) : std::string_view(), field, n, separator);
    if (out && size) CopyOut(field, out, size);
    return at;
}

// Returns 0 whether or not the field exists; a missing one leaves an empty string in the buffer.
int PortCopyToken(const char* text, char* out, size_t size, int n, char separator) {
    PortGetToken(text, out, size, n, separator);
    return 0;
}

int PortGetTokenAlloc(std::string_view text, std::string& out, int n, char separator) {
    return PortGetToken(text, out, n, separator);
}

char* PortTrimLeft(char* text) {
    if (!text) return text;
    size_t skip = 0;
    while (text[skip] == ' ' || text[skip] == '\t') ++skip;
    // The two ranges overlap, so memmove is needed; the extra byte carries the terminator along.
    if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    return text;
}

std::string_view PortTrimLeft(std::string_view text) {
    size_t skip = 0;
    while (skip < text.size() && (text[skip] == ' ' || text[skip] == '\t')) ++skip;
    return text.substr(skip);
}

std::string PortStrdup(const char* text) { return text ? std::string(text) : std::string(); }

std::string PortFormatV(const char* format, va_list args) {
    std::string out;
    if (!format) return out;
    auto add = [&out](std::string_view piece) {
        // Cannot underflow: the loop below runs only while out is shorter than the limit, and each
        // turn adds to it at most once.
        size_t room = kPortPrintLimit - out.size();
        out.append(piece.substr(0, room));
    };
    for (const char* p = format; *p && out.size() < kPortPrintLimit; ++p) {
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        ++p;
        // A lone '%' at the end stops here; otherwise the loop's ++p would step past the
        // terminator.
        if (*p == '\0') break;
        if (*p == 's') {
            const char* s = va_arg(args, const char*);
            if (s) add(s);
        } else if (*p == 'd') {
            add(std::to_string(va_arg(args, int)));
        } else {
            // No argument is consumed here, so "%%" prints "%" and "%5d" prints "5d", leaving its
            // int for the next placeholder.
            out.push_back(*p);
        }
    }
    return out;
}

std::string PortFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = PortFormatV(format, args);
    va_end(args);
    return out;
}

void PortSetPrintSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> guard(g_sinkLock);
    g_sink = std::move(sink);
}

// The sink runs with g_sinkLock held, so it must not print through PortPrint or DebugPrint or
// replace the sink: either would lock the same mutex again.
static void Emit(const std::string& text) {
    std::lock_guard<std::mutex> guard(g_sinkLock);
    if (g_sink) {
        g_sink(text);
    } else {
        std::fputs(text.c_str(), stderr);
    }
}

void PortPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = PortFormatV(format, args);
    va_end(args);
    Emit(out);
}

void DebugPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = PortFormatV(format, args);
    va_end(args);
    // DebugPrint holds one character less than PortPrint, 1023 against 1024.
    if (out.size() > kPortPrintLimit - 1) out.resize(kPortPrintLimit - 1);
    Emit(out);
}

std::string String2Blob(std::string_view text) {
    std::string out;
    out.reserve((text.size() * 8 + 5) / 6);
    uint32_t bits = 0;
    int held = 0;
    for (unsigned char c : text) {
        // New bytes go in above the bits still held. For "ab" (97, 98), 97 gives index 33 and
        // leaves 1 in two bits; adding 98 << 2 makes 393, which gives index 9 and leaves 6 in four
        // bits, written after the loop as the third character.
        bits |= static_cast<uint32_t>(c) << held;
        held += 8;
        while (held >= 6) {
            out.push_back(kXPlayerBlobAlphabet[bits & 63u]);
            bits >>= 6;
            held -= 6;
        }
    }
    if (held > 0) out.push_back(kXPlayerBlobAlphabet[bits & 63u]);
    return out;
}

}  // namespace kvlive
