// The desktop window's geometry: the size a window of a screen shape takes on a display's usable
// area (its decorations included), the letterbox of a picture of one shape in a screen of
// another, and the window choices the player's settings keep (fullscreen or not, the window's
// size), stored in the documents folder.
#pragma once

#include <string>

namespace platform::display {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// The largest size of the shape aspect (aspect.width : aspect.height) whose window, with
// `decorations` added, fits the area. Never below `minimum` (the smallest window the game lays out
// in) nor below 1 x 1; an area too small for the minimum gives the minimum.
Size largestWindowOfShape(Size aspect, Size area, Size decorations, Size minimum);

// A wanted window size made smaller, its shape kept, until the window with its decorations fits
// the area; a size that fits is kept. Never below `minimum` either way (raised to it, the shape
// then follows the minimum's larger side).
Size fitWindowToArea(Size wanted, Size area, Size decorations, Size minimum);

// The largest rectangle of the stage's shape centred in a screen of the given size (bars on the
// two sides that have room). Empty for an empty stage or screen.
Rect letterbox(Size stage, Size screen);

// What the player's settings keep of the window: fullscreen or a window, and the window's last
// size (0 x 0: none kept yet).
struct WindowSettings {
    bool fullscreen = false;
    Size windowSize;
    bool operator==(const WindowSettings&) const = default;
};

// The settings file in the documents folder ("window_setting": lines "fullscreen on|off" and
// "window WxH"). Lines it does not know, or values out of range, are ignored, so a damaged file
// reads as the defaults; false only when there is no file.
bool loadWindowSettings(WindowSettings& out);
bool saveWindowSettings(const WindowSettings& settings, std::string* error = nullptr);
// The text the file holds for the settings, and its reading (for tests of the format).
std::string formatWindowSettings(const WindowSettings& settings);
WindowSettings parseWindowSettings(const std::string& text);

} // namespace platform::display
