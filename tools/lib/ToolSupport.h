// Small helpers shared by the content tool's writers.
#pragma once

#include "platform/json/JsonReader.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>

namespace qxtools {

// Holds a freshly made engine object without grabbing it again (its count starts at 1).
template <typename T>
boost::intrusive_ptr<T> adopt(T* p) {
    return boost::intrusive_ptr<T>(p, false);
}

// Sets *error (when given) and returns false, so a failure is one line.
inline bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// How the tools read their JSON descriptions: the platform's reader (a nesting past the limit is an
// error, never a throw), comments allowed, nesting up to 1,000 levels.
inline constexpr int kDescriptionJsonDepth = 1000;
inline platform::json::ReadRules descriptionJsonRules() {
    platform::json::ReadRules rules;
    rules.depthLimit = kDescriptionJsonDepth;
    return rules;
}

// Little-endian integers appended to a byte string.
inline void putU8(std::string& out, uint32_t v) { out.push_back(static_cast<char>(v & 0xFF)); }
inline void putU16(std::string& out, uint32_t v) {
    putU8(out, v);
    putU8(out, v >> 8);
}
inline void putU32(std::string& out, uint32_t v) {
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

} // namespace qxtools
