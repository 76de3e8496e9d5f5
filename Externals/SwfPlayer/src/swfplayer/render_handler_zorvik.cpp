/*
 * Turns the player's styles, shapes, bitmaps and masks into draw calls of the engine's video
 * driver. Style calls record colours and matrices; a draw then builds its vertices in the staging
 * array, moves them to screen coordinates on the CPU and appends them to one shared batch, which
 * flush() sends with the texture and blend entry current at that moment. Texture, blend mode,
 * topology and pass state therefore have to be changed after a flush, or vertices already waiting
 * would be drawn with the new ones. Masks live in the depth buffer: a submission writes a new
 * depth value and later draws pass only where they meet exactly that value. While a fingerprint is
 * being taken the same path runs, but the data is folded into a hash instead of being drawn.
 */
#include "swfplayer/render_handler_zorvik.h"

#include "swfplayer/image.h"
#include "swfplayer/log.h"
#include "swfplayer/membuf.h"
#include "swfplayer/player_context.h"
#include "swfplayer/shape_tessellator.h"

#include "collada/CColladaDatabase.h"
#include "video/EShaderParameterTypes.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

namespace swfplayer {

using namespace zorvik;
using namespace zorvik::video;

namespace {

// The technique of each blend-table entry; null entries draw like entry 0.
const char* const kTechniques[render_handler_zorvik::BLEND_ENTRIES] = {
    "default", "default", nullptr, "multiply", "screen", nullptr,   nullptr,   nullptr,  nullptr,
    nullptr,   nullptr,   nullptr, nullptr,    "overlay", nullptr,  "default", "default"};

// Both stream sets are allocated with this mask and bound with it, so a new vertex attribute has
// to be added here and in bind_streams together.
constexpr u32 kStreamMask =
    (1u << EVA_POSITION) | (1u << EVA_TEXCOORD0) | (1u << EVA_COLOR0);

// The 24-byte vertex as engine streams: texture coordinates at 0, colour at 8, position at 12.
void bind_streams(CVertexStreams& streams, IBuffer* buffer) {
    // The descriptions stand in the order of the terms of kStreamMask, not in the order the fields
    // have in memory; the second value of each is the byte offset.
    SVertexStreamDescription d[3];
    d[0] = {buffer, 12, EVAVT_FLOAT, 3, sizeof(swf_vertex)};
    d[1] = {buffer, 0, EVAVT_FLOAT, 2, sizeof(swf_vertex)};
    d[2] = {buffer, 8, EVAVT_UBYTE, 4, sizeof(swf_vertex)};
    streams.setStreams(d, kStreamMask, false);
    streams.updateSingleBufferFlag(false);
}

// Null for a null bitmap and for a plain bitmap_info, which the create functions below return for
// unusable input; the callers take null as nothing to draw from.
ITexture* texture_of(bitmap_info* bi) {
    auto* ogl = dynamic_cast<bitmap_info_ogl*>(bi);
    return ogl ? ogl->get_texture() : nullptr;
}

void set_colour(swf_vertex& v, rgba c) {
    v.m_r = c.m_r;
    v.m_g = c.m_g;
    v.m_b = c.m_b;
    v.m_a = c.m_a;
}

// Rounds a coordinate from zero upwards to the nearest multiple of 20, dropping the fraction
// first: 29.9 becomes 29, then 39 / 20 * 20 = 20, while 30 gives 40 / 20 * 20 = 40.
float snap(float value) { return static_cast<float>((static_cast<int>(value) + 10) / 20 * 20); }

} // namespace

render_handler_zorvik* create_render_handler_zorvik(IVideoDriver* driver) { return new render_handler_zorvik(driver); }

// A null driver is accepted: no buffers are made, reserve() then returns at once and load_effect()
// leaves m_ready unset, so flush() empties the batch without drawing.
render_handler_zorvik::render_handler_zorvik(IVideoDriver* driver) : m_driver(driver) {
    if (m_driver) {
        // This reference is given back by the drop() that ends the destructor.
        m_driver->grab();
        m_driver->createBuffer(m_vertex_buffer, EBT_VERTEX, EBU_CLIENT_ONLY, 0, nullptr, true);
        m_driver->createBuffer(m_index_buffer, EBT_INDEX, EBU_CLIENT_ONLY, 0, nullptr, true);
        m_driver->createBuffer(m_staging_buffer, EBT_VERTEX, EBU_CLIENT_ONLY, 0, nullptr, false);
    }
    // The streams are bound once to the buffer objects, not to their memory. reserve() and
    // ensure_staging() can therefore replace the storage with reset(), but must not replace the
    // buffer objects themselves.
    m_streams = CVertexStreams::allocate(kStreamMask);
    m_staging_streams = CVertexStreams::allocate(kStreamMask);
    if (m_vertex_buffer) bind_streams(*m_streams, m_vertex_buffer.get());
    if (m_staging_buffer) bind_streams(*m_staging_streams, m_staging_buffer.get());
    // Room for 1024 vertices and, at two per vertex, 2048 indices; both the batch and the staging
    // array grow on demand.
    reserve(1024);
    ensure_staging(256);
    m_clip_tessellator = create_clip_tessellator();

    std::uint8_t white[16];
    std::memset(white, 255, sizeof white);
    // Has to exist before load_effect(), which gives its texture to the second texture unit of the
    // materials. Colour fills, lines and mask triangles are drawn with it too, so that they need
    // no material of their own.
    m_white = bitmap_info_ogl::create_alpha(driver, 4, 4, white);
    load_effect();
}

// Textures, materials, streams and buffers are let go before the driver reference, because they
// were made through that driver.
render_handler_zorvik::~render_handler_zorvik() {
    if (m_clip_tessellator) destroy_clip_tessellator(m_clip_tessellator);
    m_texture = nullptr;
    for (blend_entry& e : m_blend) e = blend_entry();
    m_white = nullptr;
    m_staging_streams = nullptr;
    m_streams = nullptr;
    m_staging_buffer = nullptr;
    m_vertex_buffer = nullptr;
    m_index_buffer = nullptr;
    if (m_driver) m_driver->drop();
}

// Fills the blend table: the entries share one renderer but have a material each, so each can hold
// its own technique and parameters. On failure the table stays empty and the handler keeps running
// without drawing.
void render_handler_zorvik::load_effect() {
    if (!m_driver) return;
    collada::CColladaDatabase database(SWF_EFFECT_FILE);
    boost::intrusive_ptr<CMaterialRenderer> renderer;
    if (database.isValid() && database.getEffect(SWF_EFFECT_NAME))
        renderer = database.constructEffect(m_driver, SWF_EFFECT_NAME);
    if (!renderer) {
        log_error("cannot load the effect %s of %s; movies are not drawn\n", SWF_EFFECT_NAME, SWF_EFFECT_FILE);
        return;
    }
    // The layout comes before the texture is asked for, as it does wherever this class reads a
    // bitmap's texture.
    m_white->layout();
    const boost::intrusive_ptr<ITexture> white(m_white->get_texture());
    for (int i = 0; i < BLEND_ENTRIES; i++) {
        // An entry left without a material is replaced by entry 0 in entry_for().
        if (!kTechniques[i]) continue;
        blend_entry& e = m_blend[i];
        e.m_renderer = renderer;
        e.m_material = CMaterial::allocate(renderer, SWF_EFFECT_NAME);
        e.m_texture_id = renderer->getParameterIDBySemantic(ESPT_TEXTURE);
        e.m_diffuse_id = renderer->getParameterIDBySemantic(ESPT_DIFFUSE_COLOR);
        // A second texture unit (the fixed-function looks combine in it) samples nothing of its
        // own but must hold a texture to take part: it keeps the white one.
        const u16 second = e.m_texture_id == CMaterialRenderer::InvalidId
                               ? CMaterialRenderer::InvalidId
                               : renderer->getParameterIDBySemantic(ESPT_TEXTURE, e.m_texture_id + 1);
        if (second != CMaterialRenderer::InvalidId && e.m_material) e.m_material->setParameter(second, 0, white);
        // A technique the effect does not have is only logged; the entry keeps its material with
        // the technique it was allocated with.
        const u8 technique = renderer->getTechniqueID(kTechniques[i]);
        if (technique == CMaterialRenderer::InvalidTechnique)
            log_msg("unsupported blend mode technique: %s\n", kTechniques[i]);
        else if (e.m_material)
            e.m_material->setTechnique(technique);
    }
    // Entry 0 alone decides, since it is the fallback of the others: with it present entry_for()
    // always has a material to return.
    m_ready = static_cast<bool>(m_blend[0].m_material);
}

// Bitmap creation -------------------------------------------------------------------------------

bitmap_info* render_handler_zorvik::create_bitmap_info_empty() { return new bitmap_info_ogl(m_driver); }

// Sizes that cannot make a texture give a plain bitmap_info rather than null, so the caller always
// gets an object it can own and pass on; drawing from it does nothing.
bitmap_info* render_handler_zorvik::create_bitmap_info_alpha(int w, int h, const std::uint8_t* data) {
    if (w <= 0 || h <= 0) return new bitmap_info;
    return bitmap_info_ogl::create_alpha(m_driver, w, h, data);
}

bitmap_info* render_handler_zorvik::create_bitmap_info_rgb(image_rgb* image) {
    if (!image || image->m_width <= 0 || image->m_height <= 0) return new bitmap_info;
    return bitmap_info_ogl::create_rgb(m_driver, image);
}

bitmap_info* render_handler_zorvik::create_bitmap_info_rgba(image_rgba* image) {
    if (!image || image->m_width <= 0 || image->m_height <= 0) return new bitmap_info;
    return bitmap_info_ogl::create_rgba(m_driver, image);
}

bitmap_info* render_handler_zorvik::create_bitmap_info_texture(ITexture* texture) {
    return bitmap_info_ogl::create_texture(m_driver, texture);
}

// The buffer belongs to this call whatever happens: an empty one is deleted here, any other goes
// on to the new bitmap. The caller must not touch it afterwards.
bitmap_info* render_handler_zorvik::create_bitmap_info_native(int w, int h, membuf* data) {
    if (!data || data->size() <= 0) {
        delete data;
        return new bitmap_info;
    }
    return bitmap_info_ogl::create_native(m_driver, w, h, data);
}

bitmap_info* render_handler_zorvik::create_bitmap_info_target(int w, int h) {
    if (w <= 0 || h <= 0) return new bitmap_info;
    return bitmap_info_ogl::create_target(m_driver, w, h);
}

// Frame ----------------------------------------------------------------------------------------

void render_handler_zorvik::begin_display(rgba, int viewport_x, int viewport_y, int viewport_width,
                                          int viewport_height, float x0, float x1, float y0, float y1) {
    if (!m_driver) return;
    // Absolute values, because a movie may hand in its bounds in descending order; is_visible()
    // compares against this size.
    m_frame_width = std::fabs(x1 - x0);
    m_frame_height = std::fabs(y1 - y0);
    // The frame and viewport are folded before any draw, so the same shapes shown at another size
    // or place give another fingerprint.
    if (m_fingerprinting) {
        const float frame[4] = {x0, x1, y0, y1};
        const int viewport[4] = {viewport_x, viewport_y, viewport_width, viewport_height};
        fold(frame, sizeof frame);
        fold(viewport, sizeof viewport);
    }

    // From here to the stencil copy the driver's state is read before this frame changes it;
    // end_display() writes it back, so drawing outside the movie finds the driver as it left it.
    m_saved_projection = m_driver->getTransform(ETS_PROJECTION);
    m_saved_view = m_driver->getTransform(ETS_VIEW);
    m_saved_world = m_driver->getTransform(ETS_WORLD);

    // Sorted copies for covers_frame(), whose comparisons need the lower bound first.
    m_frame_x0 = std::min(x0, x1);
    m_frame_x1 = std::max(x0, x1);
    m_frame_y0 = std::min(y0, y1);
    m_frame_y1 = std::max(y0, y1);
    m_covered = false;

    IRenderTarget* target = m_driver->getCurrentRenderTarget();
    // True only when the viewport starts at 0, 0 and has the target's exact size. Without a target
    // it is false, and then m_covered cannot become true in this frame.
    m_whole_target = target && viewport_x == 0 && viewport_y == 0 &&
                     viewport_width == static_cast<int>(target->getSize().Width) &&
                     viewport_height == static_cast<int>(target->getSize().Height);
    // Remembers whether there was a viewport to save; without one end_display() must not write
    // m_saved_viewport back.
    m_saved_viewport_valid = target != nullptr;
    if (target) m_saved_viewport = target->getViewport();
    m_saved_batching = m_driver->getOption(EDO_BATCHING);
    stencil_state& s = m_saved_stencil;
    s.m_test = m_driver->getStencilTestEnable();
    s.m_func = m_driver->getStencilFunc();
    s.m_ref = m_driver->getStencilRef();
    s.m_func_mask = m_driver->getStencilFuncMask();
    s.m_write_mask = m_driver->getStencilWriteMask();
    s.m_fail = m_driver->getStencilFailOp();
    s.m_depth_fail = m_driver->getStencilDepthFailOp();
    s.m_pass = m_driver->getStencilPassOp();
    if (target)
        target->setViewport(core::recti(viewport_x, viewport_y, viewport_x + viewport_width,
                                        viewport_y + viewport_height));

    // The batch starts empty, with the default pass drawing colour, blended and without depth.
    m_vertex_count = m_index_count = m_base_vertex = 0;
    // A frame that ended inside a mask submission does not carry it over.
    if (m_blend_mode < 0 || m_blend_mode > 14) m_blend_mode = 0;
    // Pass states live in the renderer and outlast a frame, so what an earlier frame's masks or
    // lines left in the default pass is overwritten here.
    change_pass(0, [](SRenderState& st) {
        st.setBlendEnable(true);
        st.setDepthTestEnable(false);
        st.setDepthWriteEnable(false);
        st.setFillMode(EFILL_FILL);
    });
    set_color_writes(true);

    // The driver's own batching stays off during the frame, as this class collects its draws
    // itself and changes pass states between them.
    m_driver->setOption(EDO_BATCHING, false);

    // No mask is open and the depth buffer counts as not cleared, so that the first
    // begin_submit_mask() of the frame clears it.
    m_mask_level = 0;
    m_mask_depth = 0.0f;
    m_mask_depth_cleared = false;
    for (std::vector<float>& level : m_mask_triangles) level.clear();

    // Element 5 turns y over, as movie coordinates grow downwards. Elements 10 and 14, with the -1
    // in the view matrix, map a vertex depth z to 0.5 - 0.5 * z: mask depth 0.001 becomes 0.4995
    // and 0.002 becomes 0.499, so a later mask is always nearer than an earlier one.
    m_projection.makeIdentity();
    m_projection[5] = -1.0f;
    m_projection[10] = 0.5f;
    m_projection[14] = 0.5f;
    m_view.makeIdentity();
    const float w = x1 - x0, h = y1 - y0;
    // Maps the frame to -1 to 1 on both axes: with x0 = 0 and x1 = 800, x = 0 gives -1, x = 400
    // gives 0 and x = 800 gives 1. A frame without width or height keeps the identity matrix, as
    // the division would fail.
    if (w != 0.0f && h != 0.0f) {
        m_view[0] = 2.0f / w;
        m_view[5] = 2.0f / h;
        m_view[10] = -1.0f;
        m_view[12] = -(x1 + x0) / w;
        m_view[13] = -(y1 + y0) / h;
    }
    // The world matrix stays identity because vertices are already transformed by m_matrix when
    // they enter the batch; shapes with different matrices can so share one draw call.
    m_world.makeIdentity();
    m_driver->setTransform(ETS_PROJECTION, m_projection);
    m_driver->setTransform(ETS_VIEW, m_view);
    m_driver->setTransform(ETS_WORLD, m_world);
    m_in_frame = true;
    get_render_stats().m_frames++;
}

// Does nothing without a begin_display() before it, so calling it twice cannot restore the saved
// state a second time.
void render_handler_zorvik::end_display() {
    if (!m_driver || !m_in_frame) return;
    // The waiting batch has to go out before the transforms and the viewport change, since it is
    // still in movie coordinates.
    flush();
    m_in_frame = false;
    m_driver->setTransform(ETS_PROJECTION, m_saved_projection);
    m_driver->setTransform(ETS_VIEW, m_saved_view);
    m_driver->setTransform(ETS_WORLD, m_saved_world);
    if (IRenderTarget* target = m_driver->getCurrentRenderTarget(); target && m_saved_viewport_valid)
        target->setViewport(m_saved_viewport);
    m_driver->setOption(EDO_BATCHING, m_saved_batching);
    const stencil_state& s = m_saved_stencil;
    m_driver->setStencilTestEnable(s.m_test);
    m_driver->setStencilFunc(s.m_func);
    m_driver->setStencilRef(s.m_ref);
    m_driver->setStencilFuncMask(s.m_func_mask);
    m_driver->setStencilWriteMask(s.m_write_mask);
    m_driver->setStencilFailOp(s.m_fail);
    m_driver->setStencilDepthFailOp(s.m_depth_fail);
    m_driver->setStencilPassOp(s.m_pass);
}

// Outside code may have set transforms of its own, so those of the running frame, kept as members
// since begin_display(), are put back.
void render_handler_zorvik::end_external_drawing() {
    if (!m_driver) return;
    m_driver->setTransform(ETS_PROJECTION, m_projection);
    m_driver->setTransform(ETS_VIEW, m_view);
    m_driver->setTransform(ETS_WORLD, m_world);
}

// Refused inside a frame, because draws already sent to the driver would be absent from the value.
// Success lasts until end_fingerprint().
bool render_handler_zorvik::begin_fingerprint() {
    if (!m_driver || m_in_frame) return false;
    m_fingerprinting = true;
    // A fixed start value makes equal draws give equal results from one run to the next.
    m_fingerprint = 0x2545F4914F6CDD1DULL;
    return true;
}

std::uint64_t render_handler_zorvik::end_fingerprint() {
    if (!m_fingerprinting) return 0;
    // The flush must come while m_fingerprinting is still set: it folds the waiting batch, whereas
    // after the flag is cleared it would draw it.
    flush();
    // Draws are folded with the address of their texture, which stays the same when its pixels
    // change; the generation covers those changes.
    fold(texture_content_generation());
    m_fingerprinting = false;
    return m_fingerprint;
}

// Mixes one word into the running value. Each step can be undone (the multiplier is odd), so two
// different earlier values never become equal by folding the same word, and the order of the words
// counts.
void render_handler_zorvik::fold(std::uint64_t word) {
    std::uint64_t h = (m_fingerprint ^ word) * 0x9E3779B97F4A7C15ULL;
    m_fingerprint = h ^ (h >> 29);
}

// The length goes in first, as the last partial word is filled up with zeros: 10 bytes are folded
// as the length 10, one full word, and a word of 2 bytes and 6 zeros. Without the length, data
// ending in zeros could match shorter data.
void render_handler_zorvik::fold(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    fold(static_cast<std::uint64_t>(bytes));
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t word;
        // Copied rather than read through a cast pointer, because the data need not be aligned for
        // 8-byte reads.
        std::memcpy(&word, p + i, 8);
        fold(word);
    }
    if (i < bytes) {
        std::uint64_t word = 0;
        std::memcpy(&word, p + i, bytes - i);
        fold(word);
    }
}

