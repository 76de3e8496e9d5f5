// The interaction sheet: its menus by mode and flags, the confirmations, and what each choice
// opens — portal pages (as the loopback portal receives them), the message screen or the mail
// screen through the companion screens.
#include "Externals/KVLivePortal/ControllerFixture.h"

#include "KVLivePortal/KVLiveExtraScreens.h"
#include "KVLivePortal/KVLiveInteraction.h"

#include <gtest/gtest.h>

namespace portal_test {
namespace {

using kvlive::InteractionSetup;
using kvlive::PortalText;

InteractionSetup User(bool isFriend, bool rate, bool add) {
    InteractionSetup s;
    s.interactFriend = true;
    s.isFriend = isFriend;
    s.showRate = rate;
    s.showAddFriend = add;
    return s;
}

TEST(InteractionMenuTest, ButtonTablesByModeAndFlags) {
    InteractionSetup game;
    game.recommendGame = true;
    struct Row {
        InteractionSetup setup;
        int titleRow;
        std::vector<std::string> buttons;
    } rows[] = {
        {game, 17, {"Email", "Twitter", "Facebook", "Cancel"}},
        {User(true, true, false), 14, {"Invite to play", "Send Message", "Compare Games", "Rate", "Delete Friend", "Cancel"}},
        {User(true, false, true), 14, {"Invite to play", "Send Message", "Compare Games", "Delete Friend", "Cancel"}},
        {User(false, true, true), 14, {"Send Message", "Compare Games", "Add as friend", "Cancel"}},
        {User(false, false, false), 14, {"Send Message", "Compare Games", "Cancel"}},
    };
    for (const Row& r : rows) {
        auto menu = kvlive::InteractionMenuFor(r.setup);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->title, PortalText(r.titleRow));
        EXPECT_EQ(menu->buttons, r.buttons);
        EXPECT_EQ(menu->cancelIndex, static_cast<int>(r.buttons.size()) - 1);
    }
    EXPECT_FALSE(kvlive::InteractionMenuFor(InteractionSetup{}));
    // texts follow the portal language, the two service names do not
    kvlive::SetPortalLanguage(2);
    auto german = kvlive::InteractionMenuFor(game);
    kvlive::SetPortalLanguage(0);
    ASSERT_TRUE(german);
    EXPECT_EQ(german->title, kvlive::PortalTextIn(17, 2));
    EXPECT_NE(german->title, "Recommend game via");
    EXPECT_EQ(german->buttons[1], "Twitter");
    EXPECT_EQ(german->buttons[2], "Facebook");
}

TEST(InteractionMenuTest, IdsArePercentEncodedForAddresses) {
    EXPECT_EQ(kvlive::PortalIdValue("12345"), "12345");
    EXPECT_EQ(kvlive::PortalIdValue("a-b_c.d~"), "a-b_c.d~");
    EXPECT_EQ(kvlive::PortalIdValue("a/b?c#d&e=f%g h"), "a%2Fb%3Fc%23d%26e%3Df%25g%20h");
    EXPECT_EQ(kvlive::PortalIdValue("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(kvlive::PortalIdValue(""), "");
}

class InteractionTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        screens.SetOtherScreens(&others);
        screens.Interaction().SetPresenters([this](const kvlive::SheetMenu& m) { menus.push_back(m); },
                                            [this](const kvlive::SheetAlert& a) { alertsShown.push_back(a); });
        controller.SetCompanions(&screens);
        Start();
        for (const char* path : {"/kvlive/challenges/create-challenge", "/kvlive/games/compare/uid/u%2F7",
                                 "/kvlive/account/add-friend/uid/u%2F7", "/kvlive/games/recommend-via-twitter/id/g9",
                                 "/kvlive/games/show-game/gid/g9/fb_send/yes",
                                 "/kvlive/friends/evaluate/fid/u%2F7/value/1/iDelete=1",
                                 "/kvlive/friends/evaluate/fid/u%2F7/value/0/iDelete=1",
                                 "/kvlive/friends/delete-friend/uid/u%2F7"})
            server.SetPage(path, PortalPageHtml("done"));
    }
    // A friend's page with its flags; the interact button shows the sheet.
    void Interact(bool isFriend, bool rate, bool add) {
        server.SetPage("/kvlive/friend/", PortalPageHtml("Friend", {{"iUserId", "\"u/7\""},
                                                                   {"sUserName", "\"Ann Lee\""},
                                                                   {"bIsFriend", isFriend ? "1" : "0"},
                                                                   {"bShowEvaluate", rate ? "1" : "0"},
                                                                   {"bShowAdd", add ? "1" : "0"}}));
        KVLiveViewController::SetPendingAddress(server.Base() + "/kvlive/friend/");
        controller.gotoUrlAddress(false);
        ASSERT_TRUE(Settle());
        controller.friendInteract();
        ASSERT_TRUE(screens.Interaction().ViewShown());
    }
    void Recommend() {
        server.SetPage("/kvlive/game/", PortalPageHtml("Game", {{"iGameId", "\"g9\""}, {"sGameName", "\"Racer\""}}));
        KVLiveViewController::SetPendingAddress(server.Base() + "/kvlive/game/");
        controller.gotoUrlAddress(false);
        ASSERT_TRUE(Settle());
        controller.recommendGame();
        ASSERT_TRUE(screens.Interaction().ViewShown());
    }
    // The targets the server received after the given count.
    std::vector<std::string> TargetsAfter(size_t before) {
        Settle();
        std::vector<std::string> t = server.Targets();
        return std::vector<std::string>(t.begin() + static_cast<long>(std::min(before, t.size())), t.end());
    }

    kvlive::RecordingPortalCompanions others;
    kvlive::PortalExtraScreens screens{controller};
    std::vector<kvlive::SheetMenu> menus;
    std::vector<kvlive::SheetAlert> alertsShown;
};

TEST_F(InteractionTest, EachChoiceOpensItsPageOrScreenAndRemovesTheSheet) {
    const std::string none;
    struct Row {
        const char* what;
        bool isFriend, rate, add;
        int index;
        std::string target;  // the page the portal is asked for
        std::string call;    // or the companion screen called
    } rows[] = {
        // the client writes the query itself: '/' may stand in a query value
        {"invite", true, false, false, 0, "/kvlive/challenges/create-challenge?challenged_user_id=u/7", none},
        {"message to a friend", true, false, false, 1, none, "message to u/7 Ann Lee"},
        {"compare", true, true, false, 2, "/kvlive/games/compare/uid/u%2F7", none},
        {"cancel without rating", true, false, false, 4, none, none},
        {"cancel with rating", true, true, false, 5, none, none},
        {"message to a non-friend", false, false, true, 0, none, "message to u/7 Ann Lee"},
        {"compare a non-friend", false, false, false, 1, "/kvlive/games/compare/uid/u%2F7", none},
        {"add", false, false, true, 2, "/kvlive/account/add-friend/uid/u%2F7", none},
        {"cancel of three buttons", false, false, false, 2, none, none},
    };
    for (const Row& r : rows) {
        Interact(r.isFriend, r.rate, r.add);
        others.calls.clear();
        const size_t before = server.Targets().size();
        screens.Interaction().actionSheetClickedButtonAtIndex(r.index);
        EXPECT_FALSE(screens.Interaction().ViewShown()) << r.what;
        EXPECT_TRUE(alertsShown.empty()) << r.what;
        std::vector<std::string> got = TargetsAfter(before);
        if (r.target.empty()) {
            EXPECT_TRUE(got.empty()) << r.what << ": " << (got.empty() ? "" : got[0]);
        } else {
            ASSERT_EQ(got.size(), 1u) << r.what;
            EXPECT_EQ(got[0], r.target) << r.what;
        }
        std::vector<std::string> calls;
        for (const std::string& c : others.calls)
            if (c.rfind("message", 0) == 0) calls.push_back(c);
        if (r.call.empty()) EXPECT_TRUE(calls.empty()) << r.what;
        else EXPECT_EQ(calls, std::vector<std::string>{r.call}) << r.what;
    }
    EXPECT_EQ(others.messages.back().form, kvlive::NewMessageForm::kToFriend);
    EXPECT_FALSE(others.messages.back().allowAddRecipients);
}

TEST_F(InteractionTest, AnIdWithQueryCharactersStaysOneValue) {
    server.SetPage("/kvlive/odd/", PortalPageHtml("Odd", {{"iUserId", "\"x&y=1#z\""}, {"bIsFriend", "1"}}));
    KVLiveViewController::SetPendingAddress(server.Base() + "/kvlive/odd/");
    controller.gotoUrlAddress(false);
    ASSERT_TRUE(Settle());
    controller.friendInteract();
    server.SetPage("/kvlive/games/compare/uid/x%26y%3D1%23z", PortalPageHtml("done"));
    size_t before = server.Targets().size();
    screens.Interaction().actionSheetClickedButtonAtIndex(0);
    EXPECT_EQ(TargetsAfter(before),
              std::vector<std::string>{"/kvlive/challenges/create-challenge?challenged_user_id=x%26y%3D1%23z"});
    KVLiveViewController::SetPendingAddress(server.Base() + "/kvlive/odd/");
    controller.gotoUrlAddress(false);
    ASSERT_TRUE(Settle());
    controller.friendInteract();
    before = server.Targets().size();
    screens.Interaction().actionSheetClickedButtonAtIndex(2);
    EXPECT_EQ(TargetsAfter(before), std::vector<std::string>{"/kvlive/games/compare/uid/x%26y%3D1%23z"});
}

TEST_F(InteractionTest, TheSheetShowsTheMenuForThePage) {
    Interact(true, false, false);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].buttons.size(), 5u);
    EXPECT_EQ(menus[0].buttons[3], "Delete Friend");
    EXPECT_EQ(menus[0].cancelIndex, 4);
    EXPECT_EQ(screens.InteractionUserName(), std::optional<std::string>("Ann Lee"));
    screens.Interaction().actionSheetClickedButtonAtIndex(4);
    Interact(true, true, false);
    EXPECT_EQ(menus.back().buttons[4], "Delete Friend");
    EXPECT_EQ(menus.back().buttons[3], "Rate");
}

