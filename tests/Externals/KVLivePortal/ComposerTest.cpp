// The composers against the loopback portal: the message screen's friend page and post, the mail
// screen's preview page, typed and picked recipients and its post.
#include "Externals/KVLivePortal/ControllerFixture.h"

#include "KVLivePortal/KVLiveComposers.h"
#include "platform/device/Documents.h"

#include <functional>
#include <string>
#include <vector>

namespace portal_test {
namespace {

using kvlive::AddressBookEntry;
using kvlive::PortalMailScreen;
using kvlive::PortalMessageScreen;
using kvlive::PortalText;

// Joins the controller to real composers as its companions, so that a call such as sendNewMessage
// on the controller opens a screen whose requests reach the loopback server.
class ComposerTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        // Set before Start, so the controller has the composers as companions from its first page
        // on.
        controller.SetCompanions(&composers);
        Start();
    }

    // Each pass updates the controller and then the composers before it asks for the condition, so
    // done does not judge a state from before the first update.
    bool Pump(const std::function<bool()>& done, int ms = 30000) {
        return online_test::WaitUntil(
            [&] {
                controller.Update();
                composers.Update();
                return done();
            },
            ms);
    }
    // Updates until nothing loads or posts any more.
    bool Settle() {
        // Hides the fixture's own Settle for the tests derived from here. A screen is null until
        // it has been opened once and its page may be null as well, hence the checks before each
        // use. Sending counts as busy, so a test that settles after Send sees the outcome of the
        // post.
        return Pump([&] {
            for (size_t i = 0; i < controller.PageCount(); ++i)
                if (controller.Page(i)->IsLoading()) return false;
            if (PortalMessageScreen* m = composers.MessageScreen())
                if (m->Sending() || (m->FriendPage() && m->FriendPage()->IsLoading())) return false;
            if (PortalMailScreen* m = composers.MailScreen())
                if (m->Sending() || (m->PreviewPage() && m->PreviewPage()->IsLoading())) return false;
            return true;
        });
    }
    // Compares the path without its query, so "/kvlive/friends/?select=yes" counts as a request to
    // "/kvlive/friends/". Without a question mark find gives npos and substr keeps the whole
    // target.
    std::vector<online_test::RecordedRequest> RequestsTo(const std::string& path) {
        std::vector<online_test::RecordedRequest> out;
        for (const auto& r : server.Requests())
            if (r.target.substr(0, r.target.find('?')) == path) out.push_back(r);
        return out;
    }

    // Valid only after the controller has opened the screen; before that the pointer behind it is
    // null.
    PortalMessageScreen& Message() { return *composers.MessageScreen(); }
    PortalMailScreen& Mail() { return *composers.MailScreen(); }

    // The friend page with links naming friends, the way back and a link that names nobody.
    void ServeFriends() {
        // The tests pick links by position, so the order matters: 0 is Ann, 1 is Bo, 2 leads back
        // and 3 names nobody.
        server.SetPage("/kvlive/friends/",
                       PortalPageHtml("Friends", {},
                                      {{server.Base() + "/kvlive/friends/pick?user_name=Ann%20Lee&user_id=7", "Ann"},
                                       {server.Base() + "/kvlive/friends/pick?user_name=Bo&user_id=8", "Bo"},
                                       {server.Base() + "/kvlive/SIGNAL-BACK", "Back"},
                                       {server.Base() + "/kvlive/friends/other?user_id=1", "Nobody"}}));
    }
    // Waits for the page before it taps, because its links exist only once it has loaded. A failed
    // ASSERT here leaves just this helper, and the calling test goes on.
    void PickFriend(size_t link) {
        Message().ShowFriends();
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(Message().FriendPageShown());
        Message().FriendPage()->TapLink(link);
    }

    // Declared before the composers, which are constructed with it and go on reading it: the tests
    // fill book.people later and the screens see the new people.
    kvlive::InMemoryAddressBook book;
    kvlive::PortalComposers composers{controller, book};
};

