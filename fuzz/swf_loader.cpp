// Fuzz target: a movie definition reading an SWF file (plain or compressed) through every tag
// loader, its control tags run forward and in reverse; then the movie played by a root for a few
// frames (timelines, gotos both ways, frame actions by label, removals, hit tests and drawing);
// every shape and morph tessellated at two scales and hit-tested; every font's glyphs looked up
// in its tables and through TrueType (static text draws its glyph runs); then the stream reader's bit,
// value, string and record readers over the same bytes. Every frame played is drawn through the
// engine render handler on the null driver, with the player's effect file compiled at start-up.
#include "swfplayer/character.h"
#include "swfplayer/execute_tag.h"
#include "swfplayer/font.h"
#include "swfplayer/freetype_provider.h"
#include "swfplayer/player_context.h"
#include "swfplayer/image.h"
#include "swfplayer/log.h"
#include "swfplayer/membuf.h"
#include "swfplayer/player.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/render_handler_zorvik.h"
#include "swfplayer/root.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/sprite_definition.h"
#include "swfplayer/sprite_instance.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/rt_string.h"
#include "swfplayer/stream.h"
#include "swfplayer/swf_types.h"
#include "swfplayer/tag_loader.h"

#include "swf/SwfPlayerEffects.h"
#include "video/CNullDriver.h"
#include "zorvikCleanup.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