// One context gives way to another only through null: a second context set while one is installed
// is refused and the first stays.
void render_handler_zorvik::set_context(player_context* context) {
    assert((m_context == nullptr || context == nullptr) && "m_context == NULL || context == NULL");
    if (m_context && context) return;
    m_context = context;
}

void render_handler_zorvik::set_render_target(bitmap_info* target) {
    if (!m_driver) return;
    // The change of target is part of the fingerprint. The content generation, however, is left
    // alone below while fingerprinting: no pixels are written then, and moving it on would make
    // each run end with a different value, as end_fingerprint() folds it.
    if (m_fingerprinting) fold(reinterpret_cast<std::uintptr_t>(target) ^ 0x7A);
    if (!target) {
        m_driver->popRenderTarget();
        return;
    }
    // The movie draws into a bitmap: the pictures drawn from it change.
    if (!m_fingerprinting) texture_content_changed();
    auto* ogl = dynamic_cast<bitmap_info_ogl*>(target);
    if (ogl && ogl->get_render_target()) m_driver->pushRenderTarget(ogl->get_render_target());
}

// The bound is compared with a frame from 0 to its width and height, and touching an edge counts
// as visible: in a frame 800 wide, a bound from 800 to 900 is visible and one from 801 is not.
bool render_handler_zorvik::is_visible(const rect& b) {
    return b.m_x_min <= m_frame_width && b.m_x_max >= 0 && b.m_y_max >= 0 && b.m_y_min <= m_frame_height;
}

