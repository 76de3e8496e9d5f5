#include "swfplayer/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace swfplayer {

namespace {

std::atomic<log_callback> s_handler{standard_log_handler};
std::atomic<bool> s_verbose{false};

// A movie may load on the menu loader thread while the main thread logs: one buffer per thread.
thread_local char s_buffer[500];

void dispatch(bool is_error, const char* format, va_list args) {
    log_callback handler = s_handler.load();
    if (!handler) return;
    std::vsnprintf(s_buffer, sizeof(s_buffer), format, args);
    handler(is_error, s_buffer);
}

} // namespace

void set_log_callback(log_callback handler) { s_handler.store(handler); }

log_callback get_log_callback() { return s_handler.load(); }

void log_error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    dispatch(true, format, args);
    va_end(args);
}

void log_msg(const char* format, ...) {
    va_list args;
    va_start(args, format);
    dispatch(false, format, args);
    va_end(args);
}

void standard_log_handler(bool is_error, const char* text) {
    if (!text) return;
    std::FILE* stream = is_error ? stderr : stdout;
    std::fputs(text, stream);
    // Each message is a line of its own, whether or not its text ends it.
    const std::size_t n = std::strlen(text);
    if (n == 0 || text[n - 1] != '\n') std::fputc('\n', stream);
}

bool get_verbose_output() { return s_verbose.load(); }

void set_verbose_output(bool on) { s_verbose.store(on); }

} // namespace swfplayer