// The text is checked before the recipients: with both missing, the alert is row 11 for the text
// and not row 9.
TEST_F(ComposerTest, TheAlertsOfAnEmptyMessageAndOfNoRecipient) {
    ServeFriends();
    struct Case {
        const char* text;
        bool recipient;
        int row;
    } cases[] = {{"", false, 11}, {"", true, 11}, {"hello", false, 9}};
    for (const Case& c : cases) {
        alerts.clear();
        // Opening a free message again clears the recipients of the round before, so the case
        // without a recipient holds although Ann was just picked. The screen object itself is
        // reused, as the count of one at the end shows.
        controller.sendNewMessage(nullptr);
        if (c.recipient) PickFriend(0);
        Message().SetText(c.text);
        Message().Send();
        ASSERT_EQ(alerts.size(), 1u) << c.text;
        EXPECT_EQ(alerts[0].message, PortalText(c.row));
        EXPECT_EQ(alerts[0].button, "OK");
        EXPECT_TRUE(Message().Shown());
        // A refused Send must leave the typed text as it was.
        EXPECT_EQ(Message().Text(), c.text);
    }
    EXPECT_TRUE(RequestsTo(PortalMessageScreen::kSendPath).empty());
    EXPECT_EQ(composers.messageScreensMade, 1);
}

TEST_F(ComposerTest, FriendsPickedTwiceArePostedTwiceAndTheTextArrivesWhole) {
    ServeFriends();
    server.SetPage(PortalMessageScreen::kSendPath, PortalPageHtml("ok"));
    server.SetPage(PortalMessageScreen::kSentPath, PortalPageHtml("Sent"));
    controller.sendNewMessage(nullptr);
    EXPECT_EQ(controller.ContainerSlideKey(), "sendsms");
    EXPECT_TRUE(Message().AddControlsShown());
    PickFriend(0);
    // The page's request carried the device's identifier; the close button went with the load.
    std::vector<online_test::RecordedRequest> pages = RequestsTo("/kvlive/friends/");
    ASSERT_FALSE(pages.empty());
    EXPECT_NE(pages.back().target.find("select=yes&udid=" + platform::device::installIdentifier()), std::string::npos)
        << pages.back().target;
    EXPECT_FALSE(Message().FriendPageShown());
    PickFriend(1);
    PickFriend(0);
    // Names and ids are two lists kept in step, in the order of the picks and with duplicates. The
    // name stays as the link spelled it, with %20 not turned into a space.
    EXPECT_EQ(Message().Names(), (std::vector<std::string>{"Ann%20Lee", "Bo", "Ann%20Lee"}));
    EXPECT_EQ(Message().UserIds(), (std::vector<std::string>{"7", "8", "7"}));
    ASSERT_EQ(Message().Row().Bubbles().size(), 3u);
    EXPECT_EQ(Message().Row().Bubbles()[0].frame.x, 40);

    Message().SetText("fish & chips = 5+5 % \xC3\xA9t\xC3\xA9");
    Message().Send();
    // No update has run since Send, so the reply cannot have been handled yet: the screen is still
    // up and the sent page has not been asked for.
    EXPECT_TRUE(Message().Sending());
    EXPECT_TRUE(Message().Shown());
    EXPECT_TRUE(RequestsTo(PortalMessageScreen::kSentPath).empty());
    ASSERT_TRUE(Settle());
    std::vector<online_test::RecordedRequest> posts = RequestsTo(PortalMessageScreen::kSendPath);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    // Each recipient is a field of its own and the body begins with an ampersand. In the text &,
    // =, + and % are escaped, since they would otherwise split or change the field, and the two
    // UTF-8 bytes of each accented letter become %C3%A9, while spaces stay as they are.
    EXPECT_EQ(posts[0].body,
              "&user_id[]=7&user_id[]=8&user_id[]=7&message=fish %26 chips %3D 5%2B5 %25 %C3%A9t%C3%A9");
    // The post carries the session cookie of the portal, so it is sent as the same visitor as the
    // pages.
    EXPECT_NE(posts[0].Field("Cookie").find(PortalWebServer::kSessionCookie), std::string::npos);
    // Only after the reply: the screen leaves and the sent page replaces the stack.
    EXPECT_FALSE(Message().Shown());
    EXPECT_TRUE(Message().Closing().active || !Message().Shown());
    ASSERT_EQ(RequestsTo(PortalMessageScreen::kSentPath).size(), 1u);
    // The sent page is not pushed on top of the others but stands alone, so there is no way back
    // to the page under the composer.
    EXPECT_EQ(controller.PageCount(), 1u);
    EXPECT_EQ(controller.TopPage()->Evaluate("document.title"), "Sent");
    EXPECT_TRUE(alerts.empty());
}

