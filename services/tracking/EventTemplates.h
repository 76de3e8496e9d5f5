// Event templates of eventParameters.xml and the event JSON built from them.
//
// The file's first element is the root; every child of the root with an "id" attribute is the
// template of that event id (a later one with the same id replaces an earlier one). "batchable"
// "true" or "TRUE" makes the event batchable, "batch_size" is then how many reports make one
// queued event. The template's child elements name the event's parameters in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace kvot {

inline constexpr int kMaxEventValues = 20;

struct EventTemplate {
    std::vector<std::string> params; // JSON keys of the values, in order
    bool batchable = false;
    // The batch size as written (a positive decimal number; "1" when the file gives none or
    // an unusable one) and as a number.
    std::string batchSizeText = "1";
    int32_t batchSize = 1;
};

// One value of a reported event: a signed or unsigned integer, or a text.
struct EventValue {
    enum class Kind : uint8_t { Int, UInt, Text };
    Kind kind = Kind::Int;
    int64_t i = 0;
    uint64_t u = 0;
    std::string text;
};

template <typename T>
EventValue MakeEventValue(T value) {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "event values are integers or texts");
    EventValue v;
    if constexpr (std::is_enum_v<T>) {
        v.i = static_cast<int64_t>(value);
    } else if constexpr (std::is_signed_v<T>) {
        v.i = value;
    } else {
        v.kind = EventValue::Kind::UInt;
        v.u = value;
    }
    return v;
}
EventValue MakeEventValue(const char* text);
EventValue MakeEventValue(const std::string& text);

// Reads the templates of an eventParameters.xml text (the engine's XML reader) into out, replacing
// templates of the same id. False when the text holds no root element.
bool ParseEventTemplates(const char* data, std::size_t size, std::map<int, EventTemplate>& out);

// The event's JSON text as the styled writer gives it (tab indent, members in key order, " : "
// between key and value) with a line end after the closing brace: "type" = eventId, "ts" and
// "token" left for the packaging step to fill, "data" with "ver" = version and one member per template parameter
// (count values given; later parameters get 0), and "count" 0 for a batchable template.
std::string BuildEventText(int eventId, const EventTemplate& tmpl, const std::string& version,
                           const EventValue* values, int count);

} // namespace kvot
