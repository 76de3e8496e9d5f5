#include "profile/StoreLog.h"

#include "os.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {
StoreLogSink& Sink() {
    static StoreLogSink sink;
    return sink;
}
} // namespace

void SetStoreLogSink(StoreLogSink sink) { Sink() = std::move(sink); }

void StoreLog(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof(small), format, args);
    va_end(args);
    std::string line;
    if (n < 0) {
        line = format;
    } else if (static_cast<size_t>(n) < sizeof(small)) {
        line.assign(small, static_cast<size_t>(n));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        line.assign(big.data(), static_cast<size_t>(n));
    }
    va_end(copy);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const size_t start = line.find_first_not_of("\r\n");
    line.erase(0, start == std::string::npos ? line.size() : start);
    if (Sink())
        Sink()(line);
    else
        zorvik::os::Log::write(line.c_str(), 1);
}
