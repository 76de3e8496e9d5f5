#include "BaseLib/KVXPorting.h"

#include "BaseLib/Log.h"
#include "platform/clock/Clock.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace KVBaseLib {

int32_t KV_API_STRCMP(const char* a, const char* b) {
    if (!a && !b) return 0;
    if (!a || !b) {
        KV_LOG(Log::KVONLINE_LOG_TRACE_ALL, "string pointer param is null");
        return 1;
    }
    return std::strcmp(a, b);
}

int32_t KV_API_STRCASECMP(const char* a, const char* b) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        int ca = std::tolower(static_cast<unsigned char>(*a));
        int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

int32_t KV_API_STRLEN(const char* s) { return s ? static_cast<int32_t>(std::strlen(s)) : 0; }

char* KV_API_STRDUP(const char* s) {
    if (!s) return nullptr;
    size_t n = std::strlen(s);
    char* copy = new char[n + 1]();
    std::memcpy(copy, s, n);
    return copy;
}

void* KV_API_MEMCPY(void* dst, const void* src, size_t length) {
    if (length) std::memcpy(dst, src, length);
    return dst;
}

void* KV_API_MEMSET(void* dst, int value, size_t length) {
    if (length) std::memset(dst, value & 0xFF, length);
    return dst;
}

int32_t KV_API_ATOI(const char* s) { return s ? std::atoi(s) : 0; }

char* KV_API_ITOA(int32_t value, char* buffer, int32_t base) {
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (!buffer) return buffer;
    if (base < 2 || base > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    if (value == 0) {
        buffer[0] = '0';
        buffer[1] = '\0';
        return buffer;
    }
    char* p = buffer;
    // Negated as unsigned, so the smallest value has a magnitude too.
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
        *p++ = '-';
        magnitude = 0u - magnitude;
    }
    char* first = p;
    while (magnitude) {
        *p++ = kDigits[magnitude % static_cast<uint32_t>(base)];
        magnitude /= static_cast<uint32_t>(base);
    }
    *p = '\0';
    for (char* last = p - 1; first < last; ++first, --last) {
        char c = *first;
        *first = *last;
        *last = c;
    }
    return buffer;
}

char KV_API_HEXCHAR(const unsigned char* nibble) {
    unsigned v = *nibble & 0x0F;
    return static_cast<char>(v < 10 ? '0' + v : 'A' + (v - 10));
}

int64_t KV_API_TIME() {
    int64_t us = platform::clock::WallMicroseconds();
    return us >= 0 ? us / 1000000 : -((-us + 999999) / 1000000);
}

int64_t KV_API_GETTICKS() {
    int64_t us = platform::clock::WallMicroseconds();
    int64_t seconds = us / 1000000;
    int64_t micros = us % 1000000;
    if (micros < 0) {
        micros += 1000000;
        seconds -= 1;
    }
    uint32_t low = static_cast<uint32_t>(seconds) & 0xFFFFu;
    uint32_t ms = low * 1000u + static_cast<uint32_t>(micros) / 1000u;
    return static_cast<int64_t>(ms);
}

}  // namespace KVBaseLib
