// The product's one way of reading JSON text. jsoncpp throws once the nesting passes its stack
// limit (and on a few other faults); here every reader sets its limit and the throw is caught, so
// damaged text gives false and a reason, never an exception that ends the program.
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

namespace platform::json {

inline constexpr int kDefaultDepthLimit = 64;

struct ReadRules {
    // Arrays and objects nested deeper than this are refused.
    int depthLimit = kDefaultDepthLimit;
    // jsoncpp's strict mode: no comments, an object or array at the root, no duplicate keys, no
    // text after the value.
    bool strict = false;
    // Text after the value is refused (implied by strict).
    bool failIfExtra = false;
    // Comments are kept with the values they follow (the online services' replies ask for it).
    bool collectComments = false;
};

// Parses text into out. False with the reason in error (one line, no trailing blanks) for text that
// is not JSON by the rules or nests deeper than their limit; out is then null.
bool ParseJson(std::string_view text, Json::Value& out, std::string* error = nullptr, const ReadRules& rules = {});

// The same over a file's whole bytes; a file that cannot be read is an error naming it.
bool ReadJsonFile(const std::string& path, Json::Value& out, std::string* error = nullptr, const ReadRules& rules = {});

} // namespace platform::json
