#include "Online/XPlayerUtils.h"

#include "Online/XPlayerBlobAlphabet.h"
#include "platform/clock/Clock.h"
#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

constexpr size_t kDebugPrintLimit = 81920;
constexpr size_t kGameVersionSize = 50;

std::FILE* g_files[kXPlayerFileSlots] = {};
int32_t g_gameId = 0;
char g_gameVersion[kGameVersionSize] = {};
std::string g_savePathPrefix;

std::mutex& SinkLock() {
    static std::mutex lock;
    return lock;
}
std::function<void(const std::string&)>& Sink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

std::FILE* SlotStream(int handle) {
    if (handle < 1 || handle > kXPlayerFileSlots) return nullptr;
    return g_files[handle - 1];
}

char* CopyOf(std::string_view text) {
    char* copy = new char[text.size() + 1]();
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());
    return copy;
}

std::string FormatV(const char* format, va_list args) {
    std::string out;
    if (!format) return out;
    for (const char* p = format; *p && out.size() < kDebugPrintLimit; ++p) {
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        char conversion = p[1];
        if (conversion == '\0') break;
        ++p;
        if (conversion == 's') {
            const char* text = va_arg(args, const char*);
            if (text) out.append(text);
        } else if (conversion == 'd') {
            out.append(XPlayerItoa(va_arg(args, int32_t), 10));
        } else {
            out.push_back(conversion);
        }
    }
    if (out.size() > kDebugPrintLimit) out.resize(kDebugPrintLimit);
    return out;
}

}  // namespace

// ---- Fields ----

int XPlayerGetField(std::string_view text, std::string& out, int n, char separator) {
    out.clear();
    size_t at = 0;
    for (int skipped = 0; skipped < n; ++skipped) {
        size_t next = text.find(separator, at);
        if (next == std::string_view::npos) return -1;
        at = next + 1;
    }
    size_t end = text.find(separator, at);
    if (end == std::string_view::npos) end = text.size();
    if (end == at) return -1;
    out.assign(text.substr(at, end - at));
    return static_cast<int>(at);
}

int XPlayerGetField(const char* text, char* out, size_t size, int n, char separator) {
    std::string field;
    int offset = XPlayerGetField(std::string_view(text ? text : ""), field, n, separator);
    if (out && size > 0) {
        size_t count = std::min(field.size(), size - 1);
        std::memcpy(out, field.data(), count);
        out[count] = '\0';
    }
    return offset;
}

int XPlayerGetFieldCopy(const char* text, char** out, int n, char separator) {
    std::string field;
    int offset = XPlayerGetField(std::string_view(text ? text : ""), field, n, separator);
    if (out) *out = CopyOf(field);
    return offset;
}

int XPlayerCopyField(const char* text, char* out, size_t size, int n, char separator) {
    XPlayerGetField(text, out, size, n, separator);
    return 0;
}

// ---- Texts and numbers ----

void XPlayerToLower(const char* source, char* destination) {
    if (!source || !destination) return;
    for (; *source; ++source, ++destination)
        *destination = (*source >= 'A' && *source <= 'Z') ? static_cast<char>(*source - 'A' + 'a') : *source;
    *destination = '\0';
}

std::string XPlayerItoa(int32_t value, int base) {
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (base < 2 || base > 36) return {};
    // Unsigned, so the most negative value has its digits too.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    std::string digits;
    do {
        digits.insert(digits.begin(), kDigits[magnitude % static_cast<uint32_t>(base)]);
        magnitude /= static_cast<uint32_t>(base);
    } while (magnitude > 0);
    if (value < 0) digits.insert(digits.begin(), '-');
    return digits;
}

