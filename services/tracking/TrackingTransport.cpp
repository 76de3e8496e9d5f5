// The transport factory and the local sink.
#include "services/tracking/TrackingTransport.h"

#include "platform/device/Documents.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace kvot {

namespace {

struct FactoryState {
    std::mutex lock;
    TransportFactory factory;
};

FactoryState& factoryState() {
    static FactoryState s;
    return s;
}

// What the sink last learnt of its file, so a query reads the file again only when something
// else changed it.
struct SinkCache {
    std::mutex lock;
    std::string path;
    long long size = -1;
    long held = 0;
};

SinkCache& sinkCache() {
    static SinkCache c;
    return c;
}

long long fileSize(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

bool endsWith(const std::string& text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// The highest id the sink file at path holds.
long heldPackageId(const std::string& path) {
    SinkCache& cache = sinkCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    const long long size = fileSize(path);
    if (cache.path == path && cache.size == size) return cache.held;
    long held = 0;
    if (size > 0) {
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            char chunk[65536];
            std::size_t got = 0;
            std::string carry;
            while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
                carry.append(chunk, got);
                const std::size_t lastBreak = carry.rfind('\n');
                if (lastBreak == std::string::npos) continue;
                held = HighestPackageIdInSinkText(carry.substr(0, lastBreak + 1), held);
                carry.erase(0, lastBreak + 1);
            }
            held = HighestPackageIdInSinkText(carry, held);
            std::fclose(file);
        }
    }
    cache.path = path;
    cache.size = size;
    cache.held = held;
    return held;
}

void noteAppended(const std::string& path, long long sizeBefore, long long sizeAfter, const std::string& line) {
    SinkCache& cache = sinkCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (cache.path != path || cache.size != sizeBefore) {
        cache.path.clear();
        return;
    }
    cache.held = HighestPackageIdInSinkText(line, cache.held);
    cache.size = sizeAfter;
}

} // namespace

void SetTransportFactory(TransportFactory factory) {
    std::lock_guard<std::mutex> guard(factoryState().lock);
    factoryState().factory = std::move(factory);
}

std::unique_ptr<ITrackingTransport> CreateTransport() {
    TransportFactory factory;
    {
        std::lock_guard<std::mutex> guard(factoryState().lock);
        factory = factoryState().factory;
    }
    if (factory) return factory();
    return std::make_unique<LocalTrackingSink>();
}

bool UsingLocalSink() {
    std::lock_guard<std::mutex> guard(factoryState().lock);
    return !factoryState().factory;
}

long HighestPackageIdInSinkText(const std::string& text, long held) {
    static const char kKey[] = "\"pkg_id\":\"";
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        const std::size_t key = text.find(kKey, lineStart);
        if (key != std::string::npos && key < lineEnd) {
            std::size_t p = key + sizeof kKey - 1;
            bool negative = false;
            if (p < lineEnd && text[p] == '-') {
                negative = true;
                ++p;
            }
            long value = 0;
            bool digits = false;
            while (p < lineEnd && text[p] >= '0' && text[p] <= '9') {
                digits = true;
                value = value > (LONG_MAX - 9) / 10 ? LONG_MAX : value * 10 + (text[p] - '0');
                ++p;
            }
            if (digits && p < lineEnd && text[p] == '"' && !negative && value > held && value <= INT_MAX) held = value;
        }
        lineStart = lineEnd + 1;
    }
    return held;
}

LocalTrackingSink::LocalTrackingSink(std::string path) : m_path(std::move(path)) {}

void LocalTrackingSink::Post(const std::string& url, const std::string& body, const char* /*contentType*/,
                             int /*timeoutMs*/) {
    m_url = url;
    m_body = body;
    m_response.clear();
    m_error.clear();
    m_hasResponse = false;
    m_busy = true;
}

void LocalTrackingSink::Cancel() {
    m_busy = false;
    m_hasResponse = false;
    m_body.clear();
}

void LocalTrackingSink::Step() {
    if (!m_busy) return;
    m_busy = false;
    std::string error;
    const std::string path = m_path.empty() ? platform::device::documentFilePath(kSinkFileName) : m_path;
    if (m_path.empty() && !platform::device::ensureDocumentsFolder(&error)) {
        m_error = error;
        return;
    }
    std::string line = m_body;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    line += '\n';
    const long long before = fileSize(path);
    std::FILE* file = platform::device::openPrivateFile(path, "ab");
    if (!file) {
        m_error = "cannot write " + path + ": " + std::strerror(errno);
        return;
    }
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    if (!platform::device::syncAndClose(file) || !written) {
        m_error = "cannot write " + path + ": " + std::strerror(errno);
        return;
    }
    noteAppended(path, before, before < 0 ? static_cast<long long>(line.size()) : before + static_cast<long long>(line.size()), line);
    if (endsWith(m_url, kLastIdQueryPath))
        m_response = "200|" + std::to_string(heldPackageId(path));
    else
        m_response = "200";
    m_hasResponse = true;
}

} // namespace kvot
