// The player's log: one process-wide handler taking (is_error, text).
#pragma once

namespace swfplayer {

using log_callback = void (*)(bool is_error, const char* text);

// Installs the handler; null stops all logging. At start-up the standard handler is installed.
void set_log_callback(log_callback handler);
log_callback get_log_callback();

// Formats into a 500-byte buffer (longer text is cut) and hands it to the handler with is_error true.
void log_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with is_error false; plain output such as the script "trace".
void log_msg(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes errors to standard error and messages to standard output.
void standard_log_handler(bool is_error, const char* text);

bool get_verbose_output();
void set_verbose_output(bool on);

} // namespace swfplayer