char* XPlayerItoa(int32_t value, char* buffer, int base) {
    if (!buffer) return buffer;
    std::string text = XPlayerItoa(value, base);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

char* XPlayerTrimLeft(char* text) {
    if (!text) return text;
    size_t skip = 0;
    while (text[skip] == ' ' || text[skip] == '\t') ++skip;
    if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    return text;
}

int XPlayerRandom(const char* text) {
    std::srand(static_cast<unsigned>(platform::clock::WallMicroseconds() / 1000000));
    int sum = 0;
    if (text)
        for (const char* p = text; *p; ++p) sum += static_cast<signed char>(*p);
    return sum + std::rand();
}

const char* XPlayerStrchr(const char* text, int character, int mode) {
    if (!text) return nullptr;
    return mode == 1 ? std::strchr(text, character) : std::strrchr(text, character);
}

char* XPlayerStrdup(const char* text) { return text ? CopyOf(text) : nullptr; }

size_t XPlayerStrlen(const char* text) { return std::strlen(text); }
int XPlayerStrcmp(const char* a, const char* b) { return std::strcmp(a, b); }
char* XPlayerStrcpy(char* destination, const char* source) { return std::strcpy(destination, source); }
char* XPlayerStrncpy(char* destination, const char* source, size_t count) {
    return std::strncpy(destination, source, count);
}
char* XPlayerStrcat(char* destination, const char* source) { return std::strcat(destination, source); }
void* XPlayerMemcpy(void* destination, const void* source, size_t count) {
    return std::memcpy(destination, source, count);
}
void* XPlayerMemset(void* destination, int value, size_t count) {
    return std::memset(destination, value % 256, count);
}
int XPlayerAtoi(const char* text) { return std::atoi(text); }
double XPlayerAtof(const char* text) { return std::atof(text); }

// ---- Clock ----

uint32_t XPlayerGetTime() { return static_cast<uint32_t>(platform::clock::MonotonicMs()); }

// ---- Files ----

int XPlayerFileOpen(const char* path, const char* mode) {
    if (!path || !mode) return 0;
    for (int slot = 0; slot < kXPlayerFileSlots; ++slot) {
        if (g_files[slot]) continue;
        // Files of the documents folder are the player's alone.
        std::FILE* stream = platform::device::openPrivateFile(path, mode);
        if (!stream) return 0;
        g_files[slot] = stream;
        return slot + 1;
    }
    return 0;
}

void XPlayerFileClose(int handle) {
    std::FILE* stream = SlotStream(handle);
    if (!stream) return;
    std::fclose(stream);
    g_files[handle - 1] = nullptr;
}

size_t XPlayerFileRead(void* buffer, size_t size, size_t count, int handle) {
    std::FILE* stream = SlotStream(handle);
    return stream ? std::fread(buffer, size, count, stream) : 0;
}

size_t XPlayerFileWrite(const void* buffer, size_t size, size_t count, int handle) {
    std::FILE* stream = SlotStream(handle);
    return stream ? std::fwrite(buffer, size, count, stream) : 0;
}

long XPlayerFileSize(int handle) {
    std::FILE* stream = SlotStream(handle);
    if (!stream) return 0;
    std::fseek(stream, 0, SEEK_SET);
    long start = std::ftell(stream);
    std::fseek(stream, 0, SEEK_END);
    long end = std::ftell(stream);
    std::fseek(stream, 0, SEEK_SET);
    return end - start;
}

std::FILE* XPlayerFileStream(int handle) { return SlotStream(handle); }

// ---- Debug print ----

std::string XPlayerFormatDebugText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

void XPlayerDebugPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(SinkLock());
    if (Sink()) {
        Sink()(text);
    } else {
        std::fputs(text.c_str(), stdout);
    }
}

void XPlayerSetDebugSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> guard(SinkLock());
    Sink() = std::move(sink);
}

// ---- Paths ----

bool XPlayerDocumentFilePath(std::string_view name, std::string& out) {
    out.clear();
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    out = platform::device::documentFilePath(std::string(name));
    return true;
}

void XPlayerSetSavePathPrefix(const std::string& prefix) { g_savePathPrefix = prefix; }

void XPlayerMakeSavePath(char* buffer, size_t size, const char* name) {
    if (!buffer || size == 0) return;
    std::string path = g_savePathPrefix + (name ? name : "");
    size_t count = std::min(path.size(), size - 1);
    std::memcpy(buffer, path.data(), count);
    buffer[count] = '\0';
}

// ---- Device, game id and version ----

void XPlayerGetDeviceInfo(char** model, char** systemVersion) {
    if (model) *model = CopyOf(platform::device::deviceModelName());
    if (systemVersion) {
        platform::device::KernelIdentification kernel;
        *systemVersion = CopyOf(platform::device::readKernelIdentification(kernel) ? kernel.release : std::string());
    }
}

int32_t XPlayerGetGameId() { return g_gameId; }
void XPlayerSetGameId(int32_t id) { g_gameId = id; }

const char* XPlayerGetGameVersion() { return g_gameVersion; }

bool XPlayerSetGameVersion(const char* version) {
    size_t length = version ? std::strlen(version) : 0;
    if (length >= kGameVersionSize) return false;
    std::memset(g_gameVersion, 0, kGameVersionSize);
    if (length > 0) std::memcpy(g_gameVersion, version, length);
    return true;
}

// ---- Request encoding ----

std::string String2BlobText(std::string_view bytes) {
    const size_t groups = (bytes.size() * 8 + 5) / 6;
    const bool extra = !bytes.empty() && bytes.size() % 3 == 0;
    std::string out(groups + (extra ? 1 : 0), kXPlayerBlobAlphabet[0]);
    size_t at = 0;
    uint32_t bits = 0;
    int held = 0;
    for (unsigned char byte : bytes) {
        bits |= static_cast<uint32_t>(byte) << held;
        held += 8;
        while (held >= 6) {
            out[at++] = kXPlayerBlobAlphabet[bits & 63u];
            bits >>= 6;
            held -= 6;
        }
    }
    if (held > 0) out[at] = kXPlayerBlobAlphabet[bits & 63u];
    return out;
}

char* String2Blob(const uint8_t* bytes, size_t count) {
    if (!bytes) count = 0;
    return CopyOf(String2BlobText(std::string_view(reinterpret_cast<const char*>(bytes), count)));
}

char* String2Blob(const char* text) {
    return String2Blob(reinterpret_cast<const uint8_t*>(text), text ? std::strlen(text) : 0);
}
