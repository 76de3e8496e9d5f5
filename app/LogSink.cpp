/*
 * Turns the engine's and the game's log calls into single lines on a C stream. The log overloads
 * narrow or format their argument and end in line(), which filters by level, adds the prefix,
 * trims line ends and writes under one lock shared by all loggers. ConsoleLogScope ties an
 * installed logger to its own lifetime.
 */
#include "app/LogSink.h"

#include "os.h"

#include <cwchar>
#include <mutex>
#include <string>

namespace app {

namespace {
std::mutex s_lineLock;
} // namespace

ConsoleLogger::ConsoleLogger(std::FILE* out, zorvik::s32 level) : m_out(out), m_level(level) {}

void ConsoleLogger::line(const char* text, const char* hint, zorvik::s32 level) {
    if (level < m_level || !m_out) return;
    std::string out = "quorvex: ";
    out += text ? text : "";
    // Text "open" with hint "a.dat" gives "quorvex: open: a.dat"; an empty hint adds no colon.
    if (hint && *hint) out += std::string(": ") + hint;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    out += '\n';
    // Lines come from the network and sound threads too: one whole line at a time.
    std::lock_guard<std::mutex> guard(s_lineLock);
    std::fputs(out.c_str(), m_out);
    std::fflush(m_out);
}

void ConsoleLogger::log(const char* text, zorvik::s32 level) { line(text, nullptr, level); }

void ConsoleLogger::log(const char* text, const char* hint, zorvik::s32 level) { line(text, hint, level); }

void ConsoleLogger::log(const wchar_t* text, zorvik::s32 level) {
    if (level < m_level || !text) return;
    std::mbstate_t state{};
    const wchar_t* from = text;
    // With no destination this call only counts the bytes. Text the current locale cannot encode
    // gives -1 and is dropped whole.
    const std::size_t n = std::wcsrtombs(nullptr, &from, 0, &state);
    if (n == static_cast<std::size_t>(-1)) return;
    std::string narrow(n, '\0');
    from = text;
    state = std::mbstate_t{};
    std::wcsrtombs(narrow.data(), &from, n, &state);
    line(narrow.c_str(), nullptr, level);
}

void ConsoleLogger::log(const char* text, const wchar_t* hint, zorvik::s32 level) {
    if (level < m_level) return;
    std::string narrow;
    // Needs no locale: a character outside ASCII becomes "?", and a null hint leaves the string
    // empty.
    for (const wchar_t* p = hint; p && *p; ++p) narrow += *p < 0x80 ? static_cast<char>(*p) : '?';
    line(text, narrow.c_str(), level);
}

void ConsoleLogger::logFormatted(zorvik::s32 level, const char* format, va_list args) {
    if (level < m_level || !format) return;
    // A longer message is cut to 2047 bytes.
    char buffer[2048];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    line(buffer, nullptr, level);
}

ConsoleLogScope::ConsoleLogScope(zorvik::s32 level) {
    // m_logger stays null here, so the destructor leaves the other logger alone.
    if (zorvik::os::Log::getLogger()) return;
    m_logger = new ConsoleLogger(stderr, level);
    zorvik::os::Log::setLogger(m_logger);
}

ConsoleLogScope::~ConsoleLogScope() {
    if (!m_logger) return;
    if (zorvik::os::Log::getLogger() == m_logger) zorvik::os::Log::setLogger(nullptr);
    // A device still holding it keeps it alive until it lets go.
    m_logger->drop();
}

} // namespace app
