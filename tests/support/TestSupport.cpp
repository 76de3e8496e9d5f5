/*
 * Implements the suites' shared fixtures: a scope without live engine devices, a logger that
 * records, a temporary folder and whole-file reads and writes. The scoped types undo in their
 * destructors what their constructors did. Every log overload ends in append, which shares one
 * mutex with count and clear.
 */
#include "support/TestSupport.h"

#include "os.h"
#include "zorvikCleanup.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace qxtest {

NoLiveDevices::NoLiveDevices() {
    // Ends only when the live count reaches 0; m_left remembers how many cleanup runs that took,
    // and the destructor makes as many starts.
    while (zorvik::getLiveDeviceCount() > 0) {
        zorvik::runCleanupCallbacks();
        ++m_left;
    }
}

NoLiveDevices::~NoLiveDevices() {
    for (int i = 0; i < m_left; ++i) zorvik::initCleanupCallbacks();
}

RecordingLogger::RecordingLogger() { install(); }
RecordingLogger::~RecordingLogger() { uninstall(); }

void RecordingLogger::install() {
    zorvik::os::Log::setLogger(this);
    m_installed = true;
}

void RecordingLogger::uninstall() {
    // A logger installed later by someone else is left in place, and a second call does nothing.
    if (m_installed && zorvik::os::Log::getLogger() == this) zorvik::os::Log::setLogger(nullptr);
    m_installed = false;
}

void RecordingLogger::append(Line line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(std::move(line));
}

void RecordingLogger::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

void RecordingLogger::log(const char* text, zorvik::s32 level) { append({text ? text : "", "", level}); }

void RecordingLogger::log(const char* text, const char* hint, zorvik::s32 level) {
    append({text ? text : "", hint ? hint : "", level});
}

void RecordingLogger::log(const wchar_t* text, zorvik::s32 level) {
    std::string s;
    // Each wide character keeps just its low byte: ASCII survives, while 0x20AC becomes 0xAC. A
    // null text gives an empty line.
    for (const wchar_t* p = text; p && *p; ++p) s.push_back(static_cast<char>(*p));
    append({s, "", level});
}

void RecordingLogger::log(const char* text, const wchar_t* hint, zorvik::s32 level) {
    std::string h;
    for (const wchar_t* p = hint; p && *p; ++p) h.push_back(static_cast<char>(*p));
    append({text ? text : "", h, level});
}

void RecordingLogger::logFormatted(zorvik::s32 level, const char* format, va_list args) {
    char buf[1024];
    // Text past 1023 characters is cut, so contains cannot find it.
    std::vsnprintf(buf, sizeof buf, format, args);
    append({buf, "", level});
}

// Takes no lock itself: count locks the mutex, which is not recursive.
bool RecordingLogger::contains(const std::string& fragment) const { return count(fragment) > 0; }

int RecordingLogger::count(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts lines, not occurrences, and looks at the text but not the hint.
    int n = 0;
    for (const auto& l : m_lines)
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        m_path = base / ("qxtest-" + std::to_string(rd()));
        // False means the name is already taken, so another number is drawn; other errors throw.
        if (std::filesystem::create_directory(m_path)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::string readFileBytes(const std::string& path) {
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string sourceDir() { return QX_SOURCE_DIR; }

std::string binaryDir() { return QX_BINARY_DIR; }

} // namespace qxtest
