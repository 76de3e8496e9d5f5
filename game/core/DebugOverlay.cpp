/*
 * Collects debug lines in one shared queue and draws them with a small built-in bitmap font. The
 * print functions append lines, the frame-rate line among them, and DrawScreenDebug paints them
 * oldest first and then empties the queue. A line therefore lasts for one draw and has to be
 * queued again to stay visible. The queue has no lock, so printing and drawing belong on the same
 * thread.
 */
#include "DebugOverlay.h"

#include "Draw2D.h"

#include "rect.h"
#include "video/IVideoDriver.h"
#include "video/SColor.h"

#include <cstdio>
#include <cwchar>

namespace {

std::deque<sPrintScreenDebug>& queue() {
    // A local static is built on first use, so code running during static initialisation can
    // already print.
    static std::deque<sPrintScreenDebug> lines;
    return lines;
}

// 3 x 5 glyphs, one row per entry, bit 2 the left column.
struct Glyph {
    char c;
    uint8_t rows[5];
};

constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 3, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}},
    {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}},
    {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}}, {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}},
    {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
    {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {':', {0, 2, 0, 2, 0}}, {'|', {2, 2, 2, 2, 2}}, {'.', {0, 0, 0, 0, 2}}, {'-', {0, 0, 7, 0, 0}},
    {'_', {0, 0, 0, 0, 7}}, {'+', {0, 2, 7, 2, 0}}, {'/', {1, 1, 2, 4, 4}}, {'%', {5, 1, 2, 4, 5}},
    {'(', {1, 2, 2, 2, 1}}, {')', {4, 2, 2, 2, 4}}, {',', {0, 0, 0, 2, 4}}, {'=', {0, 7, 0, 7, 0}},
};

// Folds a to z into upper case, then scans the table. A character without an entry, such as a
// space, gives null.
const Glyph* glyphOf(wchar_t c) {
    if (c >= L'a' && c <= L'z') c = c - L'a' + L'A';
    for (const Glyph& g : kGlyphs)
        if (static_cast<wchar_t>(g.c) == c) return &g;
    return nullptr;
}

} // namespace

std::deque<sPrintScreenDebug>& GetScreenDebugQueue() { return queue(); }

// Makes room before appending, so the queue never exceeds kMaxScreenDebugLines through this call.
// Null text is queued as an empty line.
void PrintScreenDebugW(const wchar_t* text, int x, int y, int colour) {
    std::deque<sPrintScreenDebug>& lines = queue();
    while (lines.size() >= kMaxScreenDebugLines) lines.pop_front();
    lines.push_back({x, y, colour, text ? zorvik::core::stringw(text) : zorvik::core::stringw()});
}

void PrintScreenDebug(const char* text, int x, int y, int colour) {
    const zorvik::core::stringw wide = zorvik::core::stringc2stringw(text ? text : "");
    PrintScreenDebugW(wide.c_str(), x, y, colour);
}

// One draw call weighs as much as 200 triangles. For example, 50 calls and 1000 triangles make
// 11000, which gives 3; a load of exactly 12000 already gives 5, and 20000 gives 2.
int FrameRateLineColour(uint32_t drawCalls, uint32_t triangles) {
    const uint32_t load = drawCalls * 200u + triangles;
    if (load < 12000u) return 3;
    if (load < 20000u) return 5;
    return 2;
}

// The average is passed by value, but its count and sum are references, so each sample is added to
// the caller's own fields. Samples of 60 and 30 give 90 / 2 = 45. With averaging off, the total
// prints as 0 and the fields stay untouched.
std::string PrintFrameRateLine(int fps, uint32_t drawCalls, uint32_t triangles, FrameRateAverage average) {
    const int colour = FrameRateLineColour(drawCalls, triangles);
    float total = 0.0f;
    if (average.enabled) {
        average.sampleCount += 1;
        average.sampleSum += static_cast<float>(fps);
        total = average.sampleSum == 0.0f ? 0.0f : average.sampleSum / static_cast<float>(average.sampleCount);
    }
    char text[160];
    // snprintf cuts the text to the buffer and terminates it, so the copy returned is always a
    // valid string.
    std::snprintf(text, sizeof(text), "FPS: %d | Total FPS: %f| DrawCalls3D: %d | Tris: %d", fps,
                  static_cast<double>(total), static_cast<int>(drawCalls), static_cast<int>(triangles));
    PrintScreenDebug(text, 10, 10, colour);
    return text;
}

// Red sits in the top byte and alpha in the lowest, the order in which DrawScreenDebug unpacks it.
uint32_t ScreenDebugColour(int colour) {
    switch (colour) {
    case 2: return 0xFF0000FFu;
    case 3: return 0x00FF00FFu;
    case 5: return 0xFFFF00FFu;
    default: return 0xFFFFFFFFu;
    }
}

bool HasDebugGlyph(wchar_t c) { return glyphOf(c) != nullptr; }

void DrawScreenDebug(zorvik::video::IVideoDriver* driver) {
    std::deque<sPrintScreenDebug>& lines = queue();
    if (driver && !lines.empty()) {
        // Lives until the end of this block, so the driver leaves 2D mode, if it was entered here,
        // before the queue is cleared.
        Scoped2DMode mode2D(driver);
        for (const sPrintScreenDebug& line : lines) {
            const uint32_t rgba = ScreenDebugColour(line.colour);
            const zorvik::video::SColor colour((rgba >> 24) & 0xFF, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF, rgba & 0xFF);
            int penX = line.x;
            for (wchar_t c : line.text) {
                if (const Glyph* g = glyphOf(c)) {
                    for (int row = 0; row < kDebugGlyphHeight; ++row) {
                        // One rectangle per run of lit cells in the row.
                        int col = 0;
                        while (col < 3) {
                            // 4 >> col tests bits 4, 2 and 1 for columns 0, 1 and 2. A row of 7
                            // becomes one rectangle three cells wide, while a row of 5 becomes two
                            // single cells.
                            if (!(g->rows[row] & (4 >> col))) {
                                ++col;
                                continue;
                            }
                            const int start = col;
                            while (col < 3 && (g->rows[row] & (4 >> col))) ++col;
                            // The run covers start up to, but not including, col, so the right
                            // edge below uses col itself.
                            const int x0 = penX + start * kDebugFontScale;
                            const int y0 = line.y + row * kDebugFontScale;
                            driver->draw2DRectangle(colour,
                                                    zorvik::core::recti(x0, y0, penX + col * kDebugFontScale,
                                                                        y0 + kDebugFontScale),
                                                    nullptr);
                        }
                    }
                }
                // Advances for characters without a glyph too, leaving a blank cell. At scale 1
                // the third character starts 8 pixels after the first.
                penX += kDebugGlyphWidth * kDebugFontScale;
            }
        }
    }
    // Runs without a driver as well, so undrawn lines do not pile up.
    lines.clear();
}
