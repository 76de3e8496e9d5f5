/*
 * Builds a button sheet from an interaction setup and turns the tapped index into a portal page, a
 * message, a mail or a second question. Show keeps the setup, and both click handlers read it
 * again, since a tap brings nothing but an index. The order of the buttons in InteractionMenuFor
 * is therefore a contract with actionSheetClickedButtonAtIndex: change one and the other must
 * follow.
 */
#include "KVLivePortal/KVLiveInteraction.h"

#include "KVLivePortal/KVLiveTexts.h"
#include "KVLivePortal/KVLiveViewController.h"

namespace kvlive {

namespace {

enum TextRow {
    kOk = 2,
    kCancel = 13,
    kInteract = 14,
    kEmail = 15,
    kRecommendVia = 17,
    kSendMessage = 18,
    kCompareGames = 21,
    kInviteToPlay = 22,
    kDeleteFriend = 23,
    kAddAsFriend = 24,
    kRate = 25,
    kThumbsUp = 26,
    kThumbsDown = 27,
};

std::string Text(int row) { return PortalText(row); }

}  // namespace

std::string PortalIdValue(const std::string& id) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 127. A slash (0x2F) becomes
    // %2F and cannot split the path the id is put into.
    for (unsigned char c : id) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::optional<SheetMenu> InteractionMenuFor(const InteractionSetup& s) {
    SheetMenu m;
    if (s.recommendGame) {
        m.title = Text(kRecommendVia);
        m.buttons = {Text(kEmail), "Twitter", "Facebook"};
    } else if (s.interactFriend) {
        m.title = Text(kInteract);
        if (s.isFriend) {
            m.buttons = {Text(kInviteToPlay), Text(kSendMessage), Text(kCompareGames)};
            // The optional button moves Delete from index 3 to 4, which the click handler allows
            // for.
            if (s.showRate) m.buttons.push_back(Text(kRate));
            m.buttons.push_back(Text(kDeleteFriend));
        } else {
            m.buttons = {Text(kSendMessage), Text(kCompareGames)};
            if (s.showAddFriend) m.buttons.push_back(Text(kAddAsFriend));
        }
    } else {
        return std::nullopt;
    }
    m.buttons.push_back(Text(kCancel));
    // Cancel is always last: a friend's sheet with rating has six buttons, so its index is 5.
    m.cancelIndex = static_cast<int>(m.buttons.size()) - 1;
    return m;
}

void InteractViewController::Show(const InteractionSetup& setup) {
    viewShown = true;
    properties = setup;
    showActionSheet();
}

void InteractViewController::showActionSheet() {
    shownMenu = InteractionMenuFor(properties);
    if (!shownMenu) {
        // Takes back the flag Show has just set, as there is no sheet to display.
        viewShown = false;
        return;
    }
    if (menuPresenter) menuPresenter(*shownMenu);
}

void InteractViewController::OpenPage(const std::string& path) {
    // The address must be set first, because gotoUrlAddress is not given it.
    KVLiveViewController::SetPendingAddress(portal.BaseAddress() + path);
    portal.gotoUrlAddress(false);
}

void InteractViewController::actionSheetClickedButtonAtIndex(int index) {
    viewShown = false;
    // Only the sheet is dropped; properties stay for the action and for a later alert answer.
    shownMenu.reset();
    const InteractionSetup& p = properties;
    const std::string uid = PortalIdValue(p.userId);
    auto confirm = [&](SheetAlert a) {
        // Stored before presenting, so an answer given from inside the presenter already finds its
        // alert.
        shownAlert = a;
        if (alertPresenter) alertPresenter(a);
    };
    if (p.interactFriend) {
        if (p.isFriend) {
            if (index == 0) return OpenPage("/kvlive/challenges/create-challenge?challenged_user_id=" + uid);
            // The id goes over unencoded here; only ids placed in a page path use the encoded
            // form.
            if (index == 1) return portal.sendNewMessageToFriend(p.userId, p.userName);
            if (index == 2) return OpenPage("/kvlive/games/compare/uid/" + uid);
            if ((p.showRate && index == 3)) {
                return confirm({SheetAlert::kRating, Text(kRate), {Text(kThumbsUp), Text(kThumbsDown), Text(kCancel)}, -1});
            }
            if ((p.showRate && index == 4) || (!p.showRate && index == 3))
                return confirm({SheetAlert::kDelete, Text(kDeleteFriend), {Text(kCancel), Text(kOk)}, 0});
        } else {
            if (index == 0) return portal.sendNewMessageToFriend(p.userId, p.userName);
            if (index == 1) return OpenPage("/kvlive/games/compare/uid/" + uid);
            if (p.showAddFriend && index == 2) return OpenPage("/kvlive/account/add-friend/uid/" + uid);
        }
        return;
    }
    if (p.recommendGame) {
        const std::string gid = PortalIdValue(p.gameId);
        // Mail takes the raw game id and a path still holding its %@ mark, unlike the two pages
        // below.
        if (index == 0) return portal.sendMail(0, p.gameId, "/kvlive/games/recommend-via-mail/id/%@");
        if (index == 1) return OpenPage("/kvlive/games/recommend-via-twitter/id/" + gid);
        if (index == 2) return OpenPage("/kvlive/games/show-game/gid/" + gid + "/fb_send/yes");
    }
}

void InteractViewController::alertViewClickedButtonAtIndex(int index) {
    if (!shownAlert) return;
    // Copied before the reset, which destroys the stored alert; a second answer then finds none
    // and is ignored.
    const SheetAlert alert = *shownAlert;
    shownAlert.reset();
    const std::string uid = PortalIdValue(properties.userId);
    // three buttons: the rating
    if (alert.buttons.size() == 3) {
        // Thumbs up sends value 1 and thumbs down value 0; index 2, Cancel, does nothing.
        if (index == 0) return OpenPage("/kvlive/friends/evaluate/fid/" + uid + "/value/1/iDelete=1");
        if (index == 1) return OpenPage("/kvlive/friends/evaluate/fid/" + uid + "/value/0/iDelete=1");
        return;
    }
    // In the delete question Cancel is 0 and OK is 1. The two alerts are told apart by button
    // count alone, so a third button here would make it a rating.
    if (index == 1) OpenPage("/kvlive/friends/delete-friend/uid/" + uid);
}

}  // namespace kvlive
