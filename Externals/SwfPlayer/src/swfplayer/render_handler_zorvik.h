// The render handler on the engine: every movie draws through the engine's video driver. The
// vertices of a draw are built on the processor, already transformed and coloured, and appended
// to one batch drawn with a single driver call when the texture, blend mode, primitive kind or
// mask state changes, or when the frame ends. Masks are drawn into the depth buffer; nested masks
// are intersected on the processor. Only masks use the depth buffer (everything else draws
// without depth test), so a frame clears the depth when its first mask is submitted, not before:
// the movies of a screen without masks share the depth the screen has.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/bitmap_info_ogl.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/swf_types.h"

#include "CMatrix4.h"
#include "rect.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CVertexStreams.h"
#include "video/ERenderStateEnums.h"
#include "video/IBuffer.h"
#include "video/ITexture.h"
#include "video/SPrimitiveStream.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvik::video {
class IVideoDriver;
}

namespace swfplayer {

class polygon_tessellator;

// The file and effect the blend materials come from.
inline constexpr const char* SWF_EFFECT_FILE = "swfplayer_effects.bdae";
inline constexpr const char* SWF_EFFECT_NAME = "_1_-_Default-fx";

// A vertex of the batch: texture coordinates, colour, and the position in twips with the mask
// depth as z.
struct swf_vertex {
    float m_u, m_v;
    std::uint8_t m_r, m_g, m_b, m_a;
    float m_x, m_y, m_z;
};
static_assert(sizeof(swf_vertex) == 24, "24-byte vertices");

// Quads recorded by draw_bitmap while a recorder is installed, replayed by draw_recorded_bitmaps.
struct bitmap_recorder {
    struct quad {
        bitmap_info* m_bitmap;
        rgba m_color;
        int m_first_position, m_position_count;
        int m_first_index, m_index_count;
    };
    std::vector<quad> m_quads;
    std::vector<float> m_positions;  // x, y, z
    std::vector<float> m_tex_coords; // u, v
    std::vector<std::uint16_t> m_indices;

    void clear() {
        m_quads.clear();
        m_positions.clear();
        m_tex_coords.clear();
        m_indices.clear();
    }
};

// Modes of a fill record.
enum fill_mode { INVALID = 0, FILL_COLOR = 1, FILL_BITMAP_WRAP = 2, FILL_BITMAP_CLAMP = 3 };

struct fill_record {
    int m_mode = INVALID;
    rgba m_color;
    bitmap_info* m_bitmap = nullptr;
    matrix m_bitmap_matrix;
    cxform m_cxform;
    bool m_additive = false;
    float m_width = 0.0f;
};

// One entry of the blend table: the effect's renderer, a material of it with its technique, and
// the ids of its "Texture" and "Diffuse Color" parameters.
struct blend_entry {
    boost::intrusive_ptr<zorvik::video::CMaterialRenderer> m_renderer;
    boost::intrusive_ptr<zorvik::video::CMaterial> m_material;
    std::uint16_t m_texture_id = 0xFFFF;
    std::uint16_t m_diffuse_id = 0xFFFF;
};

class render_handler_zorvik : public render_handler {
public:
    static constexpr int BLEND_ENTRIES = 17;
    static constexpr int BLEND_MASK = 15;
    static constexpr int BLEND_WIREFRAME = 16;
    // Largest vertex count of one batch: its indices are 16-bit.
    static constexpr int MAX_BATCH_VERTICES = 65535;
    static constexpr int MASK_RUN = 256;

    explicit render_handler_zorvik(zorvik::video::IVideoDriver* driver);
    ~render_handler_zorvik() override;
    render_handler_zorvik(const render_handler_zorvik&) = delete;
    render_handler_zorvik& operator=(const render_handler_zorvik&) = delete;

