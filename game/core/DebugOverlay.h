// Debug text on the screen: a queue of positioned, coloured lines that any code may append to,
// the frame-rate line, and the drawing that empties the queue once per frame.
#pragma once

#include "zorvikString.h"
#include "zorvikTypes.h"

#include <cstdint>
#include <deque>
#include <string>

namespace zorvik::video {
class IVideoDriver;
}

struct sPrintScreenDebug {
    int x;
    int y;
    int colour;
    zorvik::core::stringw text;
};

// Lines beyond this many are dropped from the front, so the queue stays bounded when nobody draws.
constexpr size_t kMaxScreenDebugLines = 256;

void PrintScreenDebug(const char* text, int x, int y, int colour);
void PrintScreenDebugW(const wchar_t* text, int x, int y, int colour);

// The shared queue, oldest line first.
std::deque<sPrintScreenDebug>& GetScreenDebugQueue();

// Averaging state of the frame-rate line (the game's fields).
struct FrameRateAverage {
    bool enabled;
    int32_t& sampleCount;
    float& sampleSum;
};

// Colour index of the frame-rate line for the last frame's 3D draw calls and triangles.
int FrameRateLineColour(uint32_t drawCalls, uint32_t triangles);
// Builds the frame-rate line (adding a sample when averaging) and queues it at (10, 10).
std::string PrintFrameRateLine(int fps, uint32_t drawCalls, uint32_t triangles, FrameRateAverage average);

// RGBA of a line's colour index (2 red, 3 green, 5 yellow; white for others).
uint32_t ScreenDebugColour(int colour);

// Pixel size of one cell of the built-in debug font.
constexpr int kDebugFontScale = 1;
constexpr int kDebugGlyphWidth = 4;   // 3 columns and a gap
constexpr int kDebugGlyphHeight = 5;

// True when the character has a glyph (lower case is drawn in upper case).
bool HasDebugGlyph(wchar_t c);

// Draws every queued line with the built-in font through the driver's 2D rectangles and empties
// the queue. A null driver only empties it.
void DrawScreenDebug(zorvik::video::IVideoDriver* driver);
