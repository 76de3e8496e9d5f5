/*
 * Keeps the friends beside a picker table built from their names alone. A table position is used
 * as an index into listOfItems, so the list and the table must be replaced together and in the
 * same order.
 */
#include "KVLivePortal/KVLiveFriendsList.h"

namespace kvlive {
namespace {

std::vector<std::string> NamesOf(const std::vector<FriendsListItem>& items) {
    std::vector<std::string> names;
    for (const FriendsListItem& item : items) names.push_back(item.name);
    return names;
}

}  // namespace

FaceBookFriendsTableViewController::FaceBookFriendsTableViewController(PortalLayoutKind kind)
    : layout(kind), table(std::vector<std::string>{}, AddressBookPicker::NameMatch::Contains) {
    table.SetKeyboardKeptOnEnd(true);
}

void FaceBookFriendsTableViewController::setListOfItems(std::vector<FriendsListItem> items) {
    listOfItems = std::move(items);
    // A new table replaces the old one, so the keyboard setting has to be made again.
    table = AddressBookPicker(NamesOf(listOfItems), AddressBookPicker::NameMatch::Contains);
    table.SetKeyboardKeptOnEnd(true);
}

PageFrame FaceBookFriendsTableViewController::ViewFrame() const {
    return layout == PortalLayoutKind::kPhone ? PageFrame{0, 0, 320, 480} : PageFrame{0, 0, 768, 1024};
}

PageFrame FaceBookFriendsTableViewController::NavigationBarFrame() const { return {0, 0, ViewFrame().width, 50}; }

PageFrame FaceBookFriendsTableViewController::SearchBarFrame() const { return {0, 50, ViewFrame().width, 50}; }

PageFrame FaceBookFriendsTableViewController::TableFrame() const { return {0, 100, ViewFrame().width, 380}; }

PageFrame FaceBookFriendsTableViewController::OverlayFrame() const {
    const PageFrame view = ViewFrame();
    const int top = TableFrame().y;
    // Reaches the bottom of the view: 480 - 100 = 380 high on the phone, 1024 - 100 = 924 on the
    // tablet.
    return {0, top, view.width, view.height - top};
}

const FriendsListItem* FaceBookFriendsTableViewController::ItemAt(int section, int row) const {
    // A negative position means no row. The pointer returned points into listOfItems and does not
    // outlive the next setListOfItems.
    const int at = table.PersonAt(section, row);
    if (at < 0 || static_cast<size_t>(at) >= listOfItems.size()) return nullptr;
    return &listOfItems[static_cast<size_t>(at)];
}

bool FaceBookFriendsTableViewController::ChooseRow(int section, int row) const {
    return table.RowsSelectable() && ItemAt(section, row) != nullptr;
}

void FaceBookFriendsTableViewController::goBack() {
    viewShown = false;
    // The tablet layout only hides the list; the callback may be unset.
    if (layout == PortalLayoutKind::kPhone && portalBack) portalBack();
}

}  // namespace kvlive