    bitmap_info* create_bitmap_info_empty() override;
    bitmap_info* create_bitmap_info_alpha(int w, int h, const std::uint8_t* data) override;
    bitmap_info* create_bitmap_info_rgb(image_rgb* image) override;
    bitmap_info* create_bitmap_info_rgba(image_rgba* image) override;
    bitmap_info* create_bitmap_info_texture(zorvik::video::ITexture* texture) override;
    bitmap_info* create_bitmap_info_native(int w, int h, membuf* data) override;
    bitmap_info* create_bitmap_info_target(int w, int h) override;
    void begin_display(rgba background, int viewport_x, int viewport_y, int viewport_width, int viewport_height,
                       float x0, float x1, float y0, float y1) override;
    void end_display() override;
    void set_blend_mode(int mode) override;
    void set_render_target(bitmap_info* target) override;
    void set_wireframe(bool on) override { m_wireframe = on; }
    void set_batch_mode(int mode, int vertex_capacity) override;
    void set_context(player_context* context) override;
    void set_bitmap_recorder(bitmap_recorder* recorder) override;
    void set_matrix(const matrix& m) override { m_matrix = m; }
    void set_cxform(const cxform& cx) override { m_cxform = cx; }
    void draw_triangle_strip(const float* coords, int vertex_count) override;
    void draw_indexed_triangles(const float* coords, int vertex_count, const std::uint16_t* indices,
                                int index_count) override;
    void draw_line_strip(const float* coords, int vertex_count) override;
    void draw_recorded_bitmaps(bitmap_recorder* recorder) override;
    void fill_style_disable(int side) override;
    void fill_style_color(int side, rgba color) override;
    void fill_style_bitmap(int side, bitmap_info* bitmap, const matrix& m, bool clamp) override;
    void line_style_disable() override { m_line.m_mode = INVALID; }
    void line_style_color(rgba color) override;
    void line_style_width(float width) override { m_line.m_width = width; }
    void draw_bitmap(const matrix& m, bitmap_info* bitmap, const rect& coords, const rect& uv, rgba color) override;
    void begin_submit_mask() override;
    void end_submit_mask() override;
    void disable_mask() override;
    void flush() override;
    bool is_visible(const rect& bound) override;
    void release_resources() override;
    void begin_external_drawing() override { flush(); }
    void end_external_drawing() override;
    bool begin_fingerprint() override;
    std::uint64_t end_fingerprint() override;
    bool display_covered() const override { return m_covered; }

    // When set, draw_bitmap moves quad corners to whole pixels.
    bool m_snap_to_pixels = true;
    // When cleared, every draw is handed to the driver at once (one driver call per draw).
    bool m_batching = true;

    // For tests and tools.
    bool is_ready() const { return m_ready; }
    bool is_fingerprinting() const { return m_fingerprinting; }
    const blend_entry& get_blend_entry(int index) const { return m_blend[index]; }
    int get_blend_mode() const { return m_blend_mode; }
    int get_mask_level() const { return m_mask_level; }
    float get_mask_depth() const { return m_mask_depth; }
    bool mask_depth_cleared() const { return m_mask_depth_cleared; }
    int get_batch_vertex_count() const { return m_vertex_count; }
    int get_batch_index_count() const { return m_index_count; }
    int get_batch_capacity() const { return m_capacity; }
    zorvik::video::ITexture* get_batch_texture() const { return m_texture.get(); }
    const fill_record& get_fill(int side) const { return m_fill[side]; }
    const fill_record& get_line() const { return m_line; }
    bitmap_info_ogl& get_white_bitmap() { return *m_white; }
    int get_mask_triangle_points(int level) const;

private:
    void load_effect();
    // The entry that draws the mode: the mode's own, or entry 0 when it has none.
    blend_entry& entry_for(int mode);
    template <typename F> void change_pass(int mode, F change);
    void set_mask_submit_state(int mode);
    void set_mask_use_state(int mode);
    void set_mask_off_state(int mode);
    void set_color_writes(bool on);
    void switch_blend_mode(int mode);

