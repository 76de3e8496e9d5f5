// The online constants file "oconf.bar" of the bundle's online resource folder ("KVLIVE_RES"):
// one "key:value" entry a line. Of it the promotion services use the online game id ("QZN").
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace promo {

inline constexpr const char* kOnlineConstantsFile = "oconf.bar";
inline constexpr const char* kOnlineResourceFolder = "KVLIVE_RES";
inline constexpr std::size_t kMaxConstantKey = 31;
inline constexpr std::size_t kMaxConstantValue = 255;

// The entries of the text in their order: lines end with a line feed, one carriage return at the
// end of a line is dropped, reading stops at the first empty line; the key is the text before the
// first colon, the value the rest of the line, both without their leading spaces (trailing ones
// stay), cut to 31 and 255 characters; a line without a colon sets nothing.
std::vector<std::pair<std::string, std::string>> ParseOnlineConstants(const std::string& text);

// The value of the last entry with the key; false when there is none.
bool FindOnlineConstant(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& key,
                        std::string& value);

// The decimal number at the start of a text (leading blanks and a sign allowed, as atoi reads
// it, without overflow: out of range gives -1); -1 when it starts with no digit.
int ReadDecimal(const std::string& text);

// The path of the file under the bundle folder.
std::string OnlineConstantsPath();

// The online game id of the last LoadOnlineGameId: -1 until one was read.
int OnlineGameId();

} // namespace promo

// Reads oconf.bar: the online game id becomes -1, then the value of "QZN" when present. False
// (with a log line) when the file cannot be opened.
bool LoadOnlineGameId();
