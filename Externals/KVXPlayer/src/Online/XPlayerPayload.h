// Readers of the service's reply payloads: '|'-separated fields with '^' and ',' sub-fields.
// Every field is a sized piece of the payload (nothing is cut to a fixed buffer) and numbers are
// read as leading decimal digits (anything else reads as 0).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Marks a missing count, rank or score in leaderboard data.
constexpr int32_t kXPlayerNoData = -666666;

class XPlayerFields {
public:
    explicit XPlayerFields(std::string_view text, char separator = '|') : m_rest(text), m_separator(separator) {}
    // The next field (empty once the text is used up).
    std::string_view Next();
    int32_t NextInt();
    std::string NextText(size_t limit = std::string::npos);
    // Skips count fields.
    void Skip(int count);
    bool AtEnd() const { return m_done; }
    std::string_view Rest() const { return m_done ? std::string_view() : m_rest; }
    // The separators left in the rest.
    size_t SeparatorsLeft() const;

private:
    std::string_view m_rest;
    char m_separator;
    bool m_done = false;
};

int32_t XPlayerDecimal(std::string_view text);
double XPlayerReal(std::string_view text);
size_t XPlayerCount(std::string_view text, char c);
// True when no argument of a request holds the field separator or a line break, so one value
// cannot add keys of its own to the request text.
bool XPlayerValueIsPlain(const char* value);