// Lets go of the movie textures held here: by the batch, by the driver's current material and by
// the texture parameter of each blend entry. Buffers, materials and the white bitmap stay, so
// drawing can go on afterwards.
void render_handler_zorvik::release_resources() {
    if (!m_driver) return;
    // The pending draw goes out first: it would make a material current again.
    if (m_texture) {
        flush();
        m_texture = nullptr;
    }
    m_driver->setMaterial(nullptr, IVideoDriver::NoTechnique, nullptr);
    for (blend_entry& e : m_blend)
        if (e.m_material && e.m_texture_id != CMaterialRenderer::InvalidId)
            e.m_material->setParameter(e.m_texture_id, 0, boost::intrusive_ptr<ITexture>());
}

// Styles ---------------------------------------------------------------------------------------

void render_handler_zorvik::fill_style_disable(int side) {
    assert(side >= 0 && side < 2 && "fill_side >= 0 && fill_side < 2");
    if (side < 0 || side >= 2) return;
    // mesh_draw() skips a shape whose fill is in this mode.
    m_fill[side].m_mode = INVALID;
}

void render_handler_zorvik::fill_style_color(int side, rgba color) {
    assert(side >= 0 && side < 2 && "fill_side >= 0 && fill_side < 2");
    if (side < 0 || side >= 2) return;
    fill_record& f = m_fill[side];
    f.m_mode = FILL_COLOR;
    // A colour fill is drawn as a textured one with the white bitmap, so consecutive colour fills
    // share a batch whatever their colours are.
    f.m_bitmap = m_white.get_ptr();
    f.m_bitmap_matrix.set_identity();
    f.m_cxform = m_cxform;
    f.m_cxform.clamp();
    // The colour transform is applied when the style is set, not when the shape is drawn; one that
    // is changed in between has no effect on this fill.
    f.m_color = m_cxform.transform(color);
}

void render_handler_zorvik::fill_style_bitmap(int side, bitmap_info* bitmap, const matrix& m, bool clamp) {
    assert(side >= 0 && side < 2 && "fill_side >= 0 && fill_side < 2");
    if (side < 0 || side >= 2) return;
    fill_record& f = m_fill[side];
    // The mode becomes the texture's addressing in apply(): clamp to the edge, or repeat.
    f.m_mode = clamp ? FILL_BITMAP_CLAMP : FILL_BITMAP_WRAP;
    f.m_bitmap = bitmap;
    f.m_bitmap_matrix = m;
    f.m_cxform = m_cxform;
    f.m_cxform.clamp();
    // Only the multipliers, column 0 of the transform, become the vertex colour that tints the
    // bitmap. The cast cuts the fraction off: 1.0 gives 255 and 0.5 gives 127.
    f.m_color.set(static_cast<std::uint8_t>(f.m_cxform.m_[0][0] * 255.0f),
                  static_cast<std::uint8_t>(f.m_cxform.m_[1][0] * 255.0f),
                  static_cast<std::uint8_t>(f.m_cxform.m_[2][0] * 255.0f),
                  static_cast<std::uint8_t>(f.m_cxform.m_[3][0] * 255.0f));
    f.m_additive = false;
    for (int c = 0; c < 4; c++)
        if (f.m_cxform.m_[c][1] > 1.0f) f.m_additive = true;
}

void render_handler_zorvik::line_style_color(rgba color) {
    m_line.m_mode = FILL_COLOR;
    // Like a fill, the line takes the colour transform in force at this call.
    m_line.m_color = m_cxform.transform(color);
}

// Render state of the blend passes ----------------------------------------------------------------

blend_entry& render_handler_zorvik::entry_for(int mode) {
    // A mode without a material of its own falls back to entry 0. Mode 3 has a technique in the
    // table and gets its own entry, while mode 5 has none and draws as mode 0.
    if (mode < 0 || mode >= BLEND_ENTRIES || !m_blend[mode].m_material) return m_blend[0];
    return m_blend[mode];
}

