// The player client's "key: value" text files ("oconf.bar", the game's online constants, and
// "serverConfig.sav", the saved server configuration). Lines end at LF, a CR before it is dropped,
// reading stops at the first empty line or the end. The key is the text before the first ':', the
// value all text after it; leading blanks of both are removed. A line without ':', a key over 31
// characters or a value over 255 characters is refused with a log line and skipped (a cut address
// or key would be wrong).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

constexpr size_t kXPlayerConfigMaxKey = 31;
constexpr size_t kXPlayerConfigMaxValue = 255;
// A written line (without its CR LF) holds at most this many characters.
constexpr size_t kXPlayerConfigMaxLine = 254;

using XPlayerConfigLines = std::vector<std::pair<std::string, std::string>>;

// The pairs of the text in file order.
XPlayerConfigLines XPlayerParseConfigText(std::string_view text);
// False when the file cannot be opened (lines empty).
bool XPlayerReadConfigFile(const std::string& path, XPlayerConfigLines& lines);
// The path of "oconf.bar" (the save-path prefix and the name).
std::string XPlayerOnlineConstantsPath();