TEST_F(InteractionTest, TheRatingConfirmationAndItsOrdinaryCancel) {
    struct Row {
        int answer;
        std::string target;
    } rows[] = {{0, "/kvlive/friends/evaluate/fid/u%2F7/value/1/iDelete=1"},
                {1, "/kvlive/friends/evaluate/fid/u%2F7/value/0/iDelete=1"},
                {2, ""}};
    for (const Row& r : rows) {
        Interact(true, true, false);
        alertsShown.clear();
        screens.Interaction().actionSheetClickedButtonAtIndex(3);
        EXPECT_FALSE(screens.Interaction().ViewShown());
        ASSERT_EQ(alertsShown.size(), 1u);
        const kvlive::SheetAlert& a = alertsShown[0];
        EXPECT_EQ(a.kind, kvlive::SheetAlert::kRating);
        EXPECT_EQ(a.message, "Rate");
        EXPECT_EQ(a.buttons, (std::vector<std::string>{"Thumbs up", "Thumbs down", "Cancel"}));
        EXPECT_EQ(a.cancelIndex, -1);  // Cancel is an ordinary third button
        const size_t before = server.Targets().size();
        screens.Interaction().alertViewClickedButtonAtIndex(r.answer);
        std::vector<std::string> got = TargetsAfter(before);
        if (r.target.empty()) EXPECT_TRUE(got.empty());
        else EXPECT_EQ(got, std::vector<std::string>{r.target});
        EXPECT_FALSE(screens.Interaction().ShownAlert());
    }
}