// Reads the render state of the first pass of the entry's current technique, lets the callback
// edit it and stores it back, so what the callback does not set stays as it was. The state lasts
// until changed again and is shared by entries with the same technique, such as modes 0 and 1. It
// sends no batch: callers flush first.
template <typename F> void render_handler_zorvik::change_pass(int mode, F change) {
    blend_entry& e = entry_for(mode);
    if (!e.m_material || !e.m_renderer) return;
    const u8 technique = e.m_material->getTechnique();
    SRenderPass* pass = e.m_renderer->getPass(technique, 0);
    if (!pass) return;
    SRenderState state = pass->RenderState;
    change(state);
    e.m_renderer->setRenderState(technique, 0, state);
}

void render_handler_zorvik::set_color_writes(bool on) {
    // The colour mask is set on the driver itself and is no part of a pass, so it holds for
    // whichever blend entry draws next.
    if (m_driver) m_driver->setColorMask(on, on, on, on);
}

// Mask shapes write depth and no colour. Each submission is nearer than those before it, so
// less-or-equal lets it overwrite the depth they left.
void render_handler_zorvik::set_mask_submit_state(int mode) {
    change_pass(mode, [](SRenderState& s) {
        s.setDepthTestEnable(true);
        s.setDepthFunc(ECMP_LESS_OR_EQUAL);
        s.setDepthWriteEnable(true);
        s.setBlendEnable(false);
    });
    set_color_writes(false);
}

// Content under a mask passes only where the depth buffer holds exactly its own depth. This works
// because content and mask vertices both take m_mask_depth as z, and because content does not
// write depth itself.
void render_handler_zorvik::set_mask_use_state(int mode) {
    change_pass(mode, [](SRenderState& s) {
        s.setDepthTestEnable(true);
        s.setDepthFunc(ECMP_EQUAL);
        s.setDepthWriteEnable(false);
        s.setBlendEnable(true);
    });
    set_color_writes(true);
}

// Blending is not touched here; the callers that need it set it themselves.
void render_handler_zorvik::set_mask_off_state(int mode) {
    change_pass(mode, [](SRenderState& s) {
        s.setDepthTestEnable(false);
        s.setDepthWriteEnable(false);
    });
    set_color_writes(true);
}

void render_handler_zorvik::switch_blend_mode(int mode) {
    // flush() picks the material by m_blend_mode, so waiting vertices have to leave before the
    // mode changes.
    if (mode != m_blend_mode) flush();
    m_blend_mode = mode;
}

void render_handler_zorvik::set_blend_mode(int mode) {
    // While mask shapes are being submitted a blend mode asked for by the movie is ignored, as
    // leaving BLEND_MASK would end the capture of the mask's triangles.
    if (m_blend_mode == BLEND_MASK) return;
    // Movie data carries a byte; what is not a movie blend mode draws as normal.
    if (mode < 0 || mode > 14) mode = 0;
    // Under a mask the depth test belongs to the pass of one mode. The waiting draws go out with
    // it, the old mode's pass is put back to unmasked, and after the switch the new mode's pass
    // gets the test instead.
    if (m_mask_level > 0) {
        flush();
        set_mask_off_state(m_blend_mode);
    }
    switch_blend_mode(mode);
    if (m_mask_level > 0) set_mask_use_state(mode);
}

// Batch ------------------------------------------------------------------------------------------

void render_handler_zorvik::reserve(int n) {
    // Capacity only grows. It counts vertices; the index buffer always has twice as many entries.
    if (m_capacity >= n || !m_vertex_buffer || !m_index_buffer) return;
    // This memory is handed to the buffers by reset() below, so nothing here frees it; m_vertices
    // and m_indices merely point into it.
    auto* vertices = static_cast<swf_vertex*>(IBuffer::allocateClientData(static_cast<u32>(n) * sizeof(swf_vertex)));
    auto* indices = static_cast<std::uint16_t*>(IBuffer::allocateClientData(static_cast<u32>(n) * 2 * 2));
    std::memset(vertices, 0, static_cast<std::size_t>(n) * sizeof(swf_vertex));
    std::memset(indices, 0, static_cast<std::size_t>(n) * 4);
    // What a batch kept across a flush (mode 1) moves along.
    if (m_vertices && m_vertex_count > 0) std::memcpy(vertices, m_vertices, m_vertex_count * sizeof(swf_vertex));
    if (m_indices && m_index_count > 0) std::memcpy(indices, m_indices, m_index_count * 2);
    // The old contents have to be copied out before this, because the buffer gives up its former
    // memory here.
    m_vertex_buffer->reset(static_cast<u32>(n) * sizeof(swf_vertex), vertices, true);
    m_index_buffer->reset(static_cast<u32>(n) * 4, indices, true);
    m_vertices = vertices;
    m_indices = indices;
    m_capacity = n;
}

void render_handler_zorvik::ensure_staging(int n) {
    if (m_staging_capacity >= n) return;
    // Growing may move the array, so the buffer is pointed at the new address below. Any pointer
    // into m_staging taken before this call is no longer valid.
    m_staging.resize(static_cast<std::size_t>(n), swf_vertex{});
    m_staging_capacity = n;
    if (m_staging_buffer)
        m_staging_buffer->reset(static_cast<u32>(n) * sizeof(swf_vertex), m_staging.data(), false);
}

void render_handler_zorvik::set_batch_mode(int mode, int vertex_capacity) {
    // In mode 1 vertices stay in the buffer after a flush and the next batch is placed behind
    // them; any other value means mode 0, where each flush starts again at the front.
    m_batch_mode = mode == 1 ? 1 : 0;
    if (m_batch_mode == 0) m_base_vertex = 0;
    reserve(std::min(vertex_capacity, MAX_BATCH_VERTICES));
}

// A batch has one texture, so a different one sends what is waiting; the same one costs nothing,
// which lets neighbouring shapes join.
void render_handler_zorvik::set_batch_texture(ITexture* texture) {
    if (texture == m_texture.get()) return;
    flush();
    m_texture = texture;
}

void render_handler_zorvik::flush() {
    // Vertices below m_base_vertex were already sent in mode 1, so only those above it are
    // waiting.
    if (m_vertex_count <= m_base_vertex) return;
    if (m_context) {
        if (glyph_provider* g = m_context->get_glyph_provider()) g->unlock_glyph_cache();
        if (glyph_provider* g = m_context->get_bitmap_glyph_provider()) g->unlock_glyph_cache();
    }
    if (m_fingerprinting) {
        const int range = m_vertex_count - m_base_vertex;
        // Packs the state into one word: the blend mode in the low 8 bits, the 16-bit primitive
        // kind from bit 8 and the mask level from bit 24.
        fold(static_cast<std::uint64_t>(m_wireframe ? BLEND_WIREFRAME : m_blend_mode) |
             static_cast<std::uint64_t>(m_kind) << 8 | static_cast<std::uint64_t>(m_mask_level) << 24);
        fold(reinterpret_cast<std::uintptr_t>(m_texture.get()));
        if (m_texture)
            fold(static_cast<std::uint64_t>(m_texture->getWrapU()) | static_cast<std::uint64_t>(m_texture->getWrapV()) << 16);
        // Only the waiting range is folded, and the indices count from its start, so the value
        // does not depend on where in the buffer the batch happens to lie.
        fold(m_vertices + m_base_vertex, static_cast<std::size_t>(range) * sizeof(swf_vertex));
        fold(m_indices, static_cast<std::size_t>(m_index_count) * sizeof(std::uint16_t));
    } else if (m_ready && m_driver) {
        blend_entry* e;
        // Wireframe draws take the place of the movie's blend mode and set their whole state at
        // each flush, with colour writes on even while a mask has them off.
        if (m_wireframe) {
            e = &entry_for(BLEND_WIREFRAME);
            change_pass(BLEND_WIREFRAME, [](SRenderState& s) {
                s.LineWidth = 1.0f;
                s.setBlendEnable(false);
                s.setDepthTestEnable(false);
                s.setFillMode(EFILL_LINE);
            });
            set_color_writes(true);
        } else {
            e = &entry_for(m_blend_mode);
        }
        if (e->m_texture_id != CMaterialRenderer::InvalidId)
            e->m_material->setParameter(e->m_texture_id, 0, m_texture);
        // An alpha-only texture has no colour, so the diffuse colour supplies white for it; a
        // texture with colours of its own gets zero.
        if (e->m_diffuse_id != CMaterialRenderer::InvalidId && m_texture)
            e->m_material->setParameterCvt(e->m_diffuse_id, 0,
                                           m_texture->getPixelFormat() == EPF_A8 ? SColorf(1, 1, 1, 0)
                                                                                 : SColorf(0, 0, 0, 0));
        m_driver->setMaterial(e->m_material, e->m_material->getTechnique(), nullptr);
        const int range = m_vertex_count - m_base_vertex;
        const s32 shift = m_base_vertex * static_cast<s32>(sizeof(swf_vertex));
        // Indices start at 0 for each batch, so the streams are moved to the first waiting vertex
        // instead: with m_base_vertex at 100 the shift is 100 * 24 = 2400 bytes.
        if (shift) m_streams->offsetStreams(shift);
        m_streams->setVertexCount(static_cast<u32>(range));
        m_driver->drawMeshBuffer(m_streams, SPrimitiveStream(m_index_buffer, 0, static_cast<u32>(m_index_count), 0,
                                                             static_cast<u32>(range), EIT_16BIT, m_kind));
        render_stats& stats = get_render_stats();
        stats.m_draw_calls++;
        stats.m_vertices += range;
        stats.m_bytes += static_cast<long long>(range) * sizeof(swf_vertex) + m_index_count * 2LL;
        // The shift is relative, so it has to be taken back or the next batch would start from it.
        if (shift) m_streams->offsetStreams(-shift);
    }
    // The batch is emptied also when nothing was drawn because the effect is absent. In mode 1 the
    // vertices remain and only the base moves up; the indices restart in both modes.
    if (m_batch_mode == 1)
        m_base_vertex = m_vertex_count;
    else
        m_vertex_count = 0;
    m_index_count = 0;
}