namespace {

struct memory {
    const std::uint8_t* data;
    int size;
    int position;
};

memory* mem(const void* d) { return static_cast<memory*>(const_cast<void*>(d)); }

int mem_read(void* dst, int bytes, void* d) {
    memory* m = mem(d);
    int n = std::max(0, std::min(bytes, m->size - m->position));
    if (n > 0) std::memcpy(dst, m->data + m->position, static_cast<std::size_t>(n));
    m->position += n;
    return n;
}
int mem_write(const void*, int, void*) { return 0; }
int mem_seek(int position, void* d) {
    mem(d)->position = std::max(0, std::min(position, mem(d)->size));
    return 0;
}
int mem_seek_to_end(void* d) {
    mem(d)->position = mem(d)->size;
    return 0;
}
int mem_tell(const void* d) { return mem(d)->position; }
bool mem_eof(void* d) { return mem(d)->position >= mem(d)->size; }
int mem_close(void* d) {
    delete mem(d);
    return 0;
}

swfplayer::rt_file* open(const std::uint8_t* data, std::size_t size) {
    return new swfplayer::rt_file(new memory{data, static_cast<int>(size), 0}, mem_read, mem_write, mem_seek,
                                  mem_seek_to_end, mem_tell, mem_eof, mem_close);
}

void quiet(bool, const char*) {}

// The engine handler on the null driver. It also reads the pixels and bytes handed over, so the
// sanitizers check the decoded images: every row of a small image; of a large one the first, the
// last and evenly spread rows up to about 1 MiB.
struct touching_render_handler : swfplayer::render_handler_zorvik {
    using render_handler_zorvik::render_handler_zorvik;
    unsigned sum = 0;
    void touch(swfplayer::image_base* image, int bytes_per_pixel) {
        const long long row = static_cast<long long>(image->m_width) * bytes_per_pixel;
        const long long rows_in_budget = row > 0 ? (1LL << 20) / row + 1 : image->m_height;
        const int step = static_cast<int>(std::max(1LL, image->m_height / rows_in_budget));
        auto touch_row = [&](int y) {
            for (long long x = 0; x < row; x++) sum += image->scanline(y)[x];
        };
        for (int y = 0; y < image->m_height; y += step) touch_row(y);
        if (image->m_height > 0) touch_row(image->m_height - 1);
    }
    swfplayer::bitmap_info* create_bitmap_info_rgb(swfplayer::image_rgb* image) override {
        if (image) touch(image, 3);
        return render_handler_zorvik::create_bitmap_info_rgb(image);
    }
    swfplayer::bitmap_info* create_bitmap_info_rgba(swfplayer::image_rgba* image) override {
        if (image) touch(image, 4);
        return render_handler_zorvik::create_bitmap_info_rgba(image);
    }
    swfplayer::bitmap_info* create_bitmap_info_native(int w, int h, swfplayer::membuf* data) override {
        for (int i = 0; data && i < data->size(); i++) sum += data->data()[i];
        return render_handler_zorvik::create_bitmap_info_native(w, h, data);
    }
};

// The null driver with the texture sizes movies use (gradients are 256 x 8).
struct texturing_null_driver : zorvik::video::CNullDriver {
    texturing_null_driver() : CNullDriver(nullptr, zorvik::core::dimension2di(320, 200)) {
        m_features.set(zorvik::video::EDF_TEXTURE_NON_SQUARE);
        m_features.set(zorvik::video::EDF_TEXTURE_NPOT);
    }
};

// The handler on the null driver, with the effect file compiled at start-up.
touching_render_handler* make_render_handler() {
    zorvik::initCleanupCallbacks();
    std::string error;
    if (!qxtools::swf::installSwfPlayerEffects(QX_SOURCE_DIR, &error)) std::fprintf(stderr, "swf_loader: %s\n", error.c_str());
    auto* driver = new texturing_null_driver();
    auto* handler = new touching_render_handler(driver);
    driver->drop();
    if (!handler->is_ready()) std::fprintf(stderr, "swf_loader: movies are not drawn (no effect)\n");
    return handler;
}

// Runs the control tags of every frame forward and in reverse on a character with the default
// answers, for the movie and for each of its sprites.
void run_frames(swfplayer::movie_definition_sub* def, swfplayer::character* target, int depth) {
    for (int i = 0; i < def->get_frame_count() && i < 64; i++) {
        const swfplayer::array<swfplayer::execute_tag*>* tags = def->frame_tags(i);
        if (!tags) continue;
        for (swfplayer::execute_tag* t : *tags) {
            t->execute(target);
            t->execute_state_reverse(target, i);
            t->get_depth_id_of_replace_or_add_tag();
        }
    }
    if (depth > 0) return;
    for (int id = 0; id < 64; id++) {
        swfplayer::character_def* c = def->get_character_def(id);
        if (c && c->is(swfplayer::AS_SPRITE_DEF)) run_frames(static_cast<swfplayer::sprite_definition*>(c), target, 1);
    }
}

// Tessellates every shape and morph of the movie at two scales and hit-tests points inside their
// bounds.
void tessellate_shapes(swfplayer::movie_definition_sub* def) {
    using namespace swfplayer;
    for (int id = 0; id < 1024; id++) {
        character_def* c = def->get_character_def(id);
        auto* shape = c ? dynamic_cast<shape_definition*>(c) : nullptr;
        if (!shape) continue;
        auto* morph = dynamic_cast<morph_shape_definition*>(shape);
        if (morph) morph->interpolate(static_cast<float>(id % 5) / 4.0f);
        for (float scale : {1.0f, 7.5f}) {
            matrix m;
            m.set(0, 0, scale);
            m.set(1, 1, scale);
            if (morph)
                morph->mesh_for_ratio(scale, 20.0f / scale); // a new key per scale: one mesh each
            else
                shape->draw_tessellated(m, cxform(), 1.0f, shape->get_fill_styles(), shape->get_line_styles());
        }
        rect b;
        shape->get_bound(&b);
        for (int i = 0; i <= 4; i++) {
            const float t = static_cast<float>(i) / 4.0f;
            shape->contains_point(b.m_x_min + (b.m_x_max - b.m_x_min) * t, b.m_y_min + (b.m_y_max - b.m_y_min) * (1 - t));
        }
    }
}

// Every font answers glyph lookups (its own tables, then the TrueType provider of the players'
// context), kerning, em size and line height.
void look_up_glyphs(swfplayer::movie_definition_sub* def) {
    using namespace swfplayer;
    for (int id = 0; id < 1024; id++) {
        font* f = def->get_font(id);
        if (!f) continue;
        for (int code : {0, 65, 98, 33, 0x4E2D, 0xFFFF}) {
            glyph_info g;
            f->get_glyph(&g, code, 1 + id % 40);
            f->get_kerning_adjustment(code, 'b');
        }
        for (int i = -1; i <= f->get_glyph_count(); i++) f->get_glyph_shape(i);
        f->get_em_size();
        f->get_line_height();
    }
}

// The players' context: TrueType glyphs from DejaVu for every font name, in a small cache.
swfplayer::player_context* text_context() {
    using namespace swfplayer;
    static player_context* context = [] {
        set_font_file_lookup([](const char*, bool, bool, char* path, int size) {
            std::snprintf(path, static_cast<std::size_t>(size), "%s", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
            return true;
        });
        auto* c = new player_context;
        c->add_ref();
        auto* truetype = new freetype_provider(128, 128);
        truetype->m_use_file_opener = false;
        c->set_glyph_provider(truetype);
        return c;
    }();
    return context;
}

// Plays the movie: frames through the root's clock, gotos forwards and back on the root clip and
// its child clips, frame actions by label and number, removals, hit tests and the display pass.
void play(const std::uint8_t* data, std::size_t size) {
    using namespace swfplayer;
    smart_ptr<player> p(new player(text_context()));
    {
        smart_ptr<movie_def_impl> def(new movie_def_impl(p.get_ptr(), 0, 1));
        def->read(open(data, size));
        smart_ptr<root> r(def->make_root());
        look_up_glyphs(def.get_ptr());
        sprite_instance* clip = r ? r->root_clip() : nullptr;
        if (clip) {
            r->set_display_viewport_fit(0, 0, 320, 200, static_cast<int>(size % 3));
            const float step = r->get_frame_time();
            for (int f = 0; f < 6; f++) {
                r->advance(step, f == 3);
                r->display();
            }
            const int last = clip->get_frame_count() - 1;
            clip->goto_frame(last);
            clip->goto_frame(0);
            clip->goto_frame(last / 2);
            clip->call_frame_actions(as_value(rt_string("intro")));
            clip->call_frame_actions(as_value(2.0));
            display_list& children = clip->get_display_list();
            for (int i = 0; i < children.size(); i++) {
                character* ch = children.get_character(i);
                ch->goto_frame(ch->get_frame_count() - 1);
                ch->goto_frame(0);
            }
            clip->find_mouse_target(200.0f, 200.0f);
            clip->hit_test(200.0f, 200.0f, true);
            r->advance(step, false);
            if (children.size() > 0) {
                character* first = children.get_character(0);
                clip->remove_display_object(first->get_depth(), first->get_id());
            }
            r->advance(step, false);
            r->display();
            clip->clear_children();
        }
    }
    p->clear_heap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace swfplayer;
    static touching_render_handler* render = make_render_handler();
    static bool once = [] {
        set_log_callback(quiet);
        register_standard_tag_loaders();
        set_render_handler(render);
        return true;
    }();
    (void)once;

    movie_def_impl* def = new movie_def_impl(nullptr, 0, 1);
    def->add_ref();
    def->read(open(data, size));
    int frame = 0;
    def->find_frame_label("intro", &frame);
    for (int i = 0; i < def->get_frame_count() && i < 64; i++) def->frame_tags(i);
    def->find_export("icon");
    def->get_character_def(1);
    tessellate_shapes(def);
    look_up_glyphs(def);
    {
        smart_ptr<character> target(new character(nullptr, nullptr, -1, character::KIND_SPRITE));
        run_frames(def, target.get_ptr(), 0);
    }
    def->drop_ref();

    play(data, size);

    // The readers on their own, driven by the data.
    rt_file* f = open(data, size);
    {
        stream in(f, false);
        in.set_end_limit(static_cast<int>(size));
        for (int step = 0; step < 64 && in.get_position() < static_cast<int>(size); step++) {
            int op = in.read_u8() % 9;
            rt_string s;
            switch (op) {
            case 0: in.read_signed_bits(static_cast<int>(in.read_bits(6))); break;
            case 1: { matrix m; m.read(&in); matrix inv; inv.invert(m); rect r(0, 100, 0, 100); m.transform(&r); break; }
            case 2: { cxform c; c.read_rgba(&in); c.transform(rgba()); break; }
            case 3: { cxform c; c.read_rgb(&in); c.clamp(); break; }
            case 4: { rect r; r.read(&in); break; }
            case 5: in.read_zstring(&s); rt_string::utf8_to_upper(s); break;
            case 6: in.read_sized_string(&s); rt_string::utf8_substring(s, 1, 4); break;
            case 7: in.read_u30(); in.read_half(); in.read_f64(); break;
            default:
                in.enter_tag();
                in.read_u16();
                in.leave_tag();
                break;
            }
        }
    }
    delete f;
    return 0;
}