TEST_F(ComposerTest, AFailedPostKeepsTheScreenWithItsRecipientsAndText) {
    ServeFriends();
    server.SetPage(PortalMessageScreen::kSentPath, PortalPageHtml("Sent"));
    struct Case {
        const char* name;
        int status;  // 0: no page (404)
    } cases[] = {{"server error", 500}, {"refused", 403}, {"missing", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.status) server.SetPage(PortalMessageScreen::kSendPath, online_test::PortalPage{"no", c.status});
        // The alerts add up over the test, so each round starts from an empty list to count just
        // its own.
        alerts.clear();
        controller.sendNewMessage(nullptr);
        PickFriend(1);
        Message().SetText("hi");
        Message().Send();
        ASSERT_TRUE(Settle());
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, PortalText(kvlive::kTextNoConnection));
        EXPECT_TRUE(Message().Shown());
        EXPECT_EQ(Message().Text(), "hi");
        // Text and recipients both survive, so the player can press Send again without picking
        // anybody anew.
        EXPECT_EQ(Message().UserIds(), std::vector<std::string>{"8"});
        EXPECT_TRUE(Message().TextHasKeyboard());
    }
    EXPECT_TRUE(RequestsTo(PortalMessageScreen::kSentPath).empty());
    // A portal without an address: the post cannot start at all.
    alerts.clear();
    // The screen still holds "hi" and Bo from the last round, so Send passes its own checks and
    // fails on the address alone. The alert comes within the call, with no update needed.
    controller.SetBaseAddress("");
    Message().Send();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, PortalText(kvlive::kTextNoConnection));
    EXPECT_TRUE(Message().Shown());
}

// A message to a given friend starts with that friend as its recipient and bubble, and the list
// cannot be extended from the friend page.
TEST_F(ComposerTest, AMessageToOneFriendHidesTheAddControls) {
    ServeFriends();
    controller.sendNewMessageToFriend("42", "Bo Ray");
    EXPECT_FALSE(Message().AddControlsShown());
    EXPECT_EQ(Message().Names(), std::vector<std::string>{"Bo Ray"});
    EXPECT_EQ(Message().UserIds(), std::vector<std::string>{"42"});
    ASSERT_EQ(Message().Row().Bubbles().size(), 1u);
    // With the add controls hidden this call does nothing, so hiding them is more than a matter of
    // looks.
    Message().ShowFriends();
    EXPECT_FALSE(Message().FriendPageShown());
    // The given friend can still be removed like a picked one. That leaves no recipient, and Send
    // then gives the row 9 alert although there is a text.
    ASSERT_TRUE(Message().TapBubble(0));
    EXPECT_TRUE(Message().Names().empty());
    EXPECT_TRUE(Message().Row().Bubbles().empty());
    Message().SetText("hi");
    Message().Send();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, PortalText(9));
    // The next free message offers them again and starts empty.
    controller.sendNewMessageWithText("ready");
    EXPECT_TRUE(Message().AddControlsShown());
    EXPECT_EQ(Message().Text(), "ready");
    EXPECT_TRUE(Message().Names().empty());
    EXPECT_EQ(composers.messageScreensMade, 1);
}

