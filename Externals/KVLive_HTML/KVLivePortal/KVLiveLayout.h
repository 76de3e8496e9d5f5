// The portal screen's layouts: every element's frame in the tablet layout (landscape, 1024 x 768,
// the default) and in the phone layout (320 x 480, used when the window is taller than wide),
// scaled to the window.
#pragma once

#include "KVLivePortal/KVLivePageView.h"

#include <cstddef>

namespace kvlive {

enum PortalElement {
    kElContainer,
    kElContent,
    kElHeaderGrayBar,
    kElHeader,
    kElFooter,
    kElTitle,
    kElBack,
    kElBackLabel,
    kElClose,
    kElEdit,
    kElEditLabel,
    kElAddFriends,
    kElNewMessage,
    kElInfo,
    kElRecommend,
    kElInteract,
    kElFacebookFriends,  // the tablet header's social-network friends button
    kElTab0,             // tab buttons, Home Inbox Friends Games
    kElTab1,
    kElTab2,
    kElTab3,
    kElTabLabel0,
    kElTabLabel1,
    kElTabLabel2,
    kElTabLabel3,
    kElUnselected0,
    kElUnselected1,
    kElUnselected2,
    kElUnselected3,
    kElSelected,
    kElInboxBadge,
    kElFriendsBadge,
    kElGamesBadge,
    kElPage,     // every page's frame
    kElLoading,  // the loading picture
    kElSpinner,
    kElementCount
};

enum class PortalLayoutKind { kTablet, kPhone };

struct PortalLayoutRow {
    PortalElement element;
    const char* name;
    PageFrame tablet;
    PageFrame phone;
};

// The table, one row per element in PortalElement order.
const PortalLayoutRow* PortalLayoutTable();
// The layout's own size (1024 x 768 or 320 x 480).
PageFrame PortalLayoutSize(PortalLayoutKind kind);
// The phone layout when the window is taller than wide, else the tablet layout.
PortalLayoutKind PortalLayoutFor(int windowWidth, int windowHeight);
// An element's frame in the layout, scaled to the window.
PageFrame PortalFrame(PortalElement element, PortalLayoutKind kind, int windowWidth, int windowHeight);

// The tab icons sit in their button at x 31 and y = half the image height plus these offsets.
constexpr int kTabIconOffsetY[4] = {3, 10, 6, 8};

}  // namespace kvlive