    // Batch.
    void reserve(int n);
    void ensure_staging(int n);
    void set_batch_texture(zorvik::video::ITexture* texture);
    void append_unindexed(const swf_vertex* v, int n, std::uint16_t kind);
    void append_indexed(const swf_vertex* v, int n, const std::uint16_t* indices, int m);
    // Applies a fill record to n staging vertices: texture, texture coordinates and colour.
    void apply(fill_record& fill, int n);
    void mesh_draw(const float* coords, int n, const std::uint16_t* indices, int m, std::uint16_t kind);
    // An opaque colour draw in the normal blend outside masks: whether its triangles are two
    // halves of one axis-aligned rectangle holding the whole frame.
    bool covers_frame(const swf_vertex* v, int n, const std::uint16_t* indices, int m, std::uint16_t kind) const;
    // True when the draw was taken by the mask.
    bool mask_capture(const swf_vertex* v, int n, const std::uint16_t* indices, int m, std::uint16_t kind);
    void draw_mask_level(int level);
    // Folds bytes or a word into the fingerprint.
    void fold(const void* data, std::size_t bytes);
    void fold(std::uint64_t word);

    zorvik::video::IVideoDriver* m_driver;
    player_context* m_context = nullptr;
    bitmap_recorder* m_recorder = nullptr;
    bool m_ready = false;

    // Engine state saved by begin_display.
    struct stencil_state {
        bool m_test = false;
        zorvik::video::E_COMPARE_FUNCTION m_func = zorvik::video::ECMP_ALWAYS;
        std::uint8_t m_ref = 0, m_func_mask = 0xFF, m_write_mask = 0xFF;
        zorvik::video::E_STENCIL_OP m_fail = zorvik::video::ESO_KEEP, m_depth_fail = zorvik::video::ESO_KEEP,
                                     m_pass = zorvik::video::ESO_KEEP;
    } m_saved_stencil;
    zorvik::core::matrix4 m_saved_projection, m_saved_view, m_saved_world;
    zorvik::core::recti m_saved_viewport;
    bool m_saved_viewport_valid = false;
    bool m_saved_batching = false;
    bool m_in_frame = false;
    bool m_fingerprinting = false;
    std::uint64_t m_fingerprint = 0;
    zorvik::core::matrix4 m_projection, m_view, m_world;

    // Batch.
    int m_batch_mode = 0;
    bool m_wireframe = false;
    int m_base_vertex = 0;
    int m_capacity = 0;
    int m_vertex_count = 0;
    int m_index_count = 0;
    std::uint16_t m_kind = zorvik::video::EPT_TRIANGLE_STRIP;
    boost::intrusive_ptr<zorvik::video::CVertexStreams> m_streams;
    boost::intrusive_ptr<zorvik::video::IBuffer> m_vertex_buffer;
    boost::intrusive_ptr<zorvik::video::IBuffer> m_index_buffer;
    swf_vertex* m_vertices = nullptr;
    std::uint16_t* m_indices = nullptr;
    blend_entry m_blend[BLEND_ENTRIES];
    boost::intrusive_ptr<zorvik::video::ITexture> m_texture;
    int m_blend_mode = 0;

    float m_frame_width = 0.0f, m_frame_height = 0.0f;
    // The frame in movie coordinates, and whether the viewport is the whole render target.
    float m_frame_x0 = 0.0f, m_frame_x1 = 0.0f, m_frame_y0 = 0.0f, m_frame_y1 = 0.0f;
    bool m_whole_target = false;
    bool m_covered = false;
    matrix m_matrix;
    cxform m_cxform;

    // Masks.
    int m_mask_level = 0;
    float m_mask_depth = 0.0f;
    // The depth buffer was cleared for this frame's masks.
    bool m_mask_depth_cleared = false;
    std::vector<std::vector<float>> m_mask_triangles;
    std::vector<float> m_mask_points;
    array<float> m_clip_output;
    polygon_tessellator* m_clip_tessellator = nullptr;

    // Staging vertices of one draw.
    int m_staging_capacity = 0;
    std::vector<swf_vertex> m_staging;
    boost::intrusive_ptr<zorvik::video::IBuffer> m_staging_buffer;
    boost::intrusive_ptr<zorvik::video::CVertexStreams> m_staging_streams;

    smart_ptr<bitmap_info_ogl> m_white;
    fill_record m_fill[2];
    fill_record m_line;
};

// A new engine handler on the driver.
render_handler_zorvik* create_render_handler_zorvik(zorvik::video::IVideoDriver* driver);

} // namespace swfplayer
