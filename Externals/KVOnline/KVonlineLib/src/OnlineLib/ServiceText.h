// What the service clients share to read replies and build request paths: JSON parsed with
// comments collected and a bounded nesting depth, a member's value as text (integers in decimal,
// booleans "true"/"false", null empty; reals, arrays and objects have no text), the platform's
// atoi rules without overflow, and caller texts made safe to place into one path segment.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

namespace KVonlineLib {

// False when the text is not one JSON value.
bool ReadJson(const std::string& text, Json::Value& root);

// The value as text; false (and out left alone) for reals, arrays and objects.
bool JsonValueText(const Json::Value& value, std::string& out);

// atoi's reading: leading white space, an optional sign, the digits up to the first other
// character; no digits give 0. The value saturates at the 64-bit limits instead of overflowing.
int64_t ReadDecimal(const std::string& text);

// The text with every "/" written as "%2F", so it cannot add segments to a path. The HTTP layer
// encodes every other character that has a meaning in a request line.
std::string PathSegment(const std::string& text);

}  // namespace KVonlineLib
