// Fuzz target: arbitrary markup laid out as the HTML text of a text field, with a generated font
// (codes, advances, kerning) and an image resource named "img" of the field's parent; the first
// byte picks the field's width, alignment, margins, multiline flag and the style-stack limit.
// The field then takes focus, is edited by keys and laid out again as plain text.
#include "swfplayer/bitmap_character.h"
#include "swfplayer/bitmap_info.h"
#include "swfplayer/character.h"
#include "swfplayer/edit_text_character.h"
#include "swfplayer/event_id.h"
#include "swfplayer/font.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"

#include <cstdint>
#include <string>

namespace {

using namespace swfplayer;

void quiet(bool, const char*) {}

struct sized_bitmap : bitmap_info {
    int get_width() const override { return 12; }
    int get_height() const override { return 7; }
};

// The field's parent: offers the image resource.
class image_parent : public character {
public:
    image_parent(player* p, bitmap_character* image) : character(p, nullptr, -1, KIND_GENERIC), m_image(image) {}
    character_def* find_exported_resource(const rt_string& name) override {
        return name == "img" ? m_image.get_ptr() : nullptr;
    }

private:
    smart_ptr<bitmap_character> m_image;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool once = [] {
        set_log_callback(quiet);
        return true;
    }();
    (void)once;
    if (size == 0) return 0;
    const std::uint8_t options = data[0];
    const std::string markup(reinterpret_cast<const char*>(data + 1), size - 1);

    smart_ptr<player> p(new player(nullptr));
    p->set_html_style_limit(options & 0x80 ? 4 : 256);
    smart_ptr<font> f(new font(p.get_ptr()));
    f->m_name = "Fuzz";
    f->m_leading = 20;
    f->m_descent = 200;
    for (int c = 32; c < 127; c++) {
        f->m_code_table.add(static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(c - 32));
        f->m_advances.push_back(static_cast<float>(100 + (c * 37) % 700));
    }
    f->m_kerning.add(static_cast<std::uint32_t>('A') | (static_cast<std::uint32_t>('V') << 16), -80.0f);
    smart_ptr<bitmap_character> image(new bitmap_character(p.get_ptr(), new sized_bitmap));
    smart_ptr<image_parent> parent(new image_parent(p.get_ptr(), image.get_ptr()));

    const float widths[] = {0, 3, 60, 400};
    smart_ptr<text_field_definition> def(new text_field_definition(p.get_ptr(), widths[options & 3], 40));
    def->m_font = f;
    def->m_alignment = (options >> 2) & 3;
    def->m_multiline = (options & 0x10) != 0;
    def->m_left_margin = options & 0x20 ? 100.0f : 0.0f;
    def->m_indent = options & 0x40 ? -300.0f : 60.0f;
    def->m_max_length = options & 0x80 ? 50 : 0;
    smart_ptr<character> ch(def->create_character_instance(parent.get_ptr(), -1));
    auto* field = static_cast<edit_text_character*>(ch.get_ptr());
    field->set_text_value(rt_string(markup.c_str()), true);
    field->handle_event(event_id(event_id::SETFOCUS));
    for (std::uint8_t key : {37, 8, 65, 46, 13, 36, 39, 8}) field->handle_event(event_id(event_id::KEY_PRESS, key));
    field->relayout(false);
    field->handle_event(event_id(event_id::KILLFOCUS));
    p->clear_heap();
    return 0;
}
