// What a run of the program tells: by default one line for each thing a player or a packager
// needs (the version, the renderer and the window, the sound output and why, the folders, the
// profile, the language, a headless race's results), on standard output; everything else (the
// run's state changes, the engine's and the libraries' messages, memory statistics, files that
// are optional and missing) only with --verbose. Failures that stop the run are the launcher's
// own lines on standard error.
#pragma once

#include <string>

namespace app {

void SetVerbose(bool on);
bool IsVerbose();

// A line of the run ("quorvex: " and the text) on standard output: Say always, Detail only
// with --verbose.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Detail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The log of the engine (zorvik::os::Log) on standard error with --verbose, "quorvex: " before
// each line (the engine logs the optional files it probes for and does not find as errors, so
// without --verbose none of it shows); the libraries' own debug output (the player
// client, the portal, the system's sound library) goes the same way
// as information lines. A logger installed already (a test's) is left in place and receives the
// engine's lines instead.
void InstallRunLog();
// Puts the libraries' outputs back and takes the run's logger away again.
void RemoveRunLog();

// The line the engine's log would write for a message of the level (for tests); empty when the
// level is not shown.
std::string FormatRunLogLine(const char* text, const char* hint, int level);

} // namespace app
