/*
 * Runs a timed fade to black and back as a small state machine. Start picks the first state,
 * Update moves through delay, fade-out, hold and fade-in, and Render turns the state into the
 * alpha of one black quad. The elapsed time counts up while darkening and down while clearing, so
 * in both fades it measures the darkness reached.
 */
#include "ScreenFader.h"

#include "Draw2D.h"
#include "Game.h"
#include "GameAccessors.h"
#include "IDevice.h"
#include "video/IVideoDriver.h"

#include <utility>

namespace {
ScreenFader::QuadDrawer& quadDrawer() {
    static ScreenFader::QuadDrawer drawer;
    return drawer;
}
} // namespace

void DrawFullScreenColourQuad(zorvik::video::IVideoDriver* driver, uint32_t colour) {
    if (!driver) return;
    // The target drawn into, in its own (turned) size; the screen size is the unturned surface's.
    const zorvik::video::IRenderTarget* target = driver->getCurrentRenderTarget();
    const zorvik::core::dimension2di size = target ? target->getSize() : driver->getScreenSize();
    // The word is laid out as alpha, red, green, blue: 0x80000000 gives black with alpha 128.
    const zorvik::video::SColor c((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, colour >> 24);
    Scoped2DMode mode2D(driver);
    driver->draw2DRectangle(c, zorvik::core::recti(0, 0, size.Width, size.Height), nullptr);
}

void ScreenFader::SetQuadDrawer(QuadDrawer drawer) { quadDrawer() = std::move(drawer); }

void ScreenFader::Start(int32_t delay, int32_t fadeTime, int32_t holdTime, bool continueFade) {
    const int32_t oldFadeTime = m_fadeTime;
    const int32_t oldElapsed = m_elapsed;
    m_delay = delay;
    m_fadeTime = fadeTime;
    m_holdTime = holdTime;
    if (continueFade && m_state == FadeIn) {
        m_state = FadeOut;
        // A fade time of 0 has reached no darkness to continue from.
        const float reached = oldFadeTime != 0 ? static_cast<float>(oldElapsed) / static_cast<float>(oldFadeTime) : 0.f;
        // Carries the darkness over to the new duration: 400 left of a 1000 fade-in starts a 500
        // fade-out at 200, so the screen does not jump. The delay is skipped.
        m_elapsed = static_cast<int32_t>(static_cast<float>(fadeTime) * reached);
        return;
    }
    if (continueFade && m_state == Hold) {
        // Already black, so the state stays and the new hold time runs from zero.
        m_elapsed = 0;
        return;
    }
    m_elapsed = 0;
    if (delay == 0)
        m_state = FadeOut;
    else if (delay == -1)
        m_state = Idle;
    else
        m_state = Delay;
}

void ScreenFader::Update(int32_t dt) {
    switch (m_state) {
    case Delay:
        m_elapsed += dt;
        if (m_elapsed >= m_delay) {
            m_elapsed = 0;
            m_state = FadeOut;
        }
        break;
    case FadeOut:
        m_elapsed += dt;
        if (m_elapsed >= m_fadeTime) {
            m_elapsed = 0;
            m_state = Hold;
        }
        break;
    case Hold:
        m_elapsed += dt;
        if (m_elapsed >= m_holdTime) {
            // The fade-in starts from the full fade time and counts down to zero.
            m_elapsed = m_fadeTime;
            m_state = FadeIn;
        }
        break;
    case FadeIn:
        m_elapsed -= dt;
        if (m_elapsed < 0) {
            m_elapsed = 0;
            m_state = Idle;
        }
        break;
    default:
        break;
    }
}

int32_t ScreenFader::GetAlpha() const {
    if (m_state != FadeOut && m_state != Hold && m_state != FadeIn) return -1;
    // Avoids dividing by zero below.
    if (m_fadeTime == 0) return 0;
    const float fade = static_cast<float>(m_fadeTime);
    // Hold counts as a finished fade. For example 250 of 1000 gives 63.75, cut to 63; the clamps
    // catch a time step that overshoots.
    const float a = (m_state == Hold ? fade : static_cast<float>(m_elapsed)) / fade * 255.f;
    if (a > 255.f) return 255;
    if (a < 0.f) return 0;
    return static_cast<int32_t>(a);
}

void ScreenFader::Render() {
    const int32_t alpha = GetAlpha();
    if (alpha < 0) return;
    const uint32_t colour = static_cast<uint32_t>(alpha) << 24;
    // An installed drawer replaces the driver entirely, so no game or device is needed then.
    if (const QuadDrawer& draw = quadDrawer()) {
        draw(colour);
        return;
    }
    Game* game = GetGame();
    zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
    DrawFullScreenColourQuad(device ? device->getVideoDriver() : nullptr, colour);
}
