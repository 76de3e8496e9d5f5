// Helpers of the engine render handler tests: the player's effect file compiled from
// content/effects into a test folder where the engine finds it by name, and small geometry in
// twips.
#pragma once

#include "zorvik/scene/ContentEffectsTestSupport.h"

#include "swfplayer/render_handler_zorvik.h"
#include "swfplayer/swf_types.h"

#include <memory>
#include <vector>

namespace rendertest {

// The effect file in the folder for the lifetime of the object.
inline std::unique_ptr<scenetest::CContentEffects> installEffects(const qxtest::TempDir& folder) {
    return std::make_unique<scenetest::CContentEffects>(folder, std::initializer_list<const char*>{"swfplayer_effects"});
}

// The effect file in the folder and an engine handler on the driver; the installed handler slot
// is cleared when it goes.
struct HandlerOnDriver {
    HandlerOnDriver(const qxtest::TempDir& folder, zorvik::video::IVideoDriver* driver)
        : Effects(installEffects(folder)), Handler(std::make_unique<swfplayer::render_handler_zorvik>(driver)) {}
    ~HandlerOnDriver() {
        swfplayer::set_render_handler(nullptr);
        Handler.reset();
        Effects.reset();
    }
    std::unique_ptr<scenetest::CContentEffects> Effects;
    std::unique_ptr<swfplayer::render_handler_zorvik> Handler;
};

// A rectangle from (x0, y0) to (x1, y1) pixels as a four-vertex strip in twips.
inline std::vector<float> stripRect(float x0, float y0, float x1, float y1) {
    return {x0 * 20, y0 * 20, x1 * 20, y0 * 20, x0 * 20, y1 * 20, x1 * 20, y1 * 20};
}

inline swfplayer::cxform makeCxform(float mr, float mg, float mb, float ma, float ar, float ag, float ab, float aa) {
    swfplayer::cxform c;
    const float terms[4][2] = {{mr, ar}, {mg, ag}, {mb, ab}, {ma, aa}};
    for (int ch = 0; ch < 4; ch++)
        for (int t = 0; t < 2; t++) c.set(ch, t, terms[ch][t]);
    return c;
}

inline swfplayer::matrix scaleMatrix(float sx, float sy, float tx = 0, float ty = 0) {
    swfplayer::matrix m;
    m.set(0, 0, sx);
    m.set(1, 1, sy);
    m.set(0, 2, tx);
    m.set(1, 2, ty);
    return m;
}

// Starts a frame whose movie frame is w x h pixels on a viewport of the same size.
inline void beginFrame(swfplayer::render_handler& r, int w, int h) {
    r.set_blend_mode(0);
    r.begin_display(swfplayer::rgba(), 0, 0, w, h, 0, w * 20.0f, 0, h * 20.0f);
}

inline void fillRect(swfplayer::render_handler& r, float x0, float y0, float x1, float y1, swfplayer::rgba c) {
    const std::vector<float> p = stripRect(x0, y0, x1, y1);
    r.fill_style_color(0, c);
    r.draw_triangle_strip(p.data(), 4);
}

} // namespace rendertest
