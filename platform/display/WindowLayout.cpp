/*
 * Computes window sizes and picture placement in whole pixels, and turns the window settings into
 * text and back. Both window-sizing functions take the decorations off the area first, then fall
 * back to shapeCovering when the result is under the minimum, so the minimum wins even where it
 * does not fit. Saving formats the text, makes sure of the folder and writes the file; loading
 * reads the file and hands its text to the parser. Nothing is kept between calls.
 */
#include "platform/display/WindowLayout.h"

#include "platform/device/Documents.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace platform::display {

namespace {

constexpr const char* kWindowSettingFile = "window_setting";
// Window sizes the settings accept (anything else is a damaged file).
constexpr int kLargestWindowSide = 16384;

// The smallest size of the shape that covers the minimum.
Size shapeCovering(Size aspect, Size minimum) {
    // The larger ratio is taken so that both sides reach the minimum. Shape 3:2 with minimum
    // 480x300 gives ratios 160 and 150, so the result is 480x320. Both sides of the shape must be
    // above zero, which the callers see to.
    const double scale = std::max(static_cast<double>(minimum.width) / aspect.width,
                                  static_cast<double>(minimum.height) / aspect.height);
    // The tiny subtraction keeps a product that floating point left just above a whole number from
    // being rounded up a pixel too far.
    return {std::max(1, static_cast<int>(std::ceil(aspect.width * scale - 1e-9))),
            std::max(1, static_cast<int>(std::ceil(aspect.height * scale - 1e-9)))};
}

} // namespace

Size largestWindowOfShape(Size aspect, Size area, Size decorations, Size minimum) {
    if (aspect.width <= 0 || aspect.height <= 0) aspect = {1, 1};
    // Can come out zero or negative when the decorations outgrow the area; the check for sides
    // under 1 below then picks the minimum.
    const int availableWidth = area.width - std::max(0, decorations.width);
    const int availableHeight = area.height - std::max(0, decorations.height);
    // Whole pixels of the shape: the width the height allows, then the height of that width.
    int width = std::min<long long>(availableWidth, static_cast<long long>(availableHeight) * aspect.width / aspect.height);
    // Shape 3:2 in 800x600: the height would allow 900, so the width stays 800 and the height
    // becomes 533. The 64-bit products keep large sides from overflowing.
    int height = static_cast<int>(static_cast<long long>(width) * aspect.height / aspect.width);
    if (width < minimum.width || height < minimum.height || width < 1 || height < 1)
        return shapeCovering(aspect, {std::max(1, minimum.width), std::max(1, minimum.height)});
    return {width, height};
}

Size fitWindowToArea(Size wanted, Size area, Size decorations, Size minimum) {
    wanted.width = std::max(1, wanted.width);
    wanted.height = std::max(1, wanted.height);
    const int availableWidth = area.width - std::max(0, decorations.width);
    const int availableHeight = area.height - std::max(0, decorations.height);
    Size out = wanted;
    // With no room left beside the decorations there is no usable scale, so the wanted size goes
    // on to the minimum check unchanged.
    if (availableWidth > 0 && availableHeight > 0 &&
        (wanted.width > availableWidth || wanted.height > availableHeight)) {
        // The tighter side decides: 1200x800 in 900x700 gives 0.75 and 0.875, hence 900x600.
        const double scale = std::min(static_cast<double>(availableWidth) / wanted.width,
                                      static_cast<double>(availableHeight) / wanted.height);
        out = {std::max(1, static_cast<int>(wanted.width * scale)), std::max(1, static_cast<int>(wanted.height * scale))};
    }
    // The shape comes from the wanted size, not the shrunk one, whose truncated sides may have
    // drifted from it.
    if (out.width < minimum.width || out.height < minimum.height)
        out = shapeCovering(wanted, {std::max(1, minimum.width), std::max(1, minimum.height)});
    return out;
}

Rect letterbox(Size stage, Size screen) {
    if (stage.width <= 0 || stage.height <= 0 || screen.width <= 0 || screen.height <= 0) return {};
    // A 480x320 stage on a 1920x1080 screen has ratios 4 and 3.375; the smaller gives 1620x1080 at
    // x 150, y 0.
    const double scale = std::min(static_cast<double>(screen.width) / stage.width,
                                  static_cast<double>(screen.height) / stage.height);
    const int width = std::min(screen.width, static_cast<int>(std::lround(stage.width * scale)));
    const int height = std::min(screen.height, static_cast<int>(std::lround(stage.height * scale)));
    return {(screen.width - width) / 2, (screen.height - height) / 2, width, height};
}

std::string formatWindowSettings(const WindowSettings& settings) {
    std::string text = std::string("fullscreen ") + (settings.fullscreen ? "on" : "off") + "\n";
    // A size with an empty side is left out, so reading the text back gives 0x0 again.
    if (settings.windowSize.width > 0 && settings.windowSize.height > 0)
        text += "window " + std::to_string(settings.windowSize.width) + "x" +
                std::to_string(settings.windowSize.height) + "\n";
    return text;
}

WindowSettings parseWindowSettings(const std::string& text) {
    WindowSettings out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key, value, rest;
        // A line counts only with exactly two words. When a key repeats, its last valid line wins.
        if (!(words >> key >> value) || (words >> rest)) continue;
        if (key == "fullscreen" && (value == "on" || value == "off")) {
            out.fullscreen = value == "on";
        } else if (key == "window") {
            const std::size_t x = value.find('x');
            // Each side of the x needs one to five characters, which keeps std::stoi far from
            // overflow.
            if (x == std::string::npos || x == 0 || x > 5 || x + 1 >= value.size() || value.size() - x - 1 > 5) continue;
            // Signs, other characters and a second x are refused here, so std::stoi below sees
            // digits only and cannot throw.
            if (value.find_first_not_of("0123456789x") != std::string::npos || value.find('x', x + 1) != std::string::npos)
                continue;
            const int w = std::stoi(value.substr(0, x));
            const int h = std::stoi(value.substr(x + 1));
            if (w > 0 && h > 0 && w <= kLargestWindowSide && h <= kLargestWindowSide) out.windowSize = {w, h};
        }
    }
    return out;
}

bool loadWindowSettings(WindowSettings& out) {
    std::ifstream in(platform::device::documentFilePath(kWindowSettingFile), std::ios::binary);
    if (!in) return false;
    // The file is a few short lines; more is not this file.
    std::string text(4096, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer makes read() set the fail state, so the count of bytes read
    // is what tells how much text there is.
    text.resize(static_cast<std::size_t>(in.gcount()));
    out = parseWindowSettings(text);
    return true;
}

bool saveWindowSettings(const WindowSettings& settings, std::string* error) {
    const std::string text = formatWindowSettings(settings);
    return platform::device::ensureDocumentsFolder(error) &&
           platform::device::writeFileDurably(platform::device::documentFilePath(kWindowSettingFile), text.data(),
                                              text.size(), error);
}

} // namespace platform::display
