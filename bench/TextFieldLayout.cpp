// A typical multi-line text field typed into: 2,000 characters of wrapped text in a 300-pixel
// field, laid out again after every key press (alternately a letter inserted in the middle and
// taken back). Glyphs come from the font's own tables, or from DejaVu Sans through the TrueType
// provider and its glyph cache. Goal: 1 ms of CPU per frame, so one key press's layout must fit
// well inside it. Also 30 KB of HTML style tags laid out at once.
#include "swfplayer/edit_text_character.h"
#include "swfplayer/event_id.h"
#include "swfplayer/font.h"
#include "swfplayer/freetype_provider.h"
#include "swfplayer/player.h"
#include "swfplayer/player_context.h"
#include "swfplayer/render_handler.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

using namespace swfplayer;

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string sample_text(int length) {
    const std::string words[] = {"race ", "lap ", "nitro ", "checkpoint ", "the ", "fastest ", "driver ", "wins! "};
    std::string text;
    for (int i = 0; static_cast<int>(text.size()) < length; i++) text += words[(i * 5 + 3) % 8];
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void TypeIntoWrappedField(benchmark::State& state) {
    const bool truetype = state.range(0) != 0;
    if (truetype && !std::filesystem::exists(kDejaVu)) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    render_handler handler;
    set_render_handler(&handler);
    set_font_file_lookup([](const char* name, bool, bool, char* path, int size) {
        if (std::string(name) != "DejaVu Sans") return false;
        std::snprintf(path, static_cast<std::size_t>(size), "%s", kDejaVu);
        return true;
    });
    {
        smart_ptr<player_context> context(new player_context);
        if (truetype) {
            auto* provider = new freetype_provider(512, 512);
            provider->m_use_file_opener = false;
            context->set_glyph_provider(provider);
        }
        smart_ptr<player> p(new player(context.get_ptr()));
        smart_ptr<font> f(new font(p.get_ptr()));
        f->m_name = "DejaVu Sans";
        for (int c = 32; c < 127; c++) {
            f->m_code_table.add(static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(c - 32));
            f->m_advances.push_back(static_cast<float>(400 + (c * 37) % 400));
        }
        smart_ptr<text_field_definition> def(new text_field_definition(p.get_ptr(), 300, 400));
        def->m_font = f;
        def->m_text_height = 14 * 20;
        def->m_multiline = def->m_word_wrap = true;
        smart_ptr<character> ch(def->create_character_instance(nullptr, -1));
        auto* field = static_cast<edit_text_character*>(ch.get_ptr());
        field->set_text_value(rt_string(sample_text(2000).c_str()), false);
        field->handle_event(event_id(event_id::SETFOCUS));
        field->set_cursor(1000);
        bool insert = true;
        for (auto _ : state) {
            field->handle_event(event_id(event_id::KEY_PRESS, insert ? 'x' : 8));
            insert = !insert;
        }
        state.counters["runs"] = field->get_runs().size();
        state.counters["characters"] = field->get_text().length();
        state.SetItemsProcessed(state.iterations());
    }
    set_font_file_lookup(nullptr);
    set_render_handler(nullptr);
}
BENCHMARK(TypeIntoWrappedField)->Arg(0)->Arg(1)->Iterations(100)->Unit(benchmark::kMicrosecond);

// 30 KB of HTML style tags laid out in a field whose font has 4,000 glyphs: "<b>x" nested past
// the style stack (0), "<b><i>x</i></b>" pairs (1), and a new face per tag (2). Each tag once
// copied the whole font (its glyph, code and advance tables); a variant now shares them.
void HtmlStyleTags(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    std::string html;
    for (int i = 0; html.size() < 30000; i++)
        html += kind == 0 ? std::string("<b>x")
                : kind == 1 ? std::string("<b><i>x</i></b>")
                            : "<font face='f" + std::to_string(i) + "'>x</font>";
    render_handler handler;
    set_render_handler(&handler);
    {
        smart_ptr<player> p(new player(nullptr));
        smart_ptr<font> f(new font(p.get_ptr()));
        f->m_name = "Big";
        for (int c = 0; c < 4000; c++) {
            f->m_code_table.add(static_cast<std::uint16_t>(32 + c), static_cast<std::uint16_t>(c));
            f->m_advances.push_back(static_cast<float>(400 + (c * 37) % 400));
        }
        smart_ptr<text_field_definition> def(new text_field_definition(p.get_ptr(), 300, 400));
        def->m_font = f;
        def->m_text_height = 14 * 20;
        def->m_multiline = true;
        smart_ptr<character> ch(def->create_character_instance(nullptr, -1));
        auto* field = static_cast<edit_text_character*>(ch.get_ptr());
        for (auto _ : state) {
            field->set_text_value(rt_string(""), true);
            field->set_text_value(rt_string(html.c_str()), true);
        }
        state.counters["runs"] = field->get_runs().size();
        state.SetBytesProcessed(state.iterations() * static_cast<long>(html.size()));
        p->clear_heap();
    }
    set_render_handler(nullptr);
}
BENCHMARK(HtmlStyleTags)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
