// Bitmap font images from arbitrary bytes: a BMP file ("BM" first) read through the image loaders,
// or a raw square image (format byte, side byte, pixels) scanned directly for its corner markers;
// the font is then measured, hit-tested and drawn.
#include "IReadFile.h"
#include "gui/CGUIEnvironment.h"
#include "gui/CGUIFont.h"
#include "video/CImage.h"
#include "video/CNullDriver.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace zorvik;
using namespace zorvik::gui;

// Feeds a bitmap font from the input by one of two routes, chosen by the first two bytes, and then
// runs the same text calls on it whichever route was taken. The load results are not checked, so
// measuring, hit-testing and drawing also run on a font whose image was refused.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    auto* driver = new video::CNullDriver(nullptr, core::dimension2di(320, 240));
    auto* env = new CGUIEnvironment(nullptr, driver, nullptr);
    auto* font = new CGUIFont(env, "fuzz");
    if (data[0] == 'B' && data[1] == 'M') {
        io::IReadFile* file = io::createMemoryReadFile(data, static_cast<s32>(size), "fuzz.bmp", false);
        font->load(file);
        file->drop();
    } else {
        static constexpr video::E_PIXEL_FORMAT Formats[] = {video::EPF_A8R8G8B8, video::EPF_R5G5B5A1,
                                                            video::EPF_R5G6B5,   video::EPF_R8G8B8,
                                                            video::EPF_A1R5G5B5, video::EPF_B8G8R8A8,
                                                            video::EPF_R8G8B8A8, video::EPF_A8};
        const video::E_PIXEL_FORMAT format = Formats[data[0] % 8];
        // Keeps the side within 1 to 64, so the image is never empty and stays small: a byte of
        // 200 gives 1 + 200 % 64 = 9.
        const u32 side = 1u + data[1] % 64u;
        auto* image = new video::CImage(format, core::dimension2d<u32>(side, side));
        auto* pixels = static_cast<u8*>(image->getData());
        const std::size_t bytes = image->getDataSize();
        // Zeroed first, because a short input fills only the front of the image; the copy is
        // capped at the image size, so surplus input is ignored.
        std::memset(pixels, 0, bytes);
        std::memcpy(pixels, data + 2, size - 2 < bytes ? size - 2 : bytes);
        font->loadTexture(image, "fuzz");
        image->drop();
    }
    // Covers empty text, line breaks in both orders, and codes up to the last Unicode code point,
    // for which the font may have no glyph.
    const wchar_t* texts[] = {L"", L"A b\r\nc\n\rd", L"\x20\x21\x22\x7e\x7f\x100\x10ffff", L"\r\r\n\n"};
    for (const wchar_t* text : texts) {
        font->getDimension(text);
        font->getCharacterFromPos(text, 5);
        font->draw(text, core::recti(0, 0, 100, 50), video::SColor(255, 255, 255, 255), true, true);
        font->getKerningWidth(text, text);
        font->getSpriteNoFromChar(text);
    }
    font->drop();
    env->drop();
    driver->drop();
    return 0;
}
