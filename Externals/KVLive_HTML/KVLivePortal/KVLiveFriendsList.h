// The social-network friends list: the friends (sorted by name) in the address-book picker's 27
// letter sections with its side index, search (the name containing the text, case and accents
// ignored) and dimming overlay; a navigation bar "Facebook friends" with Back over a search bar and
// the table. Rows may be chosen, which does nothing.
#pragma once

#include "KVLivePortal/KVLiveAddressPicker.h"
#include "KVLivePortal/KVLiveLayout.h"
#include "KVLivePortal/KVLivePageView.h"

#include <functional>
#include <string>
#include <vector>

namespace kvlive {

struct FriendsListItem {
    std::string uid;
    std::string name;
    bool hasPicture = false;  // false: none (the null marker, or it could not be fetched)
    std::string picture;      // the picture's file bytes
};

class FaceBookFriendsTableViewController {
public:
    static constexpr int kPictureSize = 40;
    static constexpr int kRowHeight = 60;

    explicit FaceBookFriendsTableViewController(PortalLayoutKind layout);

    void setListOfItems(std::vector<FriendsListItem> items);
    const std::vector<FriendsListItem>& ListOfItems() const { return listOfItems; }

    // Screen frames of the layout.
    PageFrame ViewFrame() const;
    PageFrame NavigationBarFrame() const;
    PageFrame SearchBarFrame() const;
    PageFrame TableFrame() const;
    // The overlay covers the view from the table's top.
    PageFrame OverlayFrame() const;
    static const char* Title() { return "Facebook friends"; }
    static const char* BackTitle() { return "Back"; }

    // Table answers (as the picker's).
    const AddressBookPicker& Table() const { return table; }
    int SectionCount() const { return table.SectionCount(); }
    std::string SectionTitle(int section) const { return table.SectionTitle(section); }
    std::vector<std::string> IndexTitles() const { return table.IndexTitles(); }
    int RowCount(int section) const { return table.RowCount(section); }
    std::string RowText(int section, int row) const { return table.RowText(section, row); }
    // The friend at a row, or null.
    const FriendsListItem* ItemAt(int section, int row) const;
    // A tap on a row: nothing happens (true when a row was there to choose).
    bool ChooseRow(int section, int row) const;

    void BeginSearch() { table.BeginSearch(); }
    void SetSearchText(const std::string& text) { table.SetSearchText(text); }
    void TapOverlay() { table.TapOverlay(); }
    void EndSearch() { table.EndSearch(); }

    // Back: the list leaves the screen (the phone layout also takes the portal back a page).
    void goBack();
    void SetPortalBack(std::function<void()> back) { portalBack = std::move(back); }
    bool ViewShown() const { return viewShown; }
    void Show() { viewShown = true; }
    PortalLayoutKind Layout() const { return layout; }

private:
    PortalLayoutKind layout;
    std::vector<FriendsListItem> listOfItems;
    AddressBookPicker table;
    std::function<void()> portalBack;
    bool viewShown = false;
};

}  // namespace kvlive