TEST_F(ComposerTest, FriendPageLinks) {
    struct Case {
        const char* url;
        bool friendLink;
        const char* name;
        const char* id;
    } cases[] = {
        {"https://h/kvlive/friends/pick?user_name=Ann&user_id=7", true, "Ann", "7"},
        {"https://h/p?user_name=&user_id=5", true, "", "5"},
        {"https://h/p?user_name=A%20B&user_id=9", true, "A%20B", "9"},
        {"https://h/p?user_name=a&b&user_id=3&x", true, "a&b", "3&x"},
        {"https://h/p?user_name=Ann", false, "", ""},
        {"https://h/p?user_id=5&user_name=Ann", false, "", ""},
        {"https://h/p?user_nameAnn&user_id=5", false, "", ""},
        {"https://h/p", false, "", ""},
    };
    for (const Case& c : cases) {
        // The placeholders differ from every expected value, so an accepted link that leaves one
        // of them unset is noticed. For a rejected link the outputs are not checked.
        std::string name = "?", id = "?";
        // The name is all that stands between "user_name=" and "&user_id=", and the id is the
        // whole rest of the address, so "a&b&user_id=3&x" gives "a&b" and "3&x". The order is
        // fixed, both equals signs are needed, and nothing is decoded. An empty name is accepted.
        EXPECT_EQ(PortalMessageScreen::ReadFriendLink(c.url, name, id), c.friendLink) << c.url;
        if (c.friendLink) {
            EXPECT_EQ(name, c.name) << c.url;
            EXPECT_EQ(id, c.id) << c.url;
        }
    }
    // On the page: a link naming nobody changes nothing; the signal-back link (any case) closes it.
    ServeFriends();
    controller.sendNewMessage(nullptr);
    PickFriend(3);
    EXPECT_TRUE(Message().FriendPageShown());
    EXPECT_TRUE(Message().Names().empty());
    // The tap is swallowed rather than followed: the server sees no request for the link's
    // address.
    EXPECT_TRUE(RequestsTo("/kvlive/friends/other").empty());
    Message().FriendPage()->TapLink(2);
    EXPECT_FALSE(Message().FriendPageShown());
    EXPECT_TRUE(Message().TextHasKeyboard());
    EXPECT_TRUE(Message().Names().empty());
    // The close button while the page loads.
    Message().ShowFriends();
    EXPECT_TRUE(Message().CloseButtonShown());
    // The friend page's load shows in the controller's activity, so cancelling it must also take
    // that activity away, or it would stay on with nothing loading.
    EXPECT_TRUE(controller.browser_haveActivity());
    Message().CancelLoadFriends();
    EXPECT_FALSE(Message().FriendPageShown());
    EXPECT_FALSE(controller.browser_haveActivity());
    // After a cancel nothing may still count as loading, otherwise this wait would not end.
    ASSERT_TRUE(Settle());
}

