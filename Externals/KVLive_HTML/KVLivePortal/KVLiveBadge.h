// The number badges on the portal's Inbox, Friends and Games tabs, and the tap-or-drag tracker of
// the composers' recipients strip. A badge keeps its painted picture until a redraw is asked for
// (drawWithCount: asks for one); the game paints the picture over the tab.
#pragma once

#include "KVLivePortal/KVLiveLayout.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kvlive {

class KVLiveViewController;

// The bubble picture for a count: three sizes (up to 9, 10 to 99, 100 and more), red or blue.
const char* BadgeImageName(int count, bool red);

// Width and height of a PNG file's first image (its header only); none when it is not a PNG.
std::optional<std::pair<int, int>> PngImageSize(const std::vector<uint8_t>& bytes);

// What one paint of a badge puts on the screen, in the badge view's own points.
struct BadgePicture {
    bool empty = true;  // count 0: nothing
    std::string image;
    int x = 0, y = 0, width = 0, height = 0;
    // Drawn white in the bold 14-point font, centred in the image's rectangle moved down one point.
    std::string text;
    int textY = 1;
};

class BadgeNumber {
public:
    using ImageSizer = std::function<std::optional<std::pair<int, int>>(const std::string& image)>;

    // A clear view: count 0, blue.
    void initWithFrame(const PageFrame& f);
    // Stores the count and asks for a redraw.
    void drawWithCount(int n);
    void setNeedsDisplay() { needsDisplay = true; }
    bool NeedsDisplay() const { return needsDisplay; }

    void setCount(int n) { count = n; }
    void setBRed(bool v) { bRed = v; }
    void setTopRightX(int v) { topRightX = v; }
    void setTopRightY(int v) { topRightY = v; }
    void setOnButton(PortalElement b) { onButton = b; }
    int Count() const { return count; }
    bool Red() const { return bRed; }
    int TopRightX() const { return topRightX; }
    int TopRightY() const { return topRightY; }
    PortalElement OnButton() const { return onButton; }
    const PageFrame& Frame() const { return frame; }

    // Paints the picture for the present count (image sizes from the sizer; the portal's own
    // image files when none is given). A picture whose image cannot be read stays empty.
    BadgePicture drawRect(const ImageSizer& sizer = {}) const;
    // Paints when a redraw was asked for since the last paint; the picture as it stands otherwise.
    const BadgePicture& DisplayIfNeeded(const ImageSizer& sizer = {});
    const BadgePicture& Picture() const { return picture; }

    // A touch beginning on the badge fires the touch-up-inside action of the button under it.
    void touchesBegan(KVLiveViewController& portal) const;
    // A touch ending on the badge goes to the Inbox button (a touch end without a touch begun on
    // that button starts nothing).
    PortalElement touchesEnded() const { return kElTab1; }

private:
    PageFrame frame{};
    int count = 0;
    bool bRed = false;
    int topRightX = 0;
    int topRightY = 0;
    PortalElement onButton = kElTab0;
    bool needsDisplay = true;
    BadgePicture picture;
};

// The recipients strip's touches: a touch that ends without having dragged the strip is a tap.
class RecipientsStripTouches {
public:
    // Finger movement beyond this many points makes the touch a drag.
    static constexpr int kDragSlop = 8;
    void touchesBegan(int x, int y);
    void touchesMoved(int x, int y);
    // True for a tap (no drag since the touch began).
    bool touchesEnded(int x, int y);
    // A tap opens the portal's mail screen; true when it did.
    bool touchesEnded(int x, int y, KVLiveViewController& portal);
    bool Dragging() const { return dragging; }

private:
    bool tracking = false;
    bool dragging = false;
    int startX = 0, startY = 0;
};

}  // namespace kvlive
