// The social-network friends list: frames of both layouts, the letter sections by the plain name,
// the search for a part of the name with its overlay, the keyboard kept when the search ends,
// choices that do nothing, Back, and the list the portal opens (pictures, a new list each time).
#include "Externals/KVLivePortal/ControllerFixture.h"

#include "KVLivePortal/KVLiveExtraScreens.h"
#include "KVLivePortal/KVLiveFriendsList.h"

#include <gtest/gtest.h>

namespace portal_test {
namespace {

using kvlive::FaceBookFriendsTableViewController;
using kvlive::FriendsListItem;
using kvlive::PortalLayoutKind;

FriendsListItem F(const char* uid, const char* name) { return {uid, name, false, {}}; }

int SectionNamed(const FaceBookFriendsTableViewController& l, const std::string& title) {
    for (int s = 0; s < l.SectionCount(); ++s)
        if (l.SectionTitle(s) == title) return s;
    return -1;
}

std::vector<std::string> Rows(const FaceBookFriendsTableViewController& l, int section) {
    std::vector<std::string> out;
    for (int r = 0; r < l.RowCount(section); ++r) out.push_back(l.RowText(section, r));
    return out;
}

bool Same(const kvlive::PageFrame& a, const kvlive::PageFrame& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(FriendsList, FramesOfBothLayouts) {
    struct Case {
        PortalLayoutKind layout;
        kvlive::PageFrame view, bar, search, table, overlay;
    } cases[] = {
        {PortalLayoutKind::kTablet, {0, 0, 768, 1024}, {0, 0, 768, 50}, {0, 50, 768, 50}, {0, 100, 768, 380},
         {0, 100, 768, 924}},
        {PortalLayoutKind::kPhone, {0, 0, 320, 480}, {0, 0, 320, 50}, {0, 50, 320, 50}, {0, 100, 320, 380},
         {0, 100, 320, 380}},
    };
    for (const Case& c : cases) {
        FaceBookFriendsTableViewController l(c.layout);
        EXPECT_TRUE(Same(l.ViewFrame(), c.view));
        EXPECT_TRUE(Same(l.NavigationBarFrame(), c.bar));
        EXPECT_TRUE(Same(l.SearchBarFrame(), c.search));
        EXPECT_TRUE(Same(l.TableFrame(), c.table));
        EXPECT_TRUE(Same(l.OverlayFrame(), c.overlay));
    }
    EXPECT_STREQ(FaceBookFriendsTableViewController::Title(), "Facebook friends");
    EXPECT_STREQ(FaceBookFriendsTableViewController::BackTitle(), "Back");
}

TEST(FriendsList, SectionsByTheNameAsItIs) {
    FaceBookFriendsTableViewController l(PortalLayoutKind::kTablet);
    EXPECT_EQ(l.SectionCount(), 27);  // also while empty
    l.setListOfItems({F("9", ""), F("1", "amy"), F("2", "\xC3\x89" "mile"), F("3", "eve"), F("4", "Zed"),
                      F("5", "3D Dan")});
    ASSERT_EQ(l.IndexTitles().size(), 27u);
    struct Case {
        const char* section;
        std::vector<std::string> rows;
    } cases[] = {
        {"A", {"amy"}}, {"E", {"\xC3\x89" "mile", "eve"}}, {"Z", {"Zed"}}, {"#", {"", "3D Dan"}}, {"N", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Rows(l, SectionNamed(l, c.section)), c.rows) << c.section;
    // a nameless friend is listed with no text, not as "No Name"
    const FriendsListItem* nameless = l.ItemAt(SectionNamed(l, "#"), 0);
    ASSERT_NE(nameless, nullptr);
    EXPECT_EQ(nameless->uid, "9");
    EXPECT_EQ(l.ItemAt(SectionNamed(l, "Z"), 0)->uid, "4");
}

TEST(FriendsList, SearchFindsAPartOfTheNameIgnoringCaseAndAccents) {
    FaceBookFriendsTableViewController l(PortalLayoutKind::kPhone);
    l.setListOfItems({F("1", "Ann Lee"), F("2", "Bo Leeds"), F("3", "\xC3\x89lise"), F("4", "Zed")});
    struct Case {
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {"lee", {"Ann Lee", "Bo Leeds"}}, {"LEEDS", {"Bo Leeds"}}, {"elis", {"\xC3\x89lise"}},
        {"\xC3\xA9lis", {"\xC3\x89lise"}}, {"ed", {"Bo Leeds", "Zed"}}, {"q", {}},
    };
    l.BeginSearch();
    for (const Case& c : cases) {
        l.SetSearchText(c.text);
        ASSERT_EQ(l.SectionCount(), 1) << c.text;
        EXPECT_TRUE(l.IndexTitles().empty());
        EXPECT_EQ(Rows(l, 0), c.found) << c.text;
        EXPECT_FALSE(l.Table().OverlayShown());
    }
    l.SetSearchText("zed");
    ASSERT_NE(l.ItemAt(0, 0), nullptr);
    EXPECT_EQ(l.ItemAt(0, 0)->uid, "4");
}

TEST(FriendsList, TheOverlayAndTheEndOfASearch) {
    FaceBookFriendsTableViewController l(PortalLayoutKind::kTablet);
    l.setListOfItems({F("1", "Ann"), F("2", "Bo")});
    struct Step {
        const char* what;
        std::function<void()> act;
        bool searching, overlay, selectable, keyboard;
        int sections;
    } steps[] = {
        {"begin", [&] { l.BeginSearch(); }, true, true, false, true, 1},
        {"typed", [&] { l.SetSearchText("b"); }, true, false, true, true, 1},
        {"emptied", [&] { l.SetSearchText(""); }, false, true, false, true, 27},
        {"overlay tapped", [&] { l.TapOverlay(); }, false, false, true, false, 27},
        {"begin again", [&] { l.BeginSearch(); }, true, true, false, true, 1},
        {"typed again", [&] { l.SetSearchText("an"); }, true, false, true, true, 1},
        // the list keeps the keyboard when the field stops editing
        {"editing ends", [&] { l.EndSearch(); }, false, false, true, true, 27},
    };
    for (const Step& s : steps) {
        s.act();
        SCOPED_TRACE(s.what);
        EXPECT_EQ(l.Table().Searching(), s.searching);
        EXPECT_EQ(l.Table().OverlayShown(), s.overlay);
        EXPECT_EQ(l.Table().RowsSelectable(), s.selectable);
        EXPECT_EQ(l.Table().SearchHasKeyboard(), s.keyboard);
        EXPECT_EQ(l.SectionCount(), s.sections);
    }
    EXPECT_FALSE(l.Table().OverlayExists());
}

class FriendsListScreen : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        screens.SetOtherScreens(&others);
        controller.SetCompanions(&screens);
        Start();
    }
    kvlive::RecordingPortalCompanions others;
    kvlive::PortalExtraScreens screens{controller};
};

TEST_F(FriendsListScreen, ChoosingARowDoesNothingAndBackClosesTheList) {
    screens.ShowFriendsList({{"7", "Cy"}, {"8", "Al"}});
    FaceBookFriendsTableViewController* list = screens.FriendsList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->ViewShown());
    EXPECT_TRUE(others.friendsLists.empty());  // not handed on
    const size_t requests = server.Targets().size();
    const size_t pages = controller.PageCount();
    EXPECT_TRUE(list->ChooseRow(SectionNamed(*list, "C"), 0));
    EXPECT_FALSE(list->ChooseRow(SectionNamed(*list, "B"), 0));  // no row there
    for (int i = 0; i < 5; ++i) controller.Update();
    EXPECT_EQ(server.Targets().size(), requests);
    EXPECT_EQ(controller.PageCount(), pages);
    EXPECT_TRUE(others.calls.empty());
    EXPECT_TRUE(list->ViewShown());
    EXPECT_FALSE(list->Table().RowChecked(SectionNamed(*list, "C"), 0));
    list->goBack();
    EXPECT_FALSE(list->ViewShown());
    EXPECT_EQ(controller.PageCount(), pages);  // the tablet list only leaves
    // a new list each time
    screens.ShowFriendsList({{"9", "Bea"}});
    ASSERT_NE(screens.FriendsList(), nullptr);
    EXPECT_TRUE(screens.FriendsList()->ViewShown());
    EXPECT_EQ(screens.FriendsList()->ListOfItems().size(), 1u);
}

TEST_F(FriendsListScreen, ThePhoneListsBackAlsoTakesThePortalBackAPage) {
    controller.SetWindowSize(320, 480);
    Open("/kvlive/two/", "two");
    const size_t pages = controller.PageCount();
    ASSERT_GE(pages, 2u);
    screens.ShowFriendsList({{"1", "Al"}});
    ASSERT_EQ(screens.FriendsList()->Layout(), PortalLayoutKind::kPhone);
    EXPECT_TRUE(Same(screens.FriendsList()->ViewFrame(), {0, 0, 320, 480}));
    screens.FriendsList()->goBack();
    EXPECT_FALSE(screens.FriendsList()->ViewShown());
    EXPECT_EQ(controller.PageCount(), pages - 1);
}

}  // namespace
}  // namespace portal_test
