#include "KVLivePortal/KVLiveBubbleRow.h"

#include <algorithm>

namespace kvlive {

BubbleRowConstants BubbleRowConstantsFor(ComposerKind kind, PortalLayoutKind layout, bool portrait) {
    BubbleRowConstants c;
    const bool mail = kind == ComposerKind::kMail;
    if (layout == PortalLayoutKind::kPhone) {
        c.areaWidth = 320;
        c.startY = 6;
        c.maxBubble = 290;
        if (mail) {
            c.areaY = 50;
            c.resetHeight = c.grownHeight = 65;
            c.measureWidth = 290;
            c.rowLimit = 295;
            c.scrollFrom = 66;
            c.scrollExtra = 30;
            c.addFollowsRow = false;
            c.addButton = {295, 6, 25, 25};
            c.touchArea = {288, -1, 40, 40};
        } else {
            c.areaY = 40;
            c.resetHeight = 41;
            c.grownHeight = 71;
            c.measureWidth = 320;
            c.rowLimit = 293;
            c.scrollFrom = 72;
            c.addButton = {295, 0, 25, 25};
            c.touchArea = {288, -7, 40, 40};
        }
        return c;
    }
    const int width = portrait ? 768 : 1024;
    const int limit = portrait ? 740 : 998;
    c.areaWidth = width;
    c.rowLimit = limit;
    if (mail) {
        c.areaY = 50;
        c.startY = 10;
        c.resetHeight = 70;
        c.grownHeight = 100;
        c.measureWidth = limit;
        c.maxBubble = limit;
        c.scrollFrom = 101;
        c.flowedBottom = 60;
        c.scrollExtra = 30;
        c.addFollowsRow = false;
        c.addButton = {width - 30, 10, 25, 25};
        c.touchArea = {731, 3, 40, 40};
    } else {
        c.areaY = 40;
        c.startY = 6;
        c.resetHeight = 56;
        c.grownHeight = 86;
        c.measureWidth = 320;
        c.maxBubble = 290;
        c.scrollFrom = 87;
        c.addButton = {width - 30, 0, 25, 25};
        c.touchArea = {width - 44, -7, 54, 54};
    }
    return c;
}

BubbleRow::BubbleRow(const BubbleRowConstants& constants) : k(constants) { Refresh(); }

void BubbleRow::SetConstants(const BubbleRowConstants& constants) {
    k = constants;
    Refresh();
}

int BubbleRow::BubbleWidth(int textWidth) const { return std::min(std::max(textWidth, 0) + 20, k.maxBubble); }

void BubbleRow::Place(Bubble& b) {
    const int w = b.frame.width;
    if (cursorX + w < k.rowLimit) {
        b.frame.x = cursorX;
        b.frame.y = cursorY;
    } else {
        cursorX = k.wrapX;
        cursorY += k.rowStep;
        b.frame.x = k.wrapX;
        b.frame.y = cursorY;
    }
    cursorX += w + k.gap;
}

void BubbleRow::Grow(int bottom) {
    if (bottom <= area.height) return;
    scrolling = bottom >= k.scrollFrom;
    contentHeight = scrolling ? bottom + k.scrollExtra : bottom;
    area.height = k.grownHeight;
}

void BubbleRow::PlaceAddControls() {
    addButton = k.addButton;
    touchArea = k.touchArea;
    if (k.addFollowsRow) {
        addButton.y = cursorY + k.addButton.y;
        touchArea.y = cursorY + k.touchArea.y;
    }
}

void BubbleRow::Add(const std::string& text, int width) {
    Bubble b;
    b.text = text;
    b.frame = {0, 0, std::clamp(width, 0, k.maxBubble), k.bubbleHeight};
    Place(b);
    bubbles.push_back(std::move(b));
    Grow(cursorY + k.addedBottom);
    PlaceAddControls();
}

void BubbleRow::Refresh() {
    cursorX = k.startX;
    cursorY = k.startY;
    scrolling = false;
    area = {k.areaX, k.areaY, k.areaWidth, k.resetHeight};
    contentHeight = k.resetHeight;
    for (Bubble& b : bubbles) Place(b);
    Grow(cursorY + k.flowedBottom);
    PlaceAddControls();
}

bool BubbleRow::Remove(size_t i) {
    if (i >= bubbles.size()) return false;
    bubbles.erase(bubbles.begin() + static_cast<std::ptrdiff_t>(i));
    Refresh();
    return true;
}

void BubbleRow::Clear() {
    bubbles.clear();
    Refresh();
}

int BubbleRow::BubbleAt(int x, int y) const {
    for (size_t i = 0; i < bubbles.size(); ++i) {
        const StripRect& f = bubbles[i].frame;
        if (x >= f.x && x < f.x + f.width && y >= f.y && y < f.y + f.height) return static_cast<int>(i);
    }
    return -1;
}

StripRect BubbleRow::EditFieldFrame(int w) const {
    if (cursorX + w < k.rowLimit) return {cursorX, cursorY, w, k.bubbleHeight};
    return {k.wrapX, cursorY + k.rowStep, w, k.bubbleHeight};
}

}  // namespace kvlive
