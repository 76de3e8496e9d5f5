/*
 * Reads the kernel's figures as text, picks out the numbers and decides whether memory is low. A
 * file that cannot be read becomes an empty string, which the parsers refuse, so a missing source
 * leaves its flag false and cannot by itself signal low memory. The watch puts a clock and the
 * previous result on top of that decision.
 */
#include "platform/memory/MemoryPressure.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::memory {

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool fieldKb(const std::string& text, const char* name, uint64_t& out) {
    const std::string key = std::string(name) + ":";
    std::size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
        // The name must start a line, so a longer name ending in it does not match.
        if (at == 0 || text[at - 1] == '\n') {
            char* end = nullptr;
            const unsigned long long v = std::strtoull(text.c_str() + at + key.size(), &end, 10);
            if (end == text.c_str() + at + key.size()) return false;
            out = v;
            return true;
        }
        at += key.size();
    }
    return false;
}

// The cgroup v2 folder of this process ("0::/path" of /proc/self/cgroup).
std::string cgroupFolder() {
    std::istringstream lines(readFile("/proc/self/cgroup"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("0::", 0) != 0) continue;
        const std::string path = line.substr(3);
        // Only a plain absolute path is joined to the mount.
        if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos) return {};
        // "0::/a/b" gives /sys/fs/cgroup/a/b; the root "/" is dropped so that no second slash
        // appears before the file name.
        return "/sys/fs/cgroup" + (path == "/" ? std::string() : path);
    }
    return {};
}

} // namespace

bool parseMeminfo(const std::string& text, uint64_t& totalKb, uint64_t& availableKb) {
    uint64_t total = 0, available = 0;
    if (!fieldKb(text, "MemTotal", total) || !fieldKb(text, "MemAvailable", available)) return false;
    totalKb = total;
    availableKb = available;
    return true;
}

bool parsePressure(const std::string& text, double& someAvg10) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("some ", 0) != 0) continue;
        const std::size_t at = line.find("avg10=");
        if (at == std::string::npos) return false;
        char* end = nullptr;
        const double v = std::strtod(line.c_str() + at + 6, &end);
        if (end == line.c_str() + at + 6 || v < 0.0 || v > 100.0) return false;
        someAvg10 = v;
        return true;
    }
    return false;
}

bool isLowMemory(const MemoryReading& r) {
    if (r.meminfo && r.totalKb > 0) {
        // A total of 16,000,000 kB gives a floor of 800,000 kB; with 1,000,000 kB the 5% is
        // 50,000, so the 131,072 kB minimum applies.
        const uint64_t floorKb = std::max<uint64_t>(r.totalKb / 20, 128 * 1024);
        if (r.availableKb < floorKb) return true;
    }
    return r.pressure && r.someAvg10 >= 10.0;
}

MemoryReading readMemory() {
    MemoryReading r;
    r.meminfo = parseMeminfo(readFile("/proc/meminfo"), r.totalKb, r.availableKb);
    const std::string folder = cgroupFolder();
    if (!folder.empty()) r.pressure = parsePressure(readFile(folder + "/memory.pressure"), r.someAvg10);
    return r;
}

bool MemoryPressureWatch::poll(uint64_t nowMs) {
    if (m_polled && nowMs - m_lastMs < kIntervalMs) return false;
    m_polled = true;
    m_lastMs = nowMs;
    const bool low = m_reader && isLowMemory(m_reader());
    // With readings low, low, fine, low at 0, 1000, 2000 and 3000 ms, the warnings come at 0 and
    // 3000. A poll at 999 ms would return early and leave m_low as it was.
    const bool warn = low && !m_low;
    m_low = low;
    return warn;
}

} // namespace platform::memory
