#include "KVLivePortal/KVLiveLayout.h"

namespace kvlive {

namespace {

// Tablet: header 44 high, footer 62 high, pages 1024 x 662 under the header; the tabs spread over
// the footer's width. Phone: the frames of the phone screen.
const PortalLayoutRow kTable[kElementCount] = {
    {kElContainer, "container", {0, 0, 1024, 768}, {0, 0, 320, 480}},
    {kElContent, "content", {0, 0, 1024, 706}, {0, 0, 320, 418}},
    {kElHeaderGrayBar, "header gray bar", {0, 0, 1024, 44}, {0, 0, 320, 44}},
    {kElHeader, "header", {0, 0, 1024, 44}, {0, 0, 320, 44}},
    {kElFooter, "footer", {0, 706, 1024, 62}, {0, 418, 320, 62}},
    {kElTitle, "title", {322, 7, 380, 30}, {70, 7, 180, 30}},
    {kElBack, "back", {0, 4, 72, 33}, {0, 4, 72, 33}},
    {kElBackLabel, "back label", {10, 4, 60, 33}, {10, 4, 60, 33}},
    {kElClose, "close", {949, 2, 70, 35}, {255, 2, 70, 35}},
    {kElEdit, "edit", {949, 2, 70, 35}, {255, 2, 70, 35}},
    {kElEditLabel, "edit label", {954, 2, 60, 35}, {260, 2, 60, 35}},
    {kElAddFriends, "add friends", {949, 2, 70, 35}, {255, 2, 70, 35}},
    {kElNewMessage, "new message", {949, 2, 70, 35}, {255, 2, 70, 35}},
    {kElInfo, "info", {0, 2, 70, 35}, {0, 2, 70, 35}},
    {kElRecommend, "recommend", {959, 4, 61, 34}, {259, 4, 61, 34}},
    {kElInteract, "interact", {959, 4, 61, 34}, {259, 4, 61, 34}},
    {kElFacebookFriends, "social friends", {874, 2, 70, 35}, {0, 0, 0, 0}},
    {kElTab0, "tab home", {97, 709, 62, 56}, {15, 421, 62, 56}},
    {kElTab1, "tab inbox", {353, 709, 62, 56}, {91, 421, 62, 56}},
    {kElTab2, "tab friends", {609, 709, 62, 56}, {167, 421, 62, 56}},
    {kElTab3, "tab games", {865, 709, 62, 56}, {243, 421, 62, 56}},
    {kElTabLabel0, "label home", {97, 750, 62, 15}, {15, 462, 62, 15}},
    {kElTabLabel1, "label inbox", {353, 750, 62, 15}, {91, 462, 62, 15}},
    {kElTabLabel2, "label friends", {609, 750, 62, 15}, {167, 462, 62, 15}},
    {kElTabLabel3, "label games", {865, 750, 62, 15}, {243, 462, 62, 15}},
    {kElUnselected0, "unselected home", {97, 709, 62, 56}, {15, 421, 62, 56}},
    {kElUnselected1, "unselected inbox", {353, 709, 62, 56}, {91, 421, 62, 56}},
    {kElUnselected2, "unselected friends", {609, 709, 62, 56}, {167, 421, 62, 56}},
    {kElUnselected3, "unselected games", {865, 709, 62, 56}, {243, 421, 62, 56}},
    {kElSelected, "selected", {97, 709, 62, 56}, {15, 421, 62, 56}},
    {kElInboxBadge, "inbox badge", {353, 709, 62, 56}, {91, 421, 62, 56}},
    {kElFriendsBadge, "friends badge", {609, 709, 62, 56}, {167, 421, 62, 56}},
    {kElGamesBadge, "games badge", {865, 709, 62, 56}, {243, 421, 62, 56}},
    {kElPage, "page", {0, 44, 1024, 662}, {0, 44, 320, 374}},
    {kElLoading, "loading", {0, 44, 1024, 662}, {0, 44, 320, 374}},
    {kElSpinner, "spinner", {494, 357, 36, 36}, {142, 192, 36, 36}},
};

}  // namespace

const PortalLayoutRow* PortalLayoutTable() { return kTable; }

PageFrame PortalLayoutSize(PortalLayoutKind kind) {
    return kind == PortalLayoutKind::kPhone ? PageFrame{0, 0, 320, 480} : PageFrame{0, 0, 1024, 768};
}

PortalLayoutKind PortalLayoutFor(int windowWidth, int windowHeight) {
    return windowHeight > windowWidth ? PortalLayoutKind::kPhone : PortalLayoutKind::kTablet;
}

PageFrame PortalFrame(PortalElement element, PortalLayoutKind kind, int windowWidth, int windowHeight) {
    if (element < 0 || element >= kElementCount) return {};
    const PageFrame& f = kind == PortalLayoutKind::kPhone ? kTable[element].phone : kTable[element].tablet;
    PageFrame size = PortalLayoutSize(kind);
    if (windowWidth <= 0 || windowHeight <= 0) return f;
    auto sx = [&](int v) { return static_cast<int>(static_cast<int64_t>(v) * windowWidth / size.width); };
    auto sy = [&](int v) { return static_cast<int>(static_cast<int64_t>(v) * windowHeight / size.height); };
    PageFrame out;
    out.x = sx(f.x);
    out.y = sy(f.y);
    out.width = sx(f.x + f.width) - out.x;
    out.height = sy(f.y + f.height) - out.y;
    return out;
}

}  // namespace kvlive
