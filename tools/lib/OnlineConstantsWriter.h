// The player client's online constants file "oconf.bar" from a JSON description: the game
// identifier "QZN", the number of lobby game parameters "GAME_PARAM_COUNT" (0 to 10) and their
// types "GAME_PARAM_TYPE" (one byte each, as many as the count). Written as "key: value" lines
// ended by LF, the count before the types (the reader takes the types in that order). Server
// addresses are deployment data: any other key (but "comment") is refused.
#pragma once

#include <json/json.h>

#include <string>

namespace qxtools::online {

// The file's text; false with a message for a wrong description.
bool onlineConstantsText(const Json::Value& description, std::string& text, std::string* error);
bool writeOnlineConstants(const std::string& descriptionPath, const std::string& outPath, std::string* error);

} // namespace qxtools::online