TEST_F(ComposerTest, TheMessageBoxGrowsToSixLinesThenScrolls) {
    // The phone layout is needed here, since the tablet box at the end of the test has a fixed
    // size.
    controller.SetWindowSize(320, 480);
    controller.sendNewMessage(nullptr);
    ASSERT_EQ(Message().Layout(), kvlive::PortalLayoutKind::kPhone);
    struct Case {
        const char* text;
        int lines, box, panelY;
        bool scrolling;
    } cases[] = {
        {"one", 1, 52, 204, false},
        {"1\n2", 2, 52, 204, false},
        {"1\n2\n3", 3, 73, 183, false},
        {"1\n2\n3\n", 4, 94, 162, false},
        {"1\n2\n3\n4\n5\n6", 6, 136, 120, false},
        {"1\n2\n3\n4\n5\n6\n7", 7, 136, 120, true},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9", 9, 136, 120, true},
        {"1\n2\n3\n4\n5\n6", 6, 136, 120, false},
        {"", 0, 136, 120, false},
        {"1\n2", 2, 52, 204, false},
        // 25 characters fill a line of 230 points; words wrap.
        {"aaaaaaaaaaaaaaaaaaaaaaaaa", 1, 52, 204, false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaa", 2, 52, 204, false},
    };
    // One screen goes through all the rows, so their order matters. The box is 21 points a line
    // plus 10, from 52 at two lines to 136 at six, and the panel moves up by as much: its y is 256
    // less the box, 183 for three lines. A final line break counts as a line. An emptied text
    // keeps the height it had, 136 after six lines, until the next text sets it again.
    for (const Case& c : cases) {
        Message().SetText(c.text);
        EXPECT_EQ(Message().Lines(), c.lines) << c.text;
        EXPECT_EQ(Message().Frame().textBox.height, c.box) << c.text;
        EXPECT_EQ(Message().Frame().panel.y, c.panelY) << c.text;
        EXPECT_EQ(Message().Frame().panel.height, c.box + 8) << c.text;
        EXPECT_EQ(Message().TextScrolling(), c.scrolling) << c.text;
        // Going back from seven lines to six must also reset the scroll position, or the first
        // lines would stay out of view.
        if (!c.scrolling) EXPECT_EQ(Message().TextScrollY(), 0);
    }
    // A text pasted straight past six lines opens the box to six and follows its end.
    Message().SetText("1\n2\n3\n4\n5\n6\n7\n8");
    // The row before left the box at 52, so this goes from two lines to eight in one step, without
    // passing through six.
    EXPECT_EQ(Message().Frame().textBox.height, 136);
    EXPECT_EQ(Message().Frame().panel.y, 120);
    // The text is 178 high and the box 136, so it is scrolled by 42 to show the last line.
    EXPECT_EQ(Message().TextScrollY(), 8 * 21 + 10 - 136);
    Message().SetText("1\n2\n3\n4\n5\n6\n7\n8", false);
    EXPECT_TRUE(Message().TextScrolling());
    // The tablet box keeps its size and scrolls from seven lines on.
    controller.SetWindowSize(1024, 768);
    // Opening the screen again makes it take up the layout of the new window size.
    controller.sendNewMessage(nullptr);
    Message().SetText("1\n2\n3\n4\n5\n6\n7");
    EXPECT_TRUE(Message().TextScrolling());
    EXPECT_EQ(Message().Frame().textBox.height, 220);
    EXPECT_EQ(Message().Frame().panel.y, 147);
}

// ---- mail ----

AddressBookEntry Person(const std::string& first, const std::string& last, std::vector<std::string> mails) {
    return {first, last, std::move(mails)};
}

// Adds two preview pages with different subjects, so that a test can tell which of them the mail
// screen has read.
class MailTest : public ComposerTest {
protected:
    void SetUp() override {
        ComposerTest::SetUp();
        // The inner quotes belong to the value given to PortalPageHtml; the subject read back from
        // the page has none.
        server.SetPage("/kvlive/friends/show-invite-email",
                       PortalPageHtml("Invite", {{"sSubject", "\"Join me on the portal\""}}));
        server.SetPage("/kvlive/games/recommend-via-mail/id/55", PortalPageHtml("Rec", {{"sSubject", "\"Try it\""}}));
    }
    void OpenInvite() {
        controller.sendMail(1, "1", server.Base() + "/kvlive/friends/show-invite-email");
        ASSERT_TRUE(Settle());
    }
    // The mail is posted to the address its preview page came from, so the method has to tell the
    // post from the page's own GET. "(none)" keeps a missing post apart from one with an empty
    // body.
    std::string PostedBody() {
        std::vector<online_test::RecordedRequest> posts;
        for (const auto& r : RequestsTo("/kvlive/friends/show-invite-email"))
            if (r.method == "POST") posts.push_back(r);
        return posts.empty() ? std::string("(none)") : posts.back().body;
    }
    // Picks people by display name in the picker's sections.
    void Pick(const std::vector<std::string>& names) {
        Mail().ShowPicker();
        kvlive::AddressBookPicker* p = Mail().Picker();
        ASSERT_NE(p, nullptr);
        // Looks through every section, because a person's section depends on the name. The text
        // must match exactly: a person without a last name is "Ann " with a space at the end.
        for (const std::string& n : names)
            for (int s = 0; s < p->SectionCount(); ++s)
                for (int r = 0; r < p->RowCount(s); ++r)
                    if (p->RowText(s, r) == n) p->ChooseRow(s, r);
        EXPECT_EQ(Mail().Title(), PortalText(19));
        EXPECT_EQ(Mail().RightButton(), PortalText(12));
        // Done takes the choice over into the recipients and gives the title and the right button
        // back to the mail screen.
        Mail().DoneSelect();
        EXPECT_EQ(Mail().Title(), PortalText(20));
        EXPECT_EQ(Mail().RightButton(), PortalText(16));
    }
};

TEST_F(MailTest, ThePreviewPageGivesTheSubjectAndTheAddress) {
    OpenInvite();
    EXPECT_EQ(controller.ContainerSlideKey(), "sendmail");
    EXPECT_EQ(Mail().PageAddress(), server.Base() + "/kvlive/friends/show-invite-email");
    EXPECT_EQ(Mail().Subject(), "Join me on the portal");
    EXPECT_FALSE(controller.browser_haveActivity());
    // The id takes the place of "%@", and an address without a host is put behind the portal's
    // base address.
    controller.sendMail(0, "55", "/kvlive/games/recommend-via-mail/id/%@");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Mail().PageAddress(), server.Base() + "/kvlive/games/recommend-via-mail/id/55");
    EXPECT_EQ(Mail().Subject(), "Try it");
    EXPECT_EQ(composers.mailScreensMade, 1);
}

