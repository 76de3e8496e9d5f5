/*
 * Turns a display tree into text by walking it depth first, appending each character's line to one
 * shared string before descending into its children. Values are the local placement, not world
 * transforms, so a moved parent leaves its children's lines unchanged.
 */
#include "swfplayer/display_dump.h"

#include "swfplayer/character.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_instance.h"

#include <cstdio>

namespace swfplayer {

namespace {

// Generic instances all print as "shape", also those of texts and bitmaps.
const char* kind_name(character* ch) {
    switch (ch->get_kind()) {
    case character::KIND_SPRITE: return "movieclip";
    case character::KIND_BUTTON: return "button";
    case character::KIND_EDIT_TEXT: return "textfield";
    default: return "shape";
    }
}

void append_number(std::string* out, float v) {
    char text[32];
    // -0 prints as 0 so that a negated zero does not change the text.
    std::snprintf(text, sizeof text, "%.6g", v == 0.0f ? 0.0f : v);
    *out += text;
}

void dump_one(character* ch, int level, std::string* out) {
    out->append(static_cast<std::size_t>(level) * 2, ' ');
    char head[96];
    // Only a parentless top prints "-"; a dump started at a nested clip shows that clip's depth.
    if (level == 0 && !ch->get_parent())
        *out += "-";
    else {
        std::snprintf(head, sizeof head, "%d", ch->get_depth());
        *out += head;
    }
    *out += " \"";
    *out += ch->get_name().c_str();
    *out += "\" ";
    std::snprintf(head, sizeof head, "id=%d %s ", ch->get_id(), kind_name(ch));
    *out += head;
    // The class test guards the cast; the printed kind plays no part in it.
    sprite_instance* clip = ch->is(AS_SPRITE) ? static_cast<sprite_instance*>(ch) : nullptr;
    if (clip)
        std::snprintf(head, sizeof head, "frame=%d/%d %s ", clip->get_current_frame(), clip->get_frame_count(),
                      clip->get_play_state() == 0 ? "playing" : "stopped");
    else
        std::snprintf(head, sizeof head, "frame=- - ");
    *out += head;
    *out += ch->get_visible() ? "visible=1" : "visible=0";

    const matrix& m = ch->get_matrix();
    *out += " m=[";
    for (int row = 0; row < 2; row++) {
        for (int col = 0; col < 3; col++) {
            append_number(out, m.m_[row][col]);
            if (col < 2) *out += ' ';
        }
        if (row == 0) *out += "; ";
    }
    *out += "] cx=[";
    const cxform& cx = ch->get_cxform();
    for (int channel = 0; channel < 4; channel++) {
        for (int term = 0; term < 2; term++) {
            append_number(out, cx.m_[channel][term]);
            // Separates all eight terms but leaves no space after the last, channel 3 term 1.
            if (channel < 3 || term < 1) *out += ' ';
        }
    }
    *out += "]\n";

    if (clip) {
        const display_list& children = clip->get_display_list();
        // Children follow in display list order, so reordering the list changes the text.
        for (int i = 0; i < children.size(); i++) dump_one(children.get_character(i), level + 1, out);
    }
}

} // namespace

std::string dump_display_tree(character* top) {
    std::string out;
    if (top) dump_one(top, 0, &out);
    return out;
}

std::string dump_root(root* r) {
    if (!r || !r->get_root_movie()) return std::string();
    character* movie = r->get_root_movie();
    // The heading adds 1 while the clip's own line does not: current frame 0 gives "frame 1" above
    // "frame=0/...".
    std::string out = "frame " + std::to_string(movie->get_current_frame() + 1) + "\n";
    out += dump_display_tree(movie);
    return out;
}

} // namespace swfplayer
