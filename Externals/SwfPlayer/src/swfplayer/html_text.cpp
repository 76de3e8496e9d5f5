// The HTML subset of text fields: p, font (face, color, size), b, i, u and img; closing tags pop
// the style stack; everything else is consumed without effect.
#include "swfplayer/edit_text_character.h"

#include "swfplayer/player.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace swfplayer {

namespace {

// Text sizes stay inside the range of the DefineEditText height field.
constexpr int max_text_size = 0xFFFF;

int saturate(std::int64_t v, std::int64_t lo, std::int64_t hi) { return static_cast<int>(std::clamp(v, lo, hi)); }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// "#RRGGBB" read from the right, four bits a position; other values as decimal number text.
std::uint32_t html_colour(const rt_string& value) {
    const char* text = value.c_str();
    if (text[0] != '#') return static_cast<std::uint32_t>(html_number(text));
    const int length = value.length();
    std::uint64_t v = 0;
    for (int i = length - 1, shift = 0; i >= 1; i--, shift += 4) {
        const int d = hex_digit(text[i]);
        if (d == 0) continue;
        if (shift >= 32) return 0xFFFFFFFFu;
        v += static_cast<std::uint64_t>(d) << shift;
        if (v > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(v);
}

int html_size(const rt_string& value, int top) {
    const char* text = value.c_str();
    std::int64_t size = top;
    if (std::strchr(text, '%')) {
        const rt_string number(text, value.length() - 1);
        size = static_cast<std::int64_t>(html_number(number.c_str())) * top / 100;
    } else if (text[0] == '+') {
        size = top + static_cast<std::int64_t>(html_number(text + 1)) * 20;
    } else if (text[0] == '-') {
        size = top - static_cast<std::int64_t>(html_number(text + 1)) * 20;
    } else {
        const int n = html_number(text);
        if (n > 0) size = static_cast<std::int64_t>(n) * 20;
    }
    return saturate(size, 0, max_text_size);
}

} // namespace

void html_attributes::set(const rt_string& key, const rt_string& value) {
    for (int i = 0; i < m_keys.size(); i++) {
        if (m_keys[i] == key) {
            m_values[i] = value;
            return;
        }
    }
    m_keys.push_back(key);
    m_values.push_back(value);
}

const rt_string* html_attributes::get(const char* key) const {
    for (int i = 0; i < m_keys.size(); i++)
        if (m_keys[i] == key) return &m_values[i];
    return nullptr;
}

int html_number(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') text++;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    std::int64_t v = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        v = v * 10 + (*text - '0');
        if (v > static_cast<std::int64_t>(INT_MAX) + 1) v = static_cast<std::int64_t>(INT_MAX) + 1;
    }
    return saturate(negative ? -v : v, INT_MIN, INT_MAX);
}

bool read_html_tag(const char* tag, int length, html_attributes* table) {
    if (length > 0 && tag[0] == '/') return false;
    const char* end = tag + length;
    const char* name_end = std::find(tag, end, ' ');
    if (name_end == end) name_end = std::find(tag, end, '/');
    table->set(rt_string("name"), rt_string(tag, static_cast<int>(name_end - tag)));
    const char* from = tag;
    for (;;) {
        const char* equals = std::find(from, end, '=');
        if (equals == end) return true;
        // The name runs from the last blank before the "=" (or the tag's start) to the "=".
        const char* name_start = tag;
        for (const char* c = equals; c > tag; c--)
            if (c[-1] == ' ') {
                name_start = c;
                break;
            }
        const char* dq = std::find(equals + 1, end, '"');
        const char* sq = std::find(equals + 1, end, '\'');
        const char* open = std::min(dq, sq);
        if (open == end) return false;
        const char* close = std::find(open + 1, end, *open);
        if (close == end) return false;
        table->set(rt_string(name_start, static_cast<int>(equals - name_start)),
                   rt_string(open + 1, static_cast<int>(close - open - 1)));
        from = close + 1;
    }
}

void lay_out_html(array<run_style>* styles, edit_text_character* field) {
    const rt_string& source = field->get_text();
    // The text is copied: laying out never changes it, but a copy keeps the scan independent.
    const rt_string text(source);
    const char* s = text.c_str();
    const int length = text.length();
    if (length == 0) return;
    player* p = field->get_player();
    const int style_limit = p ? std::max(1, p->get_html_style_limit()) : 256;
    run_style base;
    base.m_font = field->m_font;
    base.m_size = static_cast<int>(field->m_text_height);
    base.m_color = field->m_color;
    styles->push_back(base);
    int paragraphs = 0;
    int i = 0;
    while (i < length) {
        if (s[i] == '<') {
            const char* close = std::strchr(s + i, '>');
            if (!close || i == length - 1) break;
            const int tag_end = static_cast<int>(close - s);
            if (s[i + 1] == '/') {
                if (styles->size() > 1) styles->pop_back();
            } else {
                const int tag_length = std::min(tag_end - i - 1, html_tag_limit);
                html_attributes attributes;
                read_html_tag(s + i + 1, tag_length, &attributes);
                run_style style = styles->back();
                const rt_string* name = attributes.get("name");
                bool push = false;
                // A full stack takes no more styles, so the tag changes nothing: no font is made.
                const bool room = styles->size() < style_limit;
                if (*name == "p") {
                    if (paragraphs > 0) field->lay_out_run("\n", 1, styles->back(), true);
                    paragraphs++;
                } else if (*name == "font") {
                    const rt_string* face = attributes.get("face");
                    if (room && face && !(style.m_font && style.m_font->m_name == *face)) {
                        style.m_font = copy_font(p, style.m_font.get_ptr());
                        style.m_font->m_name = *face;
                    }
                    if (const rt_string* colour = attributes.get("color"); colour && !colour->empty()) {
                        const std::uint32_t v = html_colour(*colour);
                        style.m_color = rgba(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                             static_cast<std::uint8_t>(v), 255);
                    }
                    if (const rt_string* size = attributes.get("size")) style.m_size = html_size(*size, style.m_size);
                    push = true;
                } else if (*name == "b" || *name == "i") {
                    const bool bold = *name == "b";
                    // A font that is already bold (or italic) serves as it is.
                    if (room && !(style.m_font && (bold ? style.m_font->m_bold : style.m_font->m_italic))) {
                        style.m_font = copy_font(p, style.m_font.get_ptr());
                        (bold ? style.m_font->m_bold : style.m_font->m_italic) = true;
                    }
                    push = true;
                } else if (*name == "u") {
                    style.m_underline = true;
                    push = true;
                } else if (*name == "img") {
                    const rt_string* src = attributes.get("src");
                    const rt_string* w = attributes.get("width");
                    const rt_string* h = attributes.get("height");
                    field->place_inline_image(src ? *src : rt_string(), w ? html_number(w->c_str()) : 0,
                                              h ? html_number(h->c_str()) : 0);
                }
                if (push && room) styles->push_back(style);
            }
            i = tag_end + 1;
        } else {
            const char* next = std::strchr(s + i, '<');
            const int stop = next ? static_cast<int>(next - s) : length;
            field->lay_out_run(s + i, stop - i, styles->back(), true);
            if (!next) break;
            i = stop;
        }
    }
}

} // namespace swfplayer
