// The tab badges: the bubble by count and colour, the picture kept until a redraw, touches handed
// to the tab under the badge; the recipients strip telling a tap from a drag.
#include "Externals/KVLivePortal/ControllerFixture.h"

#include "KVLivePortal/KVLiveBadge.h"

#include <gtest/gtest.h>

namespace portal_test {
namespace {

using kvlive::BadgeNumber;

// The bubbles' sizes as the sample content paints them.
std::optional<std::pair<int, int>> SampleSizes(const std::string& image) {
    // Matching by prefix lets one entry serve both colours: "badge1.png" and "badge1_blue.png"
    // both give 24 by 24. Another name gives nullopt, which stands for an image that cannot be
    // read.
    if (image.rfind("badge1", 0) == 0) return std::make_pair(24, 24);
    if (image.rfind("badge2", 0) == 0) return std::make_pair(32, 24);
    if (image.rfind("badge3", 0) == 0) return std::make_pair(40, 24);
    return std::nullopt;
}

// Both sides of each threshold are in the table: 9 and 10, 99 and 100. A count of -4 still gets
// the smallest bubble with its number, so a negative count is not treated like the 0 that empties
// a badge.
TEST(BadgeNumberTest, TheBubbleSwitchesSizesAtTenAndAHundred) {
    struct Row {
        int count;
        bool red;
        const char* image;
        int width;
    } rows[] = {
        {1, true, "badge1.png", 24},         {9, true, "badge1.png", 24},          {10, true, "badge2.png", 32},
        {99, true, "badge2.png", 32},        {100, true, "badge3.png", 40},        {12345, true, "badge3.png", 40},
        {-4, true, "badge1.png", 24},        {9, false, "badge1_blue.png", 24},    {10, false, "badge2_blue.png", 32},
        {99, false, "badge2_blue.png", 32},  {100, false, "badge3_blue.png", 40},
    };
    for (const Row& r : rows) {
        // A new badge for each row, because a badge keeps its last picture and could otherwise
        // pass with the one from the row before.
        BadgeNumber b;
        b.initWithFrame({0, 0, 62, 56});
        b.setTopRightX(62);
        b.setBRed(r.red);
        b.drawWithCount(r.count);
        const kvlive::BadgePicture& p = b.DisplayIfNeeded(SampleSizes);
        ASSERT_FALSE(p.empty) << r.count;
        EXPECT_EQ(p.image, r.image) << r.count;
        EXPECT_EQ(p.width, r.width) << r.count;
        EXPECT_EQ(p.height, 24) << r.count;
        // The bubble's right edge is held at the top right x and wider ones grow to the left: with
        // 62 the left edge is 38, 30 or 22 for widths of 24, 32 and 40.
        EXPECT_EQ(p.x, 62 - r.width) << r.count;
        EXPECT_EQ(p.y, 0) << r.count;
        EXPECT_EQ(p.textY, 1) << r.count;
        EXPECT_EQ(p.text, std::to_string(r.count)) << r.count;
    }
}

TEST(BadgeNumberTest, ACountSetWithoutDrawWithCountShowsAtTheNextRedraw) {
    BadgeNumber b;
    b.initWithFrame({0, 0, 62, 56});
    b.setTopRightX(62);
    b.drawWithCount(5);
    EXPECT_EQ(b.DisplayIfNeeded(SampleSizes).text, "5");
    // setCount changes the number without asking for a redraw, so the kept picture still says "5".
    // drawWithCount does both, and setNeedsDisplay below makes up the difference.
    b.setCount(50);
    EXPECT_FALSE(b.NeedsDisplay());
    EXPECT_EQ(b.DisplayIfNeeded(SampleSizes).text, "5");
    // setBRed was not called on this badge, so the blue image also shows which colour is the
    // default.
    EXPECT_EQ(b.Picture().image, "badge1_blue.png");
    b.setNeedsDisplay();
    EXPECT_EQ(b.DisplayIfNeeded(SampleSizes).text, "50");
    EXPECT_EQ(b.Picture().image, "badge2_blue.png");
    // back to 0: nothing painted
    b.drawWithCount(0);
    EXPECT_TRUE(b.DisplayIfNeeded(SampleSizes).empty);
    // The image name has to go along with the empty flag, or the "badge2_blue.png" of the count 50
    // would linger in the picture.
    EXPECT_TRUE(b.Picture().image.empty());
}

TEST(BadgeNumberTest, AnImageThatCannotBeReadPaintsNothing) {
    BadgeNumber b;
    b.initWithFrame({0, 0, 62, 56});
    b.drawWithCount(3);
    // The count of 3 would normally show, but the bubble is placed by its image's width, so
    // without a size the whole picture stays empty, text included.
    EXPECT_TRUE(b.DisplayIfNeeded([](const std::string&) { return std::nullopt; }).empty);
}

TEST(BadgeNumberTest, PngSizesComeFromTheHeaderOnly) {
    // Just the first 24 bytes of a PNG, no pixel data: the width is read from bytes 16 to 19 and
    // the height from 20 to 23, high byte first, here 40 and 24.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                0,    0,   0,   40,  0,    0,    0,    24};
    auto size = kvlive::PngImageSize(png);
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, std::make_pair(40, 24));
    // With 23 bytes the last byte of the height is missing, so the reader must check the length
    // before it reads the fields.
    std::vector<uint8_t> cut(png.begin(), png.end() - 1);
    EXPECT_FALSE(kvlive::PngImageSize(cut));
    std::vector<uint8_t> notPng = png;
    notPng[1] = 'J';
    EXPECT_FALSE(kvlive::PngImageSize(notPng));
    std::vector<uint8_t> zero = png;
    // Byte 19 held the whole value 40, so the width is now 0, which is refused rather than
    // returned as a size.
    zero[19] = 0;
    EXPECT_FALSE(kvlive::PngImageSize(zero));
    std::vector<uint8_t> huge = png;
    // The width becomes 0x80000028, which does not fit the int of the result and would turn
    // negative if it were passed on.
    huge[16] = 0x80;
    EXPECT_FALSE(kvlive::PngImageSize(huge));
}

// Distances count from where the touch began, here 10, 10. An end 4 points away is still a tap,
// while 20 or 30 points make a drag. Once a move has gone too far the touch stays a drag, even if
// the finger returns to its start, and the end point is measured as well because a fast drag may
// report no move at all.
TEST(RecipientsStripTest, ATapIsNotADrag) {
    struct Row {
        std::vector<std::pair<int, int>> moves;
        std::pair<int, int> end;
        bool tap;
    } rows[] = {
        {{}, {10, 10}, true},
        {{{12, 13}}, {14, 12}, true},       // a shaking finger
        {{{40, 10}}, {41, 10}, false},      // dragged sideways
        {{{10, 40}, {10, 11}}, {10, 10}, false},  // dragged and back
        {{}, {10, 30}, false},              // moved before the end was seen
    };
    for (const Row& r : rows) {
        kvlive::RecipientsStripTouches strip;
        strip.touchesBegan(10, 10);
        for (auto [x, y] : r.moves) strip.touchesMoved(x, y);
        EXPECT_EQ(strip.touchesEnded(r.end.first, r.end.second), r.tap);
        // Ending a touch clears the drag state whatever the result, so the next touch starts
        // fresh.
        EXPECT_FALSE(strip.Dragging());
    }
    kvlive::RecipientsStripTouches strip;
    EXPECT_FALSE(strip.touchesEnded(1, 1));  // no touch began
}

class BadgeControllerTest : public ControllerFixture {};

TEST_F(BadgeControllerTest, TheInboxBadgeIsRedAndEachBadgeSitsOnItsTab) {
    Start();
    struct Row {
        kvlive::PortalElement badge, tab;
        bool red;
    } rows[] = {{kvlive::kElInboxBadge, kvlive::kElTab1, true},
                {kvlive::kElFriendsBadge, kvlive::kElTab2, false},
                {kvlive::kElGamesBadge, kvlive::kElTab3, false}};
    for (const Row& r : rows) {
        const BadgeNumber& b = controller.Badge(r.badge);
        EXPECT_EQ(b.OnButton(), r.tab);
        EXPECT_EQ(b.Red(), r.red);
        EXPECT_EQ(b.TopRightX(), 62);
        EXPECT_EQ(b.Frame().width, 62);
        EXPECT_EQ(b.Frame().height, 56);
        EXPECT_EQ(b.Count(), 0);
        EXPECT_TRUE(controller.Element(r.badge).present);  // empty but still on its button
    }
}

TEST_F(BadgeControllerTest, PageCountsAreDrawnAndAZeroEmptiesTheBadge) {
    Start();
    server.SetPage("/kvlive/counts/", PortalPageHtml("Counts", {{"iInboxMessages", "12"}, {"iFriendsMessages", "3"}}));
    server.SetPage("/kvlive/none/", PortalPageHtml("None", {{"iInboxMessages", "0"}}));
    // The address is handed over through a static setter first, and gotoUrlAddress then loads it,
    // so the order of these two calls matters.
    KVLiveViewController::SetPendingAddress(server.Base() + "/kvlive/counts/");
    controller.gotoUrlAddress(false);
    ASSERT_TRUE(Settle());
    kvlive::BadgeNumber& inbox = controller.Badge(kvlive::kElInboxBadge);
    EXPECT_TRUE(inbox.NeedsDisplay());
    EXPECT_EQ(inbox.DisplayIfNeeded(SampleSizes).image, "badge2.png");
    EXPECT_EQ(controller.Badge(kvlive::kElFriendsBadge).DisplayIfNeeded(SampleSizes).image, "badge1_blue.png");
    // The page names no games count, so that badge keeps its 0 and paints nothing.
    EXPECT_TRUE(controller.Badge(kvlive::kElGamesBadge).DisplayIfNeeded(SampleSizes).empty);
    KVLiveViewController::SetPendingAddress(server.Base() + "/kvlive/none/");
    controller.gotoUrlAddress(false);
    ASSERT_TRUE(Settle());
    // A 0 from a page removes the picture that the 12 had painted, while the badge itself stays on
    // its button and can show the next count.
    EXPECT_TRUE(inbox.DisplayIfNeeded(SampleSizes).empty);
    EXPECT_TRUE(controller.Element(kvlive::kElInboxBadge).present);
}

TEST_F(BadgeControllerTest, ATouchOnABadgeFiresTheTabUnderIt) {
    Start();
    // The tab is fired when the touch begins, not when it ends, so the page load starts here and
    // has to settle before the checks.
    controller.Badge(kvlive::kElFriendsBadge).touchesBegan(controller);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(TabLooksActive(2));
    EXPECT_EQ(Paths().back(), "/kvlive/friends/");
    // the touch's end goes to the Inbox button, whichever badge it ended on
    EXPECT_EQ(controller.Badge(kvlive::kElGamesBadge).touchesEnded(), kvlive::kElTab1);
    controller.Badge(kvlive::kElGamesBadge).touchesBegan(controller);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(TabLooksActive(3));
}

TEST_F(BadgeControllerTest, TheRecipientsStripOpensTheMailScreenOnATapOnly) {
    kvlive::RecordingPortalCompanions companions;
    controller.SetCompanions(&companions);
    Start();
    kvlive::RecipientsStripTouches strip;
    strip.touchesBegan(5, 5);
    // 55 points from the start, so this touch is a drag and its end must not reach the companions.
    strip.touchesMoved(60, 5);
    EXPECT_FALSE(strip.touchesEnded(60, 5, controller));
    EXPECT_TRUE(companions.calls.empty());
    strip.touchesBegan(5, 5);
    // One point away is a tap. The same strip object is used again, so this also shows that the
    // drag before it left nothing behind.
    EXPECT_TRUE(strip.touchesEnded(6, 5, controller));
    EXPECT_EQ(companions.calls, std::vector<std::string>{"mail"});
    EXPECT_EQ(controller.ContainerSlideKey(), "sendmail");
}

}  // namespace
}  // namespace portal_test