// Adds a strip or a plain triangle list to the batch, flushing first if it does not fit or the
// waiting primitives are of another kind. The 2 in the size checks is room for the joining
// vertices of a strip.
void render_handler_zorvik::append_unindexed(const swf_vertex* v, int n, std::uint16_t kind) {
    if (m_vertex_count + n + 2 >= m_capacity || kind != m_kind) {
        flush();
        m_kind = kind;
    }
    // In mode 1 the range only moves forward, so when it would pass MAX_BATCH_VERTICES it starts
    // again at the front of the buffer.
    if (m_batch_mode == 1 && m_vertex_count + n + 2 > MAX_BATCH_VERTICES) m_vertex_count = m_base_vertex = 0;
    reserve(m_vertex_count + n + 2);
    auto push = [this](const swf_vertex& vertex) {
        m_vertices[m_vertex_count] = vertex;
        m_indices[m_index_count++] = static_cast<std::uint16_t>(m_vertex_count - m_base_vertex);
        m_vertex_count++;
    };
    const bool strip = kind == EPT_TRIANGLE_STRIP;
    // Strips are joined by repeating the last vertex of one and the first of the next. After a b c
    // c follows d d e f: the triangles across the seam each name a vertex twice and have no area,
    // so the two shapes stay apart in one draw call. A strip of 4 behind another one thus takes 6
    // vertices.
    if (strip && m_vertex_count > m_base_vertex) push(v[0]);
    for (int i = 0; i < n; i++) push(v[i]);
    if (strip) push(v[n - 1]);
}

// Adds an indexed triangle list. The caller has checked that the indices are below n, since they
// are not tested here.
void render_handler_zorvik::append_indexed(const swf_vertex* v, int n, const std::uint16_t* indices, int m) {
    if (m_vertex_count + n >= m_capacity || m_capacity < m_index_count + m || m_kind != EPT_TRIANGLES) {
        flush();
        m_kind = EPT_TRIANGLES;
    }
    if (m_batch_mode == 1 && m_vertex_count + n > MAX_BATCH_VERTICES) m_vertex_count = m_base_vertex = 0;
    reserve(std::max(m_vertex_count + n + 1, m_index_count + m));
    const int first = m_vertex_count - m_base_vertex;
    // Indices are moved behind the vertices already waiting: with 8 of them, a quad's 0 1 2 1 2 3
    // becomes 8 9 10 9 10 11.
    for (int i = 0; i < m; i++) m_indices[m_index_count + i] = static_cast<std::uint16_t>(first + indices[i]);
    m_index_count += m;
    std::memcpy(m_vertices + m_vertex_count, v, static_cast<std::size_t>(n) * sizeof(swf_vertex));
    m_vertex_count += n;
}

// Draws ------------------------------------------------------------------------------------------

void render_handler_zorvik::apply(fill_record& fill, int n) {
    // Needs the staging vertices still in the shape's own coordinates, as the bitmap matrix works
    // on those; mesh_draw() applies the movie matrix only afterwards.
    assert(fill.m_mode != INVALID && "m_mode != INVALID");
    bitmap_info* bi = fill.m_bitmap ? fill.m_bitmap : m_white.get_ptr();
    bi->layout();
    ITexture* texture = texture_of(bi);
    if (fill.m_mode == FILL_BITMAP_WRAP || fill.m_mode == FILL_BITMAP_CLAMP) {
        const E_TEXTURE_CLAMP wrap = fill.m_mode == FILL_BITMAP_WRAP ? ETC_REPEAT : ETC_CLAMP_TO_EDGE;
        // Addressing is texture state: vertices already batched with the texture keep theirs.
        if (texture && texture == m_texture.get() && (texture->getWrapU() != wrap || texture->getWrapV() != wrap))
            flush();
        // Comes before the addressing is changed below, so that a batch waiting with another
        // texture is already out.
        set_batch_texture(texture);
        if (texture) {
            texture->setWrapU(wrap);
            texture->setWrapV(wrap);
        }
        // A size of 0 is replaced by 1 to keep the division below defined.
        const float w = bi->get_width() > 0 ? static_cast<float>(bi->get_width()) : 1.0f;
        const float h = bi->get_height() > 0 ? static_cast<float>(bi->get_height()) : 1.0f;
        const matrix& m = fill.m_bitmap_matrix;
        for (int i = 0; i < n; i++) {
            swf_vertex& v = m_staging[static_cast<std::size_t>(i)];
            // The matrix gives a position in bitmap pixels and the division turns it into a
            // texture coordinate: with a scale of 0.05, no offset and a width of 64, x = 640 gives
            // 32 / 64 = 0.5.
            v.m_u = (m.m_[0][0] * v.m_x + m.m_[0][1] * v.m_y + m.m_[0][2]) / w;
            v.m_v = (m.m_[1][0] * v.m_x + m.m_[1][1] * v.m_y + m.m_[1][2]) / h;
        }
    } else {
        set_batch_texture(texture);
        // Each texel of the white bitmap is the same, so any coordinate will do.
        for (int i = 0; i < n; i++) m_staging[static_cast<std::size_t>(i)].m_u = m_staging[static_cast<std::size_t>(i)].m_v = 0.0f;
    }
    for (int i = 0; i < n; i++) set_colour(m_staging[static_cast<std::size_t>(i)], fill.m_color);
}