TEST_F(InteractionTest, TheDeleteConfirmationFromEitherMenu) {
    struct Row {
        bool rate;
        int index, answer;
        std::string target;
    } rows[] = {{false, 3, 1, "/kvlive/friends/delete-friend/uid/u%2F7"},
                {true, 4, 1, "/kvlive/friends/delete-friend/uid/u%2F7"},
                {false, 3, 0, ""}};
    for (const Row& r : rows) {
        Interact(true, r.rate, false);
        alertsShown.clear();
        screens.Interaction().actionSheetClickedButtonAtIndex(r.index);
        ASSERT_EQ(alertsShown.size(), 1u);
        EXPECT_EQ(alertsShown[0].kind, kvlive::SheetAlert::kDelete);
        EXPECT_EQ(alertsShown[0].message, "Delete Friend");
        EXPECT_EQ(alertsShown[0].buttons, (std::vector<std::string>{"Cancel", "OK"}));
        EXPECT_EQ(alertsShown[0].cancelIndex, 0);
        const size_t before = server.Targets().size();
        screens.Interaction().alertViewClickedButtonAtIndex(r.answer);
        std::vector<std::string> got = TargetsAfter(before);
        if (r.target.empty()) EXPECT_TRUE(got.empty());
        else EXPECT_EQ(got, std::vector<std::string>{r.target});
    }
}

TEST_F(InteractionTest, TheRecommendationMenuChoices) {
    struct Row {
        int index;
        std::string target, call;
    } rows[] = {{0, "", "mail recommend g9 /kvlive/games/recommend-via-mail/id/%@"},
                {1, "/kvlive/games/recommend-via-twitter/id/g9", ""},
                {2, "/kvlive/games/show-game/gid/g9/fb_send/yes", ""},
                {3, "", ""}};
    for (const Row& r : rows) {
        Recommend();
        others.calls.clear();
        const size_t before = server.Targets().size();
        screens.Interaction().actionSheetClickedButtonAtIndex(r.index);
        EXPECT_FALSE(screens.Interaction().ViewShown());
        std::vector<std::string> got = TargetsAfter(before);
        if (r.target.empty()) EXPECT_TRUE(got.empty()) << r.index;
        else EXPECT_EQ(got, std::vector<std::string>{r.target});
        if (r.call.empty()) EXPECT_TRUE(others.calls.empty()) << r.index;
        else EXPECT_EQ(others.calls, std::vector<std::string>{r.call});
    }
    // the mail screen gets the template with its "%@" still in it
    EXPECT_EQ(others.mails.back().url, "/kvlive/games/recommend-via-mail/id/%@");
    EXPECT_EQ(others.mails.back().gameId, "g9");
}

}  // namespace
}  // namespace portal_test
