// The shell's own text (alerts, the typing box) in the menus' faces: the font file of the
// player's language from the game's font table (the CJK faces for Japanese, Chinese and Korean),
// opened through the engine's files as the Flash text fields open theirs, at a pixel size that
// follows the window. Fonts are kept per driver, file and size until ReleaseShellFonts.
#pragma once

#include <cstdint>

namespace zorvik::video {
class IVideoDriver;
}
namespace zorvik::gui {
class IGUIFont;
}

namespace app {

// The file of the game's font table that the language's menu text uses.
const char* ShellFontFile(int32_t languageIndex);
// The text's pixel size on a screen of the size: 12 at 480x320, growing with the shorter side.
int ShellFontPixelSize(int screenWidth, int screenHeight);
// The language's font at the size on the driver; null when its file cannot be read or FreeType
// cannot load it.
zorvik::gui::IGUIFont* ShellFontFor(zorvik::video::IVideoDriver* driver, int32_t languageIndex, int pixelSize);
// The player's language (the game's text manager; English without one) at the size of the
// driver's screen; the fallback when the font cannot be had.
// A pixel size of 0 takes the one of the driver's screen.
zorvik::gui::IGUIFont* ShellFont(zorvik::video::IVideoDriver* driver, zorvik::gui::IGUIFont* fallback,
                                 int pixelSize = 0);
// Drops every kept font (before the driver that holds their glyphs goes).
void ReleaseShellFonts();

} // namespace app
