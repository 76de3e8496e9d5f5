// The UTF-8 decoder of the TrueType font over arbitrary bytes (closed by a zero), then the
// font's UTF-8 measuring, hit-testing and drawing on DejaVu Sans.
#include "gui/CGUITTFont.h"
#include "video/CNullDriver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zorvik;
using namespace zorvik::gui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const c8* p = text.c_str();
    const c8* end = p + std::char_traits<char>::length(p);
    while (*p) {
        decodeUtf8(p);
        if (p > end) std::abort();
    }
    static video::CNullDriver* driver = new video::CNullDriver(nullptr, core::dimension2di(320, 240));
    static CGUITTFont* font = [] {
        auto* face = new CGUITTFace();
        auto* f = new CGUITTFont(driver);
        if (face->load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) f->attach(face, 12);
        face->drop();
        return f;
    }();
    font->getDimensionUtf8(text.c_str());
    font->getCharacterFromPosUtf8(text.c_str(), 20);
    font->getMaxGlyphHeightUtf8(text.c_str());
    font->drawUtf8(text.c_str(), core::recti(0, 0, 200, 40), video::SColor(255, 255, 255, 255), true, true);
    return 0;
}