// The path of all filled shapes: build staging vertices, let apply() set texture, coordinates and
// colour, transform the positions, offer the result to the open mask, then append it in pieces the
// batch can hold. Fill side 0 is the one drawn.
void render_handler_zorvik::mesh_draw(const float* coords, int n, const std::uint16_t* indices, int m,
                                      std::uint16_t kind) {
    if (!coords || n <= 0) return;
    fill_record& f = m_fill[0];
    if (f.m_mode == INVALID || f.m_color.m_a == 0) return;
    // A bitmap without texture (one that could not be decoded) draws nothing.
    if (f.m_mode != FILL_COLOR) {
        if (!f.m_bitmap) return;
        f.m_bitmap->layout();
        if (!texture_of(f.m_bitmap)) return;
    }
    const bool indexed = indices && m > 0;
    // Vertices that do not make up a whole triangle are dropped: 7 become 6.
    if (!indexed && kind == EPT_TRIANGLES) n -= n % 3;
    if (n < 3) return;
    ensure_staging(n + 2);
    for (int i = 0; i < n; i++) {
        swf_vertex& v = m_staging[static_cast<std::size_t>(i)];
        v.m_x = coords[2 * i];
        v.m_y = coords[2 * i + 1];
        // The current mask depth, which the depth test of set_mask_use_state() compares for
        // equality. The movie matrix below leaves z alone, so it stays exact.
        v.m_z = m_mask_depth;
    }
    apply(f, n);
    for (int i = 0; i < n; i++) {
        swf_vertex& v = m_staging[static_cast<std::size_t>(i)];
        const float x = v.m_x, y = v.m_y;
        v.m_x = m_matrix.m_[0][0] * x + m_matrix.m_[0][1] * y + m_matrix.m_[0][2];
        v.m_y = m_matrix.m_[1][0] * x + m_matrix.m_[1][1] * y + m_matrix.m_[1][2];
    }
    // Shapes of a nested mask stop here: they are drawn later, cut down to the outer mask, by
    // end_submit_mask().
    if (mask_capture(m_staging.data(), n, indexed ? indices : nullptr, indexed ? m : 0, kind)) return;
    // Recorded once per frame and only when nothing can show through: an opaque colour in normal
    // blend, outside masks, over a viewport that is the whole target.
    if (!m_covered && m_whole_target && m_mask_level == 0 && (m_blend_mode == 0 || m_blend_mode == 1) &&
        !m_wireframe && f.m_mode == FILL_COLOR && f.m_color.m_a == 255 &&
        covers_frame(m_staging.data(), n, indexed ? indices : nullptr, indexed ? m : 0, kind))
        m_covered = true;

    const swf_vertex* v = m_staging.data();
    if (indexed) {
        m -= m % 3;
        // Triangles naming a vertex the draw does not have are left out.
        bool valid = true;
        // The index check ends at the first bad index; the slower path below then drops just the
        // triangles concerned.
        for (int i = 0; i < m && valid; i++) valid = indices[i] < n;
        if (valid && n + 1 < MAX_BATCH_VERTICES && m <= 2 * MAX_BATCH_VERTICES) {
            append_indexed(v, n, indices, m);
            return;
        }
        // Too large for 16-bit indices (or naming missing vertices): the triangles as a plain list,
        // cut at triangle boundaries.
        std::vector<swf_vertex> list;
        // The largest multiple of three that leaves room for the extra vertices append_unindexed()
        // reckons with. The list grows by three, so it reaches this size exactly and no triangle
        // is cut.
        const int piece = (MAX_BATCH_VERTICES - 3) / 3 * 3;
        for (int t = 0; t + 2 < m; t += 3) {
            if (indices[t] >= n || indices[t + 1] >= n || indices[t + 2] >= n) continue;
            for (int k = 0; k < 3; k++) list.push_back(v[indices[t + k]]);
            if (static_cast<int>(list.size()) >= piece) {
                append_unindexed(list.data(), static_cast<int>(list.size()), EPT_TRIANGLES);
                list.clear();
            }
        }
        if (!list.empty()) append_unindexed(list.data(), static_cast<int>(list.size()), EPT_TRIANGLES);
        return;
    }
    if (kind == EPT_TRIANGLE_STRIP) {
        // Long strips go in pieces that start at an even vertex and overlap by two.
        const int piece = (MAX_BATCH_VERTICES - 4) & ~1;
        // Each piece starts on the last two vertices of the one before, because a strip's next
        // triangle needs them. With pieces of 6 and 10 vertices, 0 to 5 and 4 to 9 are sent, which
        // gives 4 + 4 = 8 triangles, as many as the whole strip.
        for (int start = 0; start + 2 < n; start += piece - 2) {
            append_unindexed(v + start, std::min(piece, n - start), EPT_TRIANGLE_STRIP);
            if (start + piece >= n) break;
        }
        return;
    }
    const int piece = (MAX_BATCH_VERTICES - 3) / 3 * 3;
    // The piece size is a multiple of three, so every cut falls between triangles.
    for (int start = 0; start < n; start += piece) append_unindexed(v + start, std::min(piece, n - start), EPT_TRIANGLES);
}

void render_handler_zorvik::draw_triangle_strip(const float* coords, int vertex_count) {
    mesh_draw(coords, vertex_count, nullptr, 0, EPT_TRIANGLE_STRIP);
    // Without batching each draw is sent at once; otherwise it waits for a change of state or the
    // end of the frame.
    if (!m_batching) flush();
}

void render_handler_zorvik::draw_indexed_triangles(const float* coords, int vertex_count,
                                                   const std::uint16_t* indices, int index_count) {
    mesh_draw(coords, vertex_count, indices, index_count, EPT_TRIANGLES);
    if (!m_batching) flush();
}

// Lines do not go through the batch but straight from the staging array, without indices. Whatever
// is waiting is flushed first, so shapes drawn earlier stay underneath.
void render_handler_zorvik::draw_line_strip(const float* coords, int n) {
    if (!coords || n < 2 || !m_driver) return;
    flush();
    if (!m_ready) return;
    // The lengths of the matrix's two rows are added here and halved below, which gives the
    // average scale. An identity matrix gives 2 * 0.5 = 1, so a line width of 60 becomes 60 / 20 =
    // 3.
    const float scale = std::sqrt(m_matrix.m_[0][0] * m_matrix.m_[0][0] + m_matrix.m_[0][1] * m_matrix.m_[0][1]) +
                        std::sqrt(m_matrix.m_[1][0] * m_matrix.m_[1][0] + m_matrix.m_[1][1] * m_matrix.m_[1][1]);
    float width = m_line.m_width * scale * 0.5f / 20.0f;
    // Thinner lines are widened to 1; written as a negated test so that a width that is not a
    // number becomes 1 as well.
    if (!(width >= 1.0f)) width = 1.0f;
    change_pass(m_blend_mode, [width](SRenderState& s) { s.LineWidth = width; });
    // The points have not been transformed yet, so the matrix is folded along with them.
    if (m_fingerprinting) {
        fold(static_cast<std::uint64_t>(m_blend_mode) | 0x100 | static_cast<std::uint64_t>(m_mask_level) << 16);
        fold(&width, sizeof width);
        fold(&m_line.m_color, sizeof m_line.m_color);
        fold(&m_matrix, sizeof m_matrix);
        fold(&m_mask_depth, sizeof m_mask_depth);
        fold(coords, static_cast<std::size_t>(n) * 2 * sizeof(float));
        return;
    }

    blend_entry& e = entry_for(m_blend_mode);
    m_white->layout();
    boost::intrusive_ptr<ITexture> white(m_white->get_texture());
    if (e.m_texture_id != CMaterialRenderer::InvalidId) e.m_material->setParameter(e.m_texture_id, 0, white);
    // The white texture is alpha-only: its colour comes from the diffuse colour.
    if (e.m_diffuse_id != CMaterialRenderer::InvalidId)
        e.m_material->setParameterCvt(e.m_diffuse_id, 0, SColorf(1, 1, 1, 0));
    m_driver->setMaterial(e.m_material, e.m_material->getTechnique(), nullptr);

    ensure_staging(n);
    for (int i = 0; i < n; i++) {
        swf_vertex& v = m_staging[static_cast<std::size_t>(i)];
        const float x = coords[2 * i], y = coords[2 * i + 1];
        v.m_x = m_matrix.m_[0][0] * x + m_matrix.m_[0][1] * y + m_matrix.m_[0][2];
        v.m_y = m_matrix.m_[1][0] * x + m_matrix.m_[1][1] * y + m_matrix.m_[1][2];
        v.m_z = m_mask_depth;
        v.m_u = v.m_v = 0.0f;
        set_colour(v, m_line.m_color);
    }
    // The staging streams read m_staging directly, so the array must stay unchanged until this
    // draw has been issued.
    m_staging_streams->setVertexCount(static_cast<u32>(n));
    m_driver->drawMeshBuffer(m_staging_streams,
                             SPrimitiveStream(nullptr, 0, static_cast<u32>(n), 0, static_cast<u32>(n), EIT_NONE,
                                              EPT_LINE_STRIP));
    render_stats& stats = get_render_stats();
    stats.m_draw_calls++;
    stats.m_vertices += n;
    stats.m_bytes += static_cast<long long>(n) * sizeof(swf_vertex);
}

