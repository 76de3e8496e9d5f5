#include "Online/XPlayerPayload.h"

#include <algorithm>
#include <cstdlib>

std::string_view XPlayerFields::Next() {
    if (m_done) return {};
    size_t at = m_rest.find(m_separator);
    std::string_view field;
    if (at == std::string_view::npos) {
        field = m_rest;
        m_rest = {};
        m_done = true;
    } else {
        field = m_rest.substr(0, at);
        m_rest.remove_prefix(at + 1);
    }
    return field;
}

int32_t XPlayerFields::NextInt() { return XPlayerDecimal(Next()); }

std::string XPlayerFields::NextText(size_t limit) {
    std::string_view field = Next();
    return std::string(field.substr(0, std::min(limit, field.size())));
}

void XPlayerFields::Skip(int count) {
    for (int i = 0; i < count; ++i) Next();
}

size_t XPlayerFields::SeparatorsLeft() const { return m_done ? 0 : XPlayerCount(m_rest, m_separator); }

int32_t XPlayerDecimal(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

double XPlayerReal(std::string_view text) {
    std::string copy(text.substr(0, std::min<size_t>(text.size(), 64)));
    return std::strtod(copy.c_str(), nullptr);
}

size_t XPlayerCount(std::string_view text, char c) { return static_cast<size_t>(std::count(text.begin(), text.end(), c)); }

bool XPlayerValueIsPlain(const char* value) {
    if (!value) return true;
    for (const char* p = value; *p; ++p)
        if (*p == '|' || *p == '\r' || *p == '\n') return false;
    return true;
}
