#include "OnlineLib/ServiceText.h"

#include "platform/json/JsonReader.h"

#include <cctype>
#include <limits>

namespace KVonlineLib {

bool ReadJson(const std::string& text, Json::Value& root) {
    platform::json::ReadRules rules;
    rules.collectComments = true;
    // Deeply nested replies are refused before they can exhaust the stack.
    rules.depthLimit = 200;
    Json::Value parsed;
    if (!platform::json::ParseJson(text, parsed, nullptr, rules)) return false;
    root = std::move(parsed);
    return true;
}

bool JsonValueText(const Json::Value& value, std::string& out) {
    switch (value.type()) {
    case Json::nullValue: out.clear(); return true;
    case Json::stringValue: out = value.asString(); return true;
    case Json::intValue: out = std::to_string(value.asInt64()); return true;
    case Json::uintValue: out = std::to_string(value.asUInt64()); return true;
    case Json::booleanValue: out = value.asBool() ? "true" : "false"; return true;
    default: return false;
    }
}

int64_t ReadDecimal(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        int digit = text[i] - '0';
        if (value > (kMax - digit) / 10) {
            value = kMax;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::string PathSegment(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '/')
            out += "%2F";
        else
            out += c;
    }
    return out;
}

}  // namespace KVonlineLib