TEST_F(MailTest, SeparatorsAndReturnCommitATypedAddress) {
    OpenInvite();
    for (const char* end : {" ", ";", ",", "\n"}) {
        SCOPED_TRACE(end);
        // Opening the screen again clears the recipients, which is why each round ends with
        // exactly one.
        controller.sendMail(1, "1", server.Base() + "/kvlive/friends/show-invite-email");
        ASSERT_TRUE(Mail().StartAddMail());
        // An empty field starts at the cursor of the first row with a width of 30.
        EXPECT_EQ(Mail().EditField(), (kvlive::StripRect{40, 10, 30, 25}));
        for (const char* part : {"a", "@", "x.org"}) Mail().Type(part);
        EXPECT_EQ(Mail().EditText(), "a@x.org");
        EXPECT_EQ(Mail().EditField().width, 7 * 9 + 20);
        if (std::string(end) == "\n") Mail().PressReturn();
        else Mail().Type(end);
        EXPECT_FALSE(Mail().Typing());
        ASSERT_EQ(Mail().Recipients().size(), 1u);
        // A typed address has no name, so the address itself is stored as the last name and also
        // serves as the bubble's text.
        EXPECT_EQ(Mail().Recipients()[0].lastName, "a@x.org");
        EXPECT_EQ(Mail().Recipients()[0].emails, std::vector<std::string>{"a@x.org"});
        ASSERT_EQ(Mail().Row().Bubbles().size(), 1u);
        EXPECT_EQ(Mail().Row().Bubbles()[0].text, "a@x.org");
    }
    // Deleting is a change like any other; an empty address commits nothing.
    ASSERT_TRUE(Mail().StartAddMail());
    Mail().Type("b");
    Mail().Backspace();
    Mail().Type(";");
    // Still the one recipient of the last round: the "b" was deleted again before the separator
    // came.
    EXPECT_EQ(Mail().Recipients().size(), 1u);
    // A tap on the strip while typing commits instead of opening a second field.
    ASSERT_TRUE(Mail().StartAddMail());
    Mail().Type("q@x");
    // The false says that no field was opened, yet the call did commit "q@x", as the count of two
    // shows.
    EXPECT_FALSE(Mail().StartAddMail());
    EXPECT_FALSE(Mail().Typing());
    EXPECT_EQ(Mail().Recipients().size(), 2u);
}