// Draws one rectangle of a bitmap with the given matrix. m_matrix and the fill styles take no
// part, and the colour is used as it comes, without the colour transform.
void render_handler_zorvik::draw_bitmap(const matrix& m, bitmap_info* bi, const rect& coords, const rect& uv,
                                        rgba color) {
    assert(bi && "bi");
    if (!bi || color.m_a == 0) return;
    bi->layout();
    ITexture* texture = texture_of(bi);
    if (!texture) return;
    texture->setWrapU(ETC_CLAMP);
    texture->setWrapV(ETC_CLAMP);
    set_batch_texture(texture);

    ensure_staging(4);
    swf_vertex* v = m_staging.data();
    auto corner = [&](swf_vertex& out, float x, float y) {
        out.m_x = x;
        out.m_y = y;
        m.transform(&out.m_x, &out.m_y);
        out.m_z = m_mask_depth;
        set_colour(out, color);
    };
    corner(v[0], coords.m_x_min, coords.m_y_min);
    corner(v[1], coords.m_x_max, coords.m_y_min);
    corner(v[2], coords.m_x_min, coords.m_y_max);
    // Copies depth and colour from corner 1; the position follows from the other three, since an
    // affine matrix turns a rectangle into a parallelogram. Corners 0,0 and 10,0 and 0,5 give
    // 10,5.
    v[3] = v[1];
    v[3].m_x = v[1].m_x + v[2].m_x - v[0].m_x;
    v[3].m_y = v[1].m_y + v[2].m_y - v[0].m_y;
    v[0].m_u = uv.m_x_min, v[0].m_v = uv.m_y_min;
    v[1].m_u = uv.m_x_max, v[1].m_v = uv.m_y_min;
    v[2].m_u = uv.m_x_min, v[2].m_v = uv.m_y_max;
    v[3].m_u = uv.m_x_max, v[3].m_v = uv.m_y_max;
    if (m_snap_to_pixels)
        for (int i = 0; i < 4; i++) {
            v[i].m_x = snap(v[i].m_x);
            v[i].m_y = snap(v[i].m_y);
        }
    // Two triangles that share the edge between corners 1 and 2.
    static const std::uint16_t quad[6] = {0, 1, 2, 1, 2, 3};
    if (!mask_capture(v, 4, quad, 6, EPT_TRIANGLES)) {
        append_indexed(v, 4, quad, 6);
        if (!m_batching) flush();
    }

    // The quad is recorded in addition to being drawn, with its final positions, so a replay needs
    // no matrix. Each vertex takes 3 position and 2 texture values, and the indices count from the
    // quad's own first vertex.
    if (m_recorder) {
        bitmap_recorder& r = *m_recorder;
        r.m_quads.push_back({bi, color, static_cast<int>(r.m_positions.size() / 3), 4,
                             static_cast<int>(r.m_indices.size()), 6});
        for (int i = 0; i < 4; i++) {
            r.m_positions.insert(r.m_positions.end(), {v[i].m_x, v[i].m_y, v[i].m_z});
            r.m_tex_coords.insert(r.m_tex_coords.end(), {v[i].m_u, v[i].m_v});
        }
        r.m_indices.insert(r.m_indices.end(), quad, quad + 6);
    }
}

void render_handler_zorvik::set_bitmap_recorder(bitmap_recorder* recorder) {
    m_recorder = recorder;
    // Installing a recorder empties it, so a recording always starts afresh; null ends the
    // recording and leaves the data to be replayed.
    if (recorder) recorder->clear();
}

void render_handler_zorvik::draw_recorded_bitmaps(bitmap_recorder* recorder) {
    if (!recorder) return;
    for (const bitmap_recorder::quad& q : recorder->m_quads) {
        if (!q.m_bitmap || q.m_position_count <= 0 || q.m_index_count <= 0) continue;
        const std::size_t first = static_cast<std::size_t>(q.m_first_position);
        // A quad whose ranges reach past the recorded arrays is skipped, which keeps the pointers
        // taken below within bounds.
        if ((first + q.m_position_count) * 3 > recorder->m_positions.size() ||
            (first + q.m_position_count) * 2 > recorder->m_tex_coords.size() ||
            static_cast<std::size_t>(q.m_first_index + q.m_index_count) > recorder->m_indices.size())
            continue;
        q.m_bitmap->layout();
        ITexture* texture = texture_of(q.m_bitmap);
        if (!texture) continue;
        set_batch_texture(texture);
        ensure_staging(q.m_position_count);
        for (int i = 0; i < q.m_position_count; i++) {
            swf_vertex& v = m_staging[static_cast<std::size_t>(i)];
            const float* p = &recorder->m_positions[(first + i) * 3];
            const float* t = &recorder->m_tex_coords[(first + i) * 2];
            v.m_x = p[0];
            v.m_y = p[1];
            // Under a mask the depth of now replaces the recorded one, or the equality test would
            // reject a quad that was recorded outside this mask.
            v.m_z = m_mask_level > 0 ? m_mask_depth : p[2];
            v.m_u = t[0];
            v.m_v = t[1];
            set_colour(v, q.m_color);
        }
        const std::uint16_t* indices = &recorder->m_indices[static_cast<std::size_t>(q.m_first_index)];
        bool valid = true;
        for (int i = 0; i < q.m_index_count; i++) valid = valid && indices[i] < q.m_position_count;
        if (!valid) continue;
        if (!mask_capture(m_staging.data(), q.m_position_count, indices, q.m_index_count, EPT_TRIANGLES))
            append_indexed(m_staging.data(), q.m_position_count, indices, q.m_index_count);
    }
}

// Masks ------------------------------------------------------------------------------------------

bool render_handler_zorvik::covers_frame(const swf_vertex* v, int n, const std::uint16_t* indices, int m,
                                        std::uint16_t kind) const {
    // The two triangles' corners.
    int corner[6];
    // Three forms of a two-triangle rectangle are recognised: six indices, a strip of four and a
    // list of six. Anything else answers false, which merely means that the cover is not known.
    if (indices && m == 6) {
        for (int i = 0; i < 6; i++) {
            if (indices[i] >= n) return false;
            corner[i] = indices[i];
        }
    } else if (!indices && kind == EPT_TRIANGLE_STRIP && n == 4) {
        const int strip[6] = {0, 1, 2, 1, 2, 3};
        std::copy(strip, strip + 6, corner);
    } else if (!indices && kind == EPT_TRIANGLES && n == 6) {
        for (int i = 0; i < 6; i++) corner[i] = i;
    } else {
        return false;
    }
    // The bounding box of the corners must contain the frame; the tests after it make sure that
    // the two triangles really fill that box.
    float x0 = v[corner[0]].m_x, x1 = x0, y0 = v[corner[0]].m_y, y1 = y0;
    for (int i : corner) {
        x0 = std::min(x0, v[i].m_x);
        x1 = std::max(x1, v[i].m_x);
        y0 = std::min(y0, v[i].m_y);
        y1 = std::max(y1, v[i].m_y);
    }
    if (x0 > m_frame_x0 || x1 < m_frame_x1 || y0 > m_frame_y0 || y1 < m_frame_y1 || !(x1 > x0) || !(y1 > y0))
        return false;
    // Each point a corner of the rectangle (bit 0 right, bit 1 bottom); each triangle three
    // different corners, the corner one leaves out opposite the one the other leaves out.
    int missing[2];
    // Corners are numbered 0 top left, 1 top right, 2 bottom left, 3 bottom right. In a strip the
    // first triangle has 0 1 2 and misses 3, the second has 1 2 3 and misses 0; 3 ^ 0 = 3 means
    // opposite corners. Missing 0 and 1 would give 1: the triangles overlap and leave a gap. A
    // rotated quad fails earlier, as its points are not on the corners of the box.
    for (int t = 0; t < 2; t++) {
        int seen = 0;
        for (int k = 0; k < 3; k++) {
            const swf_vertex& p = v[corner[3 * t + k]];
            const bool left = p.m_x == x0, right = p.m_x == x1, top = p.m_y == y0, bottom = p.m_y == y1;
            if (!(left || right) || !(top || bottom)) return false;
            seen |= 1 << ((right ? 1 : 0) | (bottom ? 2 : 0));
        }
        if (std::popcount(static_cast<unsigned>(seen)) != 3) return false;
        missing[t] = std::countr_zero(static_cast<unsigned>(~seen & 15));
    }
    return (missing[0] ^ missing[1]) == 3;
}

