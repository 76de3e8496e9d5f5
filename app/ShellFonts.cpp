/*
 * Supplies fonts for the shell's text, loading each font file once and keeping a font for each
 * pixel size asked for. ShellFont finds the language and the size, then ShellFontFor looks in the
 * kept faces and loads what is lacking. The cache holds the references, so a returned font is
 * borrowed: it stays valid until ReleaseShellFonts or a request for a different driver.
 */
#include "app/ShellFonts.h"

#include "menus/T_SWFManager.h"
#include "menus/TextManager.h"

#include "IReadFile.h"
#include "os.h"
#include "gui/CGUITTFont.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

namespace app {

namespace {

struct KeptFace {
    zorvik::gui::CGUITTFace* face = nullptr; // null: the file could not be loaded
    std::map<int, zorvik::gui::CGUITTFont*> sizes;
};

// Keyed by driver and file name.
std::map<std::pair<zorvik::video::IVideoDriver*, std::string>, KeptFace>& keptFaces() {
    static std::map<std::pair<zorvik::video::IVideoDriver*, std::string>, KeptFace> faces;
    return faces;
}

// The whole file in memory, as the face reads it.
zorvik::io::IReadFile* openInMemory(const char* file) {
    zorvik::io::IReadFile* opened = FlashFileOpen(file);
    if (!opened || opened->getMemoryBuffer()) return opened;
    const zorvik::s32 size = opened->getSize();
    void* memory = size > 0 ? std::malloc(static_cast<std::size_t>(size)) : nullptr;
    // An empty file leaves memory null and a short read misses the size, so both end as a failure.
    const bool read = memory && opened->seek(0) && opened->read(memory, static_cast<zorvik::u32>(size)) == size;
    opened->drop();
    if (!read) {
        std::free(memory);
        return nullptr;
    }
    // The last argument hands the buffer to the memory file, which is why it isn't freed here.
    return zorvik::io::createMemoryReadFile(memory, size, file, true);
}

zorvik::gui::CGUITTFace* loadFace(const char* file) {
    zorvik::io::IReadFile* bytes = openInMemory(file);
    if (!bytes) {
        zorvik::os::Log::writef(2, "shell fonts: cannot read the font file %s", file);
        return nullptr;
    }
    auto* face = new zorvik::gui::CGUITTFace();
    const bool loaded = face->load(bytes);
    bytes->drop();
    if (loaded) return face;
    face->drop();
    zorvik::os::Log::writef(2, "shell fonts: cannot load the font file %s", file);
    return nullptr;
}

// Lets the sized fonts go before the face they are attached to, then clears the entry so no stale
// pointer stays in it.
void dropKept(KeptFace& kept) {
    for (auto& [size, font] : kept.sizes)
        if (font) font->drop();
    if (kept.face) kept.face->drop();
    kept = KeptFace();
}

} // namespace

const char* ShellFontFile(int32_t languageIndex) {
    const int32_t row = GetDefaultFlashFont(languageIndex);
    // A row outside the table falls back to the first one.
    return kFlashFontTable[row >= 0 && row < kFlashFontCount ? row : 0].file;
}

int ShellFontPixelSize(int screenWidth, int screenHeight) {
    const int side = std::max(1, std::min(screenWidth, screenHeight));
    // A 27th of the shorter side, rounded to nearest by adding half the divisor: 640 gives 6535 /
    // 270 = 24. The result stays within 12 to 64.
    return std::clamp((side * 10 + 135) / 270, 12, 64);
}

zorvik::gui::IGUIFont* ShellFontFor(zorvik::video::IVideoDriver* driver, int32_t languageIndex, int pixelSize) {
    if (!driver || pixelSize <= 0) return nullptr;
    // One driver at a time: the fonts of one gone before are let go.
    for (auto it = keptFaces().begin(); it != keptFaces().end();)
        if (it->first.first != driver) {
            dropKept(it->second);
            it = keptFaces().erase(it);
        } else {
            ++it;
        }
    const char* file = ShellFontFile(languageIndex);
    // A face that failed to load keeps its entry with a null face, so the file isn't read again at
    // every request; only a release or a change of driver allows another try.
    auto [at, added] = keptFaces().try_emplace({driver, file});
    KeptFace& kept = at->second;
    if (added) kept.face = loadFace(file);
    if (!kept.face) return nullptr;
    // A reference into the map: the new font is stored in its entry directly. If attaching fails,
    // the entry is erased, so a later call tries that size again.
    zorvik::gui::CGUITTFont*& font = kept.sizes[pixelSize];
    if (!font) {
        font = new zorvik::gui::CGUITTFont(driver);
        if (!font->attach(kept.face, static_cast<zorvik::u32>(pixelSize))) {
            font->drop();
            font = nullptr;
            kept.sizes.erase(pixelSize);
            return nullptr;
        }
        font->setTransparency(true);
    }
    return font;
}

zorvik::gui::IGUIFont* ShellFont(zorvik::video::IVideoDriver* driver, zorvik::gui::IGUIFont* fallback, int pixelSize) {
    if (!driver) return fallback;
    const TextManager* texts = TextManager::GetInstance();
    const int32_t language = texts ? texts->GetLanguageIndex() : 1;
    const auto& screen = driver->getScreenSize();
    if (pixelSize <= 0) pixelSize = ShellFontPixelSize(screen.Width, screen.Height);
    zorvik::gui::IGUIFont* font = ShellFontFor(driver, language, pixelSize);
    return font ? font : fallback;
}

void ReleaseShellFonts() {
    // The map is emptied too, so a later request loads its face afresh.
    for (auto& [key, kept] : keptFaces()) dropKept(kept);
    keptFaces().clear();
}

} // namespace app
