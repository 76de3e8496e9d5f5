// The player client's process-wide configuration: an ordered map from key to value (keys compared
// bytewise; inserting a key already present keeps the first value). The server configuration
// component fills it; every web component reads its service address ("XplayerURL") and script
// version ("XPPHPVerNo") from it. Game thread only.
#pragma once

#include <map>
#include <string>
#include <string_view>

// The value of the key, or the empty text.
std::string XPlayerConfigGetValue(std::string_view key);
bool XPlayerConfigHas(std::string_view key);
// False (nothing changed) when the key is present already.
bool XPlayerConfigInsert(std::string_view key, std::string_view value);
void XPlayerConfigClear();
const std::map<std::string, std::string, std::less<>>& XPlayerConfigEntries();
