/*
 * Works out which pixels a character covers by taking its bounds through the same chain the movie
 * is drawn with: the parent's world matrix, then the driver's current world, view and projection
 * transforms, then the viewport. It reads the driver's state at the moment of the call, so the
 * answer holds only for the transforms and render target set then.
 */
#include "menus/FlashCharacterRect.h"

#include "core/Game.h"

#include "IDevice.h"
#include "swfplayer/character.h"
#include "video/IRenderTarget.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>

using namespace zorvik;

bool CharacterScreenRect(const swfplayer::display_info& info, FlashScreenRect& out) {
    Game* game = Game::GetInstance();
    IDevice* device = game ? game->GetDevice() : nullptr;
    video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr;
    if (!info.m_character || !target) return false;
    swfplayer::rect bound;
    // The bounds come in the parent's coordinates.
    info.m_character->get_bound(&bound);
    // Written as a negated "greater than" so that NaN bounds are refused along with empty ones.
    if (!(bound.m_x_max > bound.m_x_min && bound.m_y_max > bound.m_y_min)) return false;
    if (swfplayer::character* parent = info.m_character->get_parent()) parent->get_world_matrix().transform(&bound);
    core::matrix4 viewWorld(core::matrix4::EM4CONST_NOTHING), m(core::matrix4::EM4CONST_NOTHING);
    viewWorld.setProduct(driver->getTransform(video::ETS_VIEW), driver->getTransform(video::ETS_WORLD));
    m.setProduct(driver->getTransform(video::ETS_PROJECTION), viewWorld);
    const core::recti& viewport = target->getViewport();
    const float vx = static_cast<float>(viewport.UpperLeftCorner.X), vy = static_cast<float>(viewport.UpperLeftCorner.Y);
    const float vw = static_cast<float>(viewport.getWidth()), vh = static_cast<float>(viewport.getHeight());
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    const float xs[2] = {bound.m_x_min, bound.m_x_max}, ys[2] = {bound.m_y_min, bound.m_y_max};
    for (float x : xs)
        for (float y : ys) {
            // The corner lies at z = 0, so the matrix's third column drops out.
            const float w = m[3] * x + m[7] * y + m[15];
            if (!(std::fabs(w) > 1e-6f)) return false;
            const float nx = (m[0] * x + m[4] * y + m[12]) / w;
            const float ny = (m[1] * x + m[5] * y + m[13]) / w;
            // Clip y points up and pixel y down, hence 1 - ny: in an 800x600 viewport at the
            // origin, (0, 0) lands on (400, 300) and ny = 1 on row 0.
            const float px = vx + (nx + 1.f) * 0.5f * vw, py = vy + (1.f - ny) * 0.5f * vh;
            x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
        }
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return false;
    out = {static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), static_cast<int>(std::lround(x1)),
           static_cast<int>(std::lround(y1))};
    // Rounding can close a thin box: 10.2 to 10.4 gives 10 and 10, so false, with out already
    // written.
    return out.x1 > out.x0 && out.y1 > out.y0;
}
