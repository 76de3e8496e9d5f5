/*
 * Turns the JSON text of a pushed notification into a RemotePayload. ReadRemotePayload checks the
 * size, parses, and picks out the known members through small helpers that turn a missing or
 * wrongly typed value into an empty text or 0. The texts are then checked as UTF-8 together, and
 * only a payload that passes everything is moved to the caller.
 */
#include "platform/notify/RemotePayload.h"

#include "platform/json/JsonReader.h"

#include <json/json.h>

#include <climits>
#include <exception>
#include <cmath>
#include <memory>

namespace platform::notify {

namespace {

bool wellFormedUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        unsigned min = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // The last byte of the sequence would lie past the end, so a text cut in the middle of a
        // character is refused before any read out of range.
        if (i + static_cast<std::size_t>(extra) >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses overlong forms, values past the Unicode range and surrogates: ED A0 80 decodes
        // to 0xD800 and fails here.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// The text of a member, empty when missing or not a text.
std::string text(const Json::Value& object, const char* name) {
    // Looking up a member by name needs an object; "alert" can be a number or a list and still be
    // passed in.
    if (!object.isObject()) return {};
    const Json::Value& v = object[name];
    return v.isString() ? v.asString() : std::string();
}

int clampToInt(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// The integer a value reads as: a number (truncated), or a text's leading integer; 0 otherwise.
int integerOf(const Json::Value& v) {
    if (v.isInt64()) return clampToInt(v.asInt64());
    // Reached only by values above the int64 range, as smaller ones were taken by the line before.
    if (v.isUInt64()) return INT_MAX;
    if (v.isDouble()) {
        const double d = v.asDouble();
        if (!std::isfinite(d)) return 0;
        // The limits are tested before the cast because converting an out-of-range double to int
        // is undefined. In range it truncates toward zero: -2.9 gives -2.
        if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
        if (d <= static_cast<double>(INT_MIN)) return INT_MIN;
        return static_cast<int>(d);
    }
    if (v.isString()) {
        const std::string s = v.asString();
        std::size_t i = s.find_first_not_of(" \t\n\r");
        if (i == std::string::npos) return 0;
        bool negative = false;
        // Takes at most one sign and steps past it. " -12abc" gives -12, while "abc" has no digits
        // and gives 0.
        if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
        long long n = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            n = n * 10 + (s[i] - '0');
            // Stops once the result is bound to be clamped, which keeps n far from overflow
            // however many digits follow. The + 1 lets 2147483648 through, so "-2147483648" still
            // reads exactly as INT_MIN.
            if (n > static_cast<long long>(INT_MAX) + 1) break;
        }
        return clampToInt(negative ? -n : n);
    }
    return 0;
}

} // namespace

bool ReadRemotePayload(const std::string& json, RemotePayload& out, std::string& error) {
    // Cleared at once and filled only at the end, so after a refusal out holds the default values
    // and nothing from an earlier call.
    out = RemotePayload();
    if (json.size() > kMaxRemotePayloadBytes) {
        error = "the payload is larger than " + std::to_string(kMaxRemotePayloadBytes) + " bytes";
        return false;
    }
    Json::Value root;
    std::string errors;
    if (!platform::json::ParseJson(json, root, &errors)) {
        error = "the payload is not JSON: " + errors;
        return false;
    }
    if (!root.isObject()) {
        error = "the payload is not a JSON object";
        return false;
    }
    RemotePayload p;
    if (root.isMember("type") && root["type"].isString()) {
        // Tells a "type" that is present but empty from one that is missing or not a text; p.type
        // is empty in both cases.
        p.hasType = true;
        p.type = root["type"].asString();
    }
    if (root.isMember("fromQZN")) p.fromQZN = integerOf(root["fromQZN"]);
    p.username = text(root, "username");
    p.igpcode = text(root, "igpcode");
    p.buttonIgnore = text(root, "button_ignore");
    p.buttonPlay = text(root, "button_play");
    p.buttonOk = text(root, "button_ok");
    // A missing "aps" reads as null, fails the object test and leaves body and actionKey empty
    // without refusing the payload.
    const Json::Value& aps = root["aps"];
    if (aps.isObject()) {
        const Json::Value& alert = aps["alert"];
        if (alert.isString()) {
            p.body = alert.asString();
        } else {
            p.body = text(alert, "body");
            p.actionKey = text(alert, "action-loc-key");
        }
    }
    // Covers the texts taken into p; members that are not read are not checked.
    for (const std::string* s : {&p.type, &p.username, &p.igpcode, &p.body, &p.actionKey, &p.buttonIgnore,
                                 &p.buttonPlay, &p.buttonOk})
        if (!wellFormedUtf8(*s)) {
            error = "the payload holds a text that is not well-formed UTF-8";
            return false;
        }
    out = std::move(p);
    return true;
}

} // namespace platform::notify
