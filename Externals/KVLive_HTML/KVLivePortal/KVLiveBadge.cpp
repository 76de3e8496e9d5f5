/*
 * Chooses, sizes and places the picture of a number badge, and tells a tap from a drag on the
 * recipients strip. drawRect works out a picture from the badge's values, and DisplayIfNeeded
 * stores it until the next redraw request.
 */
#include "KVLivePortal/KVLiveBadge.h"

#include "KVLivePortal/KVLiveViewController.h"

#include <cstdlib>

namespace kvlive {

const char* BadgeImageName(int count, bool red) {
    if (count >= 100) return red ? "badge3.png" : "badge3_blue.png";
    if (count >= 10) return red ? "badge2.png" : "badge2_blue.png";
    return red ? "badge1.png" : "badge1_blue.png";
}

std::optional<std::pair<int, int>> PngImageSize(const std::vector<uint8_t>& bytes) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Signature, chunk length, chunk type, width and height take 8 + 4 + 4 + 4 + 4 bytes.
    if (bytes.size() < 24) return std::nullopt;
    for (int i = 0; i < 8; ++i)
        if (bytes[i] != kSignature[i]) return std::nullopt;
    if (bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R') return std::nullopt;
    auto be32 = [&](size_t at) {
        return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
               uint32_t(bytes[at + 3]);
    };
    const uint32_t w = be32(16), h = be32(20);
    // PNG allows sizes from 1 to 2^31 - 1, which also keeps the casts to int in range.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return std::nullopt;
    return std::make_pair(static_cast<int>(w), static_cast<int>(h));
}

void BadgeNumber::initWithFrame(const PageFrame& f) {
    frame = f;
    count = 0;
    bRed = false;
    needsDisplay = true;
    picture = BadgePicture{};
}

void BadgeNumber::drawWithCount(int n) {
    count = n;
    setNeedsDisplay();
}

BadgePicture BadgeNumber::drawRect(const ImageSizer& sizer) const {
    BadgePicture p;
    if (count == 0) return p;
    const std::string name = BadgeImageName(count, bRed);
    std::optional<std::pair<int, int>> size;
    if (sizer) {
        size = sizer(name);
    } else if (auto bytes = KVLiveViewController::loadImageFromRes(name)) {
        size = PngImageSize(*bytes);
    }
    if (!size) return p;
    p.empty = false;
    p.image = name;
    p.width = size->first;
    p.height = size->second;
    // The right edge stays at topRightX while wider images grow to the left: 40 with a width of 18
    // gives x = 22.
    p.x = topRightX - p.width;
    p.y = 0;
    p.text = std::to_string(count);
    p.textY = 1;
    return p;
}

const BadgePicture& BadgeNumber::DisplayIfNeeded(const ImageSizer& sizer) {
    if (needsDisplay) {
        picture = drawRect(sizer);
        // Cleared even when the image could not be read, so an empty picture stays until another
        // redraw is requested.
        needsDisplay = false;
    }
    return picture;
}

void BadgeNumber::touchesBegan(KVLiveViewController& portal) const {
    if (onButton >= kElTab0 && onButton <= kElTab3) portal.footerActionMethod(onButton - kElTab0);
}

void RecipientsStripTouches::touchesBegan(int x, int y) {
    tracking = true;
    dragging = false;
    startX = x;
    startY = y;
}

void RecipientsStripTouches::touchesMoved(int x, int y) {
    if (!tracking) return;
    // A start at 100 allows 108 as a tap, while 109 makes a drag, and moving back does not undo
    // it.
    if (std::abs(x - startX) > kDragSlop || std::abs(y - startY) > kDragSlop) dragging = true;
}

bool RecipientsStripTouches::touchesEnded(int x, int y) {
    if (!tracking) return false;
    // The end point counts as a move, so a jump reported only at release is still a drag.
    touchesMoved(x, y);
    tracking = false;
    const bool tap = !dragging;
    dragging = false;
    return tap;
}

bool RecipientsStripTouches::touchesEnded(int x, int y, KVLiveViewController& portal) {
    if (!touchesEnded(x, y)) return false;
    portal.sendMail();
    return true;
}

}  // namespace kvlive
