// Timed fade of the whole screen to black and back: an optional delay, the fade-out, a hold and
// the fade-in. Owned by every game state; advanced by its update, drawn by its render.
#pragma once

#include <cstdint>
#include <functional>

namespace zorvik::video {
class IVideoDriver;
}

// One quad over the driver's whole screen in a colour word (alpha in the top byte), blended.
void DrawFullScreenColourQuad(zorvik::video::IVideoDriver* driver, uint32_t colour);

class ScreenFader {
public:
    enum State : int32_t { Idle = 0, Delay = 1, FadeOut = 2, Hold = 3, FadeIn = 4 };

    // Draws one quad over the whole screen; the colour word carries alpha in the top byte.
    using QuadDrawer = std::function<void(uint32_t colour)>;

    // delay -1: do not start; 0: fade out at once. With continue set, a fade-in turns into a
    // fade-out from the darkness reached and a hold starts again.
    void Start(int32_t delay, int32_t fadeTime, int32_t holdTime, bool continueFade);
    void Update(int32_t dt);
    void Render();

    // Alpha of the black quad in the current state; -1 when nothing is drawn.
    int32_t GetAlpha() const;

    int32_t GetDelay() const { return m_delay; }
    int32_t GetFadeTime() const { return m_fadeTime; }
    int32_t GetHoldTime() const { return m_holdTime; }
    int32_t GetElapsed() const { return m_elapsed; }
    int32_t GetState() const { return m_state; }

    // The full-screen quad every fader draws with; unset, the game's driver draws it.
    static void SetQuadDrawer(QuadDrawer drawer);

private:
    int32_t m_delay = -1;
    int32_t m_fadeTime = 0;
    int32_t m_holdTime = 0;
    int32_t m_elapsed = 0;
    int32_t m_state = Idle;
};
