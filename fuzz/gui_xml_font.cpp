// XML bitmap font descriptions from arbitrary text, read by the environment's getFont (the
// description's texture is the built-in glyph sheet, next to it in memory), then measured,
// hit-tested and drawn.
#include "IFileSystem.h"
#include "IReadFile.h"
#include "IXMLReader.h"
#include "gui/BuiltInFont.h"
#include "gui/CGUIEnvironment.h"
#include "gui/CGUIFont.h"
#include "video/CNullDriver.h"
#include "video/CTextureManager.h"

#include <cstddef>
#include <cstdint>

using namespace zorvik;
using namespace zorvik::gui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 18)) return 0;
    auto* driver = new video::CNullDriver(nullptr, core::dimension2di(320, 240));
    // The sheet is registered under the name the seeds' descriptions use.
    const std::vector<u8>& sheet = getBuiltInFontImage();
    io::IReadFile* sheetFile = io::createMemoryReadFile(sheet.data(), static_cast<s32>(sheet.size()), "sheet.bmp", false);
    driver->getTextureManager()->getTextureFromFile(sheetFile, "sheet.bmp");
    sheetFile->drop();
    auto* env = new CGUIEnvironment(nullptr, driver, nullptr);
    io::IReadFile* file = io::createMemoryReadFile(data, static_cast<s32>(size), "fuzz.xml", false);
    if (io::IXMLReader* xml = io::createXMLReader(file)) {
        auto* font = new CGUIFont(env, "fuzz.xml");
        font->load(xml, nullptr);
        const wchar_t* texts[] = {L"", L"A B\r\nZ", L"\x1\x100\x10ffff"};
        for (const wchar_t* text : texts) {
            font->getDimension(text);
            font->getCharacterFromPos(text, 7);
            font->draw(text, core::recti(0, 0, 100, 50), video::SColor(255, 255, 255, 255), true, true);
            font->getKerningWidth(text, text);
            font->getSpriteNoFromChar(text);
        }
        font->drop();
        xml->drop();
    }
    file->drop();
    env->drop();
    driver->drop();
    return 0;
}
