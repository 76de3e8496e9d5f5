// Where a Flash character stands on the render target while its movie draws it: the rectangle
// the menus draw a 3D car into (the car selection's frame, the unlocks screen's).
#pragma once

namespace swfplayer {
struct display_info;
}

// A rectangle in the render target's pixels (top left origin, ends excluded).
struct FlashScreenRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
};

// The character's bounds on the current render target, through the movie's own transforms (set
// while the player draws, so only from a display callback); false when it has no area there.
bool CharacterScreenRect(const swfplayer::display_info& info, FlashScreenRect& out);