// Levels count from 1; one that has never been open gives 0, like an empty one.
int render_handler_zorvik::get_mask_triangle_points(int level) const {
    if (level < 1 || level > static_cast<int>(m_mask_triangles.size())) return 0;
    return static_cast<int>(m_mask_triangles[static_cast<std::size_t>(level - 1)].size() / 2);
}

// Collects the triangles of a mask shape while a mask is being submitted. True tells the caller
// not to draw the shape: it belongs to a nested mask and only its overlap with the outer one
// counts. For level 1 the triangles are kept for later, and false lets the shape be drawn into the
// depth buffer at once.
bool render_handler_zorvik::mask_capture(const swf_vertex* v, int n, const std::uint16_t* indices, int m,
                                         std::uint16_t kind) {
    if (m_mask_level <= 0 || m_blend_mode != BLEND_MASK || n <= 2) return false;
    std::vector<float>& points = m_mask_points;
    points.clear();
    auto add = [&](const swf_vertex& p) {
        points.push_back(p.m_x);
        points.push_back(p.m_y);
    };
    if (indices && m > 0) {
        for (int i = 0; i + 2 < m; i += 3) {
            if (indices[i] >= n || indices[i + 1] >= n || indices[i + 2] >= n) continue;
            for (int k = 0; k < 3; k++) add(v[indices[i + k]]);
        }
    } else if (kind == EPT_TRIANGLE_STRIP) {
        // A strip is spread into separate triangles, the form in which the levels are stored: 4
        // vertices become 2 triangles with 6 points, or 12 floats.
        for (int i = 0; i + 2 < n; i++)
            for (int k = 0; k < 3; k++) add(v[i + k]);
    } else {
        for (int i = 0; i + 2 < n; i += 3)
            for (int k = 0; k < 3; k++) add(v[i + k]);
    }
    std::vector<float>& level = m_mask_triangles[static_cast<std::size_t>(m_mask_level - 1)];
    if (m_mask_level == 1) {
        level.insert(level.end(), points.begin(), points.end());
        return false;
    }
    // Intersecting with the next outer level is enough, because that level was itself cut to those
    // around it when it was captured.
    const std::vector<float>& outer = m_mask_triangles[static_cast<std::size_t>(m_mask_level - 2)];
    // Each new triangle is cut with each outer one, 6 floats at a time, so the work grows with the
    // product of both counts.
    for (std::size_t a = 0; a + 6 <= points.size(); a += 6)
        for (std::size_t b = 0; b + 6 <= outer.size(); b += 6) {
            intersect_triangles(m_clip_tessellator, &points[a], &outer[b], &m_clip_output);
            const int k = m_clip_output.size() / 2;
            // The clipped polygon is read as a strip, each three neighbouring points making a
            // triangle: 5 points give 3 triangles. An empty overlap adds nothing.
            for (int i = 0; i + 2 < k; i++)
                for (int j = 0; j < 3; j++) {
                    level.push_back(m_clip_output[2 * (i + j)]);
                    level.push_back(m_clip_output[2 * (i + j) + 1]);
                }
        }
    return true;
}

// Draws the stored triangles of a level at the current mask depth. The caller sets the pass state
// beforehand, and the flush at the end makes sure they go out under it.
void render_handler_zorvik::draw_mask_level(int level) {
    if (level < 1 || level > static_cast<int>(m_mask_triangles.size())) return;
    m_white->layout();
    set_batch_texture(m_white->get_texture());
    const std::vector<float>& points = m_mask_triangles[static_cast<std::size_t>(level - 1)];
    const int count = static_cast<int>(points.size() / 2);
    // Room for whole triangles: a flush inside a run would split one.
    const int segment = (MAX_BATCH_VERTICES - 3) / 3 * 3;
    for (int begin = 0; begin < count; begin += segment) {
        const int end = std::min(count, begin + segment);
        // Makes room for the whole segment beforehand, so that append_unindexed() does not flush
        // between its runs. The 3 leaves the capacity just above what its check asks for.
        if (m_vertex_count + (end - begin) + 2 >= m_capacity || m_kind != EPT_TRIANGLES) {
            flush();
            m_kind = EPT_TRIANGLES;
            reserve(m_vertex_count + (end - begin) + 3);
        }
        for (int start = begin; start < end; start += MASK_RUN) {
            const int run = std::min(MASK_RUN, end - start);
            ensure_staging(run);
            for (int i = 0; i < run; i++) {
                swf_vertex& v = m_staging[static_cast<std::size_t>(i)];
                v.m_x = points[2 * static_cast<std::size_t>(start + i)];
                v.m_y = points[2 * static_cast<std::size_t>(start + i) + 1];
                v.m_z = m_mask_depth;
                v.m_u = v.m_v = 0.0f;
                set_colour(v, rgba(255, 255, 255, 255));
            }
            append_unindexed(m_staging.data(), run, EPT_TRIANGLES);
        }
    }
    flush();
}

void render_handler_zorvik::begin_submit_mask() {
    // Content drawn so far must go out with its own depth test and colour writes, before the
    // mask's state replaces them.
    flush();
    // The frame's first mask starts from a cleared depth buffer.
    if (!m_mask_depth_cleared && m_driver) {
        if (m_fingerprinting)
            fold(0x3A5C);
        else
            m_driver->clearBuffers(ECB_DEPTH);
        // Set in both cases, so that a fingerprint notes the clear once per frame, just as a real
        // frame performs it once.
        m_mask_depth_cleared = true;
    }
    switch_blend_mode(BLEND_MASK);
    m_mask_level++;
    // The depth rises with each submission and does not fall again within the frame. What an
    // earlier mask left in the depth buffer can therefore never equal the depth of a later one.
    m_mask_depth += 0.001f;
    if (static_cast<int>(m_mask_triangles.size()) < m_mask_level) m_mask_triangles.emplace_back();
    // The lists are kept from mask to mask and only emptied, which saves allocating them again.
    m_mask_triangles[static_cast<std::size_t>(m_mask_level - 1)].clear();
    set_mask_submit_state(BLEND_MASK);
}

void render_handler_zorvik::end_submit_mask() {
    // A first-level mask reached the depth buffer while its shapes were submitted. A deeper one
    // was only collected, so its clipped triangles are drawn now, while the pass still writes
    // depth.
    if (m_mask_level >= 2) draw_mask_level(m_mask_level);
    flush();
    switch_blend_mode(0);
    // From here until disable_mask(), content is limited to the mask just finished.
    set_mask_use_state(0);
}

void render_handler_zorvik::disable_mask() {
    // Content still waiting belongs under the mask that is about to close.
    flush();
    assert(m_mask_level > 0 && "m_mask_level > 0");
    if (m_mask_level <= 0) return;
    // A mask closed while its geometry was still being submitted leaves submission too.
    if (m_blend_mode == BLEND_MASK) switch_blend_mode(0);
    m_mask_level--;
    set_mask_off_state(m_blend_mode);
    // After the decrement this index names the level just closed; the lists of the outer levels
    // stay, as they are needed below.
    m_mask_triangles[static_cast<std::size_t>(m_mask_level)].clear();
    if (m_mask_level > 0) {
        // Draws the outer mask again at the present depth. Say the outer one was written at 0.001
        // and the inner one at 0.002: new content carries 0.002 and would pass only inside the
        // inner shape. Redrawing the outer triangles at 0.002 opens its whole area again.
        change_pass(m_blend_mode, [](SRenderState& s) {
            s.setDepthTestEnable(true);
            s.setDepthFunc(ECMP_LESS_OR_EQUAL);
            s.setDepthWriteEnable(true);
            s.setBlendEnable(false);
        });
        set_color_writes(false);
        draw_mask_level(m_mask_level);
        // Back to testing for equality; the depth test itself is still on from the change above.
        change_pass(m_blend_mode, [](SRenderState& s) {
            s.setDepthFunc(ECMP_EQUAL);
            s.setDepthWriteEnable(false);
            s.setBlendEnable(true);
        });
        set_color_writes(true);
    }
}

} // namespace swfplayer