TEST_F(MailTest, SendWhileTypingPostsTheTypedAddressAsAddressAndName) {
    OpenInvite();
    ASSERT_TRUE(Mail().StartAddMail());
    Mail().Type("t+1@x.org");
    // Send first commits what is still being typed; without that the post would be refused for
    // want of a recipient.
    Mail().Send();
    EXPECT_TRUE(Mail().Shown());  // until the reply
    ASSERT_TRUE(Settle());
    // The plus is escaped as %2B, since a form would read it as a space, while the @ stays as it
    // is.
    EXPECT_EQ(PostedBody(), "&email[]=t%2B1@x.org&name[]=t%2B1@x.org");
    EXPECT_FALSE(Mail().Shown());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(MailTest, PickedPeopleArePostedWithTheirFirstAddressAndDisplayName) {
    // One person for each special case: no address, no name, two addresses, and a name with an
    // equals sign that has to be escaped.
    book.people = {Person("Zed", "Q", {}), Person("", "", {"nn@x"}), Person("Ann", "", {"ann@x", "ann2@x"}),
                   Person("Bo", "A=B", {"bo@x"})};
    OpenInvite();
    Mail().ShowPicker();
    int listed = 0;
    for (int s = 0; s < Mail().Picker()->SectionCount(); ++s) listed += Mail().Picker()->RowCount(s);
    EXPECT_EQ(listed, 3);  // no one without an address
    Mail().CancelSelect();
    EXPECT_TRUE(Mail().Recipients().empty());
    Pick({"Ann ", "No Name"});
    // Ann is picked a second time in a new picker. Earlier picks are kept and duplicates are not
    // merged, so 2 + 2 makes four recipients.
    Pick({"Ann ", "Bo A=B"});
    ASSERT_EQ(Mail().Recipients().size(), 4u);
    Mail().Send();
    ASSERT_TRUE(Settle());
    // All addresses come first and then all names, both in the order of the picks, so the nth name
    // belongs to the nth address. Only the first of Ann's two addresses is used.
    EXPECT_EQ(PostedBody(),
              "&email[]=ann@x&email[]=nn@x&email[]=ann@x&email[]=bo@x"
              "&name[]=Ann &name[]=No Name&name[]=Ann &name[]=Bo A%3DB");
}

TEST_F(MailTest, TheTabletPickerFindsANameByAnyPartOfIt) {
    book.people = {Person("Ann", "Smith", {"a@x"}), Person("Bob", "Annet", {"b@x"}), Person("Carl", "Doe", {"c@x"})};
    OpenInvite();
    // No window size is set in this test, so the fixture's default has to give the tablet layout.
    ASSERT_EQ(Mail().Layout(), kvlive::PortalLayoutKind::kTablet);
    Mail().ShowPicker();
    kvlive::AddressBookPicker* p = Mail().Picker();
    ASSERT_NE(p, nullptr);
    p->BeginSearch();
    const struct {
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {"ann", {"Ann Smith", "Bob Annet"}},
        {"MITH", {"Ann Smith"}},
        {"o", {"Bob Annet", "Carl Doe"}},
        {"zz", {}},
    };
    for (const auto& c : cases) {
        // The search ignores case and looks anywhere in the whole name: "ann" finds the first name
        // Ann and the last name Annet, and "MITH" the middle of Smith. The hits are listed
        // together in section 0.
        p->SetSearchText(c.text);
        std::vector<std::string> found;
        for (int r = 0; r < p->RowCount(0); ++r) found.push_back(p->RowText(0, r));
        EXPECT_EQ(found, c.found) << c.text;
    }
    Mail().CancelSelect();
}

TEST_F(MailTest, NoRecipientCancelAndAFailedPost) {
    OpenInvite();
    Mail().Send();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, PortalText(9));
    EXPECT_TRUE(Mail().Shown());
    // Cancel after typing: a bubble, nothing sent; the next opening clears it.
    ASSERT_TRUE(Mail().StartAddMail());
    Mail().Type("c@x");
    Mail().Cancel();
    EXPECT_FALSE(Mail().Shown());
    // Cancel commits the typed address like a separator would, but the post checked below is never
    // made.
    EXPECT_EQ(Mail().Recipients().size(), 1u);
    EXPECT_EQ(Mail().EditText(), "");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(PostedBody(), "(none)");
    OpenInvite();
    EXPECT_TRUE(Mail().Recipients().empty());
    EXPECT_TRUE(Mail().Row().Bubbles().empty());
    // A refused post: the row-1 alert and the screen stays with its recipient.
    server.SetPage("/kvlive/friends/show-invite-email", online_test::PortalPage{"no", 500});
    // OpenInvite has already loaded the preview, so the 500 set just above meets only the post.
    // The alert of the first Send is still in the list and has to go before counting.
    alerts.clear();
    ASSERT_TRUE(Mail().StartAddMail());
    Mail().Type("d@x");
    Mail().Send();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, PortalText(kvlive::kTextNoConnection));
    EXPECT_TRUE(Mail().Shown());
    EXPECT_EQ(Mail().Recipients().size(), 1u);
    // A tap on the bubble removes it.
    ASSERT_TRUE(Mail().TapBubble(0));
    // The recipient leaves together with its bubble, so the two lists stay in step.
    EXPECT_TRUE(Mail().Recipients().empty());
}

TEST_F(MailTest, TheControllerListsTheAddressBookSortedWithDisplayNames) {
    // The literal is split because the d and the a after the escape are hex digits and would be
    // read as part of it.
    book.people = {Person("bo", "", {"b@x"}), Person("", "", {}), Person("\xC3\x81" "da", "Q", {"a@x", "a2@x"})};
    std::vector<kvlive::AddressBookPerson> people = composers.AddressBookPeople();
    ASSERT_EQ(people.size(), 3u);
    // The order goes by letters and not by bytes: the accented A comes before b, although its
    // first byte 0xC3 is greater, and the capital N comes after the small b.
    EXPECT_EQ(people[0].name, "\xC3\x81" "da Q");
    EXPECT_EQ(people[1].name, "bo ");
    // A person without any address is listed here, unlike in the picker, which leaves such people
    // out.
    EXPECT_EQ(people[2].name, "No Name");
    EXPECT_EQ(people[0].emails.size(), 2u);
    // Everything else is handed on to the other companion screens.
    kvlive::RecordingPortalCompanions others;
    composers.SetOthers(&others);
    controller.SetWindowSize(1024, 768);
    composers.StartAvatarChooser(true);
    EXPECT_EQ(others.avatarChoosers, std::vector<bool>{true});
    // The local recorder dies at the end of this test while the composers live on in the fixture,
    // so the pointer must be taken back first.
    composers.SetOthers(nullptr);
}

}  // namespace
}  // namespace portal_test
