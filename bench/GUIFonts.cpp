// Text drawing on the null driver: 10,000 characters (100 lines of 100) with the built-in bitmap
// font and with a TrueType font of DejaVu Sans at 16 pixels, per character, with the texture
// changes a GPU driver would bind (the bitmap font keeps one sheet; the TrueType font binds the
// texture of each glyph); and the first use of 200 TrueType glyphs (rasterised into textures)
// against measuring them again from the glyph cache.
#include "IDevice.h"
#include "gui/CGUIEnvironment.h"
#include "gui/CGUITTFont.h"
#include "video/CNullDriver.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace zorvik;
using namespace zorvik::gui;

namespace {

// Times text drawing through drawLines, which both drawing benchmarks share, and glyph measuring
// through getDimension. Every benchmark creates its own device and drops it on each path,
// including the ones that skip for a missing font. Texture changes are worked out from the text
// beforehand and not observed during drawing. The two glyph benchmarks measure the same 200
// characters: one attaches the font to its face in each iteration, the other measures once before
// timing starts.
const char* const DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class CBenchDevice : public IDevice {
public:
    CBenchDevice() : IDevice(SDeviceCreationParameters()) {
        setVideoDriver(new video::CNullDriver(this, core::dimension2di(1024, 768)));
        createGuiAndScene();
    }
    void yieldThread() override {}
    void sleepFor(u32, bool) override {}
    void setWindowTitle(const wchar_t*) override {}
    bool queryWindowActive() const override { return true; }
    bool queryWindowFocused() const override { return true; }
    bool queryWindowMinimized() const override { return false; }
    void requestClose() override {}
    void setWindowResizable(bool) override {}
    bool stepPlatform() override { return true; }
};

// 100 characters of printable ASCII.
std::wstring line() {
    std::wstring s;
    // 7 and 94 share no factor, so the first 94 characters are all different and cover codes 33 to
    // 126; the last six repeat the start. Neighbours always differ.
    for (int i = 0; i < 100; ++i) s.push_back(static_cast<wchar_t>(33 + (i * 7) % 94));
    return s;
}

void drawLines(benchmark::State& state, IGUIFont* font, double texturesPerLine) {
    const std::wstring text = line();
    for (auto _ : state) {
        // Lines are 7 pixels apart, so the last one starts at y = 693, still inside the 768 pixel
        // screen.
        for (int y = 0; y < 100; ++y) font->draw(text.c_str(), core::recti(0, y * 7, 1024, 768), video::SColor(255, 255, 255, 255));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.counters["texture_changes"] = texturesPerLine * 100;
    // The rate flag divides by the elapsed time and the invert flag turns the result over, which
    // gives seconds per character.
    state.counters["per_char"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 10000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BitmapFont10000Characters(benchmark::State& state) {
    CBenchDevice* device = new CBenchDevice();
    drawLines(state, device->getGUIEnvironment()->getBuiltInFont(), 1);
    device->drop();
}
BENCHMARK(BM_BitmapFont10000Characters)->Unit(benchmark::kMillisecond);

void BM_TrueTypeFont10000Characters(benchmark::State& state) {
    CBenchDevice* device = new CBenchDevice();
    // A null result stays null through the cast, so the check below still catches a missing font.
    auto* font = static_cast<CGUITTFont*>(device->getGUIEnvironment()->getTrueTypeFont(DejaVu, 16));
    if (!font) {
        state.SkipWithError("DejaVu Sans is missing (fonts-dejavu-core)");
        device->drop();
        return;
    }
    const std::wstring text = line();
    // Counts runs of equal glyphs: indices 5, 5, 8 give two changes. Index 0 is passed over and
    // leaves last alone. Starting from 0 counts the first glyph of each line too, which holds
    // across lines because the text ends in 'D' and begins with '!'.
    u32 changes = 0, last = 0;
    for (wchar_t c : text) {
        const u32 g = font->getGlyphIndex(static_cast<u32>(c));
        if (g && g != last) ++changes;
        if (g) last = g;
    }
    drawLines(state, font, changes);
    device->drop();
}
BENCHMARK(BM_TrueTypeFont10000Characters)->Unit(benchmark::kMillisecond);

// 200 characters with glyphs: Latin letters, digits, punctuation and Latin-1 letters.
std::wstring glyphs200() {
    std::wstring s;
    // This gives 94 characters, which leaves 106 for the next loop: it runs from 0xC0 to 0x129, so
    // past 0xFF.
    for (wchar_t c = 33; c < 127; ++c) s.push_back(c);
    for (wchar_t c = 0xC0; s.size() < 200; ++c) s.push_back(c);
    return s;
}

void BM_TrueTypeFirstUseOf200Glyphs(benchmark::State& state) {
    CBenchDevice* device = new CBenchDevice();
    auto* face = new CGUITTFace();
    if (!face->load(DejaVu)) {
        state.SkipWithError("DejaVu Sans is missing (fonts-dejavu-core)");
    } else {
        const std::wstring text = glyphs200();
        auto* font = new CGUITTFont(device->getVideoDriver());
        for (auto _ : state) {
            // Attaching is inside the timed loop, so every iteration pays for it along with the
            // measuring.
            font->attach(face, 16);
            benchmark::DoNotOptimize(font->getDimension(text.c_str()));
        }
        // The font goes first, while the face and the driver it was given still have their owners'
        // references.
        font->drop();
        state.SetItemsProcessed(state.iterations() * 200);
    }
    face->drop();
    device->drop();
}
BENCHMARK(BM_TrueTypeFirstUseOf200Glyphs)->Unit(benchmark::kMillisecond);

void BM_TrueTypeCachedUseOf200Glyphs(benchmark::State& state) {
    CBenchDevice* device = new CBenchDevice();
    auto* font = static_cast<CGUITTFont*>(device->getGUIEnvironment()->getTrueTypeFont(DejaVu, 16));
    if (!font) {
        state.SkipWithError("DejaVu Sans is missing (fonts-dejavu-core)");
    } else {
        const std::wstring text = glyphs200();
        // This untimed pass meets every glyph once, so the loop below measures only repeated use.
        font->getDimension(text.c_str());
        for (auto _ : state) benchmark::DoNotOptimize(font->getDimension(text.c_str()));
        state.SetItemsProcessed(state.iterations() * 200);
    }
    device->drop();
}
// Reported in microseconds, while the first-use benchmark reports milliseconds; convert before
// comparing.
BENCHMARK(BM_TrueTypeCachedUseOf200Glyphs)->Unit(benchmark::kMicrosecond);

} // namespace
