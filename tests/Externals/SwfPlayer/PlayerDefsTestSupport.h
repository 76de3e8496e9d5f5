// Test doubles of the definition and tag-loader tests: a render handler that records the
// bitmaps it makes and the draws it receives, a movie clip stand-in that records the
// display-list calls of control tags, and movie loading from the SWF writer.
#pragma once

#include "swfplayer/bitmap_info.h"
#include "swfplayer/character.h"
#include "swfplayer/execute_tag.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/render_handler.h"

#include "swf/SwfMovie.h"

#include <cstdint>
#include <string>
#include <vector>

namespace swfdefs {

// A bitmap that keeps its size (set_size included) and the texture given to it.
struct test_bitmap : swfplayer::bitmap_info {
    test_bitmap(int w, int h) : m_w(w), m_h(h) {}
    int get_width() const override { return m_w; }
    int get_height() const override { return m_h; }
    void set_size(int w, int h) override {
        m_w = w;
        m_h = h;
    }
    void set_texture(zorvik::video::ITexture* t) override { m_texture = t; }
    int m_w, m_h;
    zorvik::video::ITexture* m_texture = nullptr;
};

struct recording_render_handler : swfplayer::render_handler {
    enum kind { ALPHA, RGB, RGBA, NATIVE };
    struct made {
        kind m_kind;
        int m_w, m_h;
        std::vector<std::uint8_t> m_bytes; // pixels row by row without padding, or the file bytes
        test_bitmap* m_bitmap;
    };
    struct draw {
        swfplayer::matrix m_matrix;
        swfplayer::bitmap_info* m_bitmap;
        swfplayer::rect m_coords, m_uv;
        swfplayer::rgba m_color;
    };

    swfplayer::bitmap_info* create_bitmap_info_alpha(int w, int h, const std::uint8_t* data) override;
    swfplayer::bitmap_info* create_bitmap_info_rgb(swfplayer::image_rgb* image) override;
    swfplayer::bitmap_info* create_bitmap_info_rgba(swfplayer::image_rgba* image) override;
    swfplayer::bitmap_info* create_bitmap_info_native(int w, int h, swfplayer::membuf* data) override;
    void draw_bitmap(const swfplayer::matrix& m, swfplayer::bitmap_info* bitmap, const swfplayer::rect& coords,
                     const swfplayer::rect& uv, swfplayer::rgba color) override {
        m_draws.push_back({m, bitmap, coords, uv, color});
    }
    void begin_external_drawing() override { m_calls.push_back("begin_external_drawing"); }
    void end_external_drawing() override { m_calls.push_back("end_external_drawing"); }

    // The record of the bitmap, or null.
    const made* find(const swfplayer::bitmap_info* bitmap) const;

    std::vector<made> m_made;
    std::vector<draw> m_draws;
    std::vector<std::string> m_calls;
};

// Installs a recording handler for its lifetime.
struct scoped_render_handler {
    scoped_render_handler() { swfplayer::set_render_handler(&handler); }
    ~scoped_render_handler() { swfplayer::set_render_handler(nullptr); }
    recording_render_handler handler;
};

// A movie definition read from the writer's bytes, released at the end.
class loaded_movie {
public:
    explicit loaded_movie(const qxtools::swf::Movie& movie, swfplayer::player* p = nullptr, int bitmap_mode = 0,
                          bool compressed = false);
    ~loaded_movie();
    loaded_movie(const loaded_movie&) = delete;
    loaded_movie& operator=(const loaded_movie&) = delete;
    swfplayer::movie_def_impl* operator->() const { return m_def; }
    swfplayer::movie_def_impl* get() const { return m_def; }

private:
    swfplayer::movie_def_impl* m_def;
};

// The control tags of a frame, in order.
std::vector<swfplayer::execute_tag*> frame_tags(swfplayer::movie_definition_sub* def, int frame);

// A movie clip stand-in: records what control tags ask of it and answers the lookups they make.
struct recording_target : swfplayer::character {
    recording_target() : swfplayer::character(nullptr, nullptr, -1, KIND_SPRITE) {}

    struct call {
        std::string m_op;
        int m_id = 0;
        int m_depth = 0;
        std::string m_name;
        bool m_replace = false;
        const swfplayer::cxform* m_cxform = nullptr;
        const swfplayer::matrix* m_matrix = nullptr;
        const swfplayer::effect* m_effect = nullptr;
        float m_ratio = 0;
        int m_clip_depth = 0;
        const void* m_events = nullptr;
        int m_frame = 0;
    };

    swfplayer::character* add_display_object(int id, const swfplayer::rt_string* name,
                                             const swfplayer::array<swfplayer::swf_event*>* events, int depth,
                                             bool replace, const swfplayer::cxform* cx, const swfplayer::matrix* m,
                                             const swfplayer::effect* e, float ratio, int clip_depth) override;
    void move_display_object(int depth, const swfplayer::cxform* cx, const swfplayer::matrix* m,
                             const swfplayer::effect* e, float ratio, int clip_depth) override;
    void replace_display_object(int id, const swfplayer::rt_string* name, int depth, const swfplayer::cxform* cx,
                                const swfplayer::matrix* m, const swfplayer::effect* e, float ratio,
                                int clip_depth) override;
    void remove_display_object(int depth, int id) override;
    swfplayer::execute_tag* find_previous_replace_or_add_tag(int frame, int depth, int id) override {
        call c;
        c.m_op = "find_previous";
        c.m_id = id;
        c.m_depth = depth;
        c.m_frame = frame;
        m_calls.push_back(c);
        return m_previous;
    }
    void add_action_buffer(swfplayer::action_buffer* a) override { m_actions.push_back(a); }
    float get_background_alpha() const override { return m_background_alpha; }
    void set_background_color(const swfplayer::rgba& color) override { m_background = color; }

    std::vector<call> m_calls;
    std::vector<swfplayer::action_buffer*> m_actions;
    swfplayer::execute_tag* m_previous = nullptr;
    float m_background_alpha = 1.0f;
    swfplayer::rgba m_background{0, 0, 0, 0};
};

} // namespace swfdefs
