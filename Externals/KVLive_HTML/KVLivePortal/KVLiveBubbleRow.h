// The recipients strip of the portal's composers: a " To: " label, one blue bubble per recipient
// flowing left to right and wrapping into rows, the add button and its larger touch area, and the
// strip growing and then scrolling as rows are added.
#pragma once

#include "KVLivePortal/KVLiveLayout.h"

#include <string>
#include <vector>

namespace kvlive {

enum class ComposerKind { kMail, kMessage };

struct StripRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const StripRect&) const = default;
};

// The numbers of one screen in one layout and orientation.
struct BubbleRowConstants {
    int areaX = 0, areaY = 0, areaWidth = 320;
    int resetHeight = 0;     // the strip's height after a re-flow
    int grownHeight = 0;     // its height once a row more is needed
    int startX = 40, startY = 6;
    int wrapX = 8, rowStep = 30, gap = 5, bubbleHeight = 25;
    int measureWidth = 320;  // width the bubble text is measured within
    int maxBubble = 290;
    int rowLimit = 293;      // a bubble stays on the row while cursorX + width is below this
    int scrollFrom = 72;     // scrolling once the row bottom reaches this
    int addedBottom = 30;    // row bottom = cursorY + this, after placing one bubble
    int flowedBottom = 30;   // the same after a re-flow of all bubbles
    int scrollExtra = 0;     // content height while scrolling = row bottom + this
    bool addFollowsRow = true;
    StripRect addButton;     // y is the row's offset when it follows the row
    StripRect touchArea;
};

BubbleRowConstants BubbleRowConstantsFor(ComposerKind kind, PortalLayoutKind layout, bool portrait);

struct Bubble {
    std::string text;
    StripRect frame;
};

class BubbleRow {
public:
    explicit BubbleRow(const BubbleRowConstants& constants);

    // New numbers (a rotation): every bubble is flowed again.
    void SetConstants(const BubbleRowConstants& constants);
    const BubbleRowConstants& Constants() const { return k; }

    // A bubble's width for a text measuring textWidth points: + 20, at most the cap.
    int BubbleWidth(int textWidth) const;
    // Appends a bubble of that width and places it after the others.
    void Add(const std::string& text, int width);
    // Flows every bubble again from the start.
    void Refresh();
    // Takes bubble i out and flows the rest (false when there is none).
    bool Remove(size_t i);
    void Clear();

    const std::vector<Bubble>& Bubbles() const { return bubbles; }
    // The bubble under a point of the strip's content (-1: none).
    int BubbleAt(int x, int y) const;
    // Where a field of width w typed at the cursor goes (it does not move the cursor).
    StripRect EditFieldFrame(int w) const;

    int CursorX() const { return cursorX; }
    int CursorY() const { return cursorY; }
    StripRect Area() const { return area; }
    int ContentHeight() const { return contentHeight; }
    bool Scrolling() const { return scrolling; }
    StripRect AddButton() const { return addButton; }
    StripRect TouchArea() const { return touchArea; }

private:
    void Place(Bubble& b);
    void Grow(int bottom);
    void PlaceAddControls();

    BubbleRowConstants k;
    std::vector<Bubble> bubbles;
    int cursorX = 0, cursorY = 0;
    StripRect area;
    int contentHeight = 0;
    bool scrolling = false;
    StripRect addButton, touchArea;
};

}  // namespace kvlive
