/*
 * Checks the flow of recipient bubbles in the composers' strips, using plain numbers and no
 * screen. A row begins with the constants of a composer, a layout and an orientation; each Add
 * then places a bubble at the cursor and moves it on, while Remove and SetConstants flow the
 * remaining bubbles again. The first row starts at x 40, later rows start at 8 and lie 30 points
 * lower, and bubbles are 25 high with 5 points between them. The strip's height, its content
 * height, its scrolling and the place of the add button follow from the row the cursor has
 * reached, by rules that differ between mail and message.
 */
#include "KVLivePortal/KVLiveBubbleRow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kvlive::BubbleRow;
using kvlive::BubbleRowConstantsFor;
using kvlive::ComposerKind;
using kvlive::PortalLayoutKind;
using kvlive::StripRect;

BubbleRow Row(ComposerKind kind, PortalLayoutKind layout, bool portrait = false) {
    return BubbleRow(BubbleRowConstantsFor(kind, layout, portrait));
}

// What one screen is expected to show with an empty strip and with one bubble at the limit of its
// first row.
struct Screen {
    const char* name;
    ComposerKind kind;
    PortalLayoutKind layout;
    bool portrait;
    int firstY;
    // A bubble stays while its right edge is below the row's limit. On the landscape tablet mail
    // screen 40 + 957 = 997 stays, and one point more reaches 998 and wraps. On the tablet message
    // screens the 290 is the cap on a bubble's width instead.
    int widestStaying;  // the widest bubble that stays on the first row
    StripRect area;     // after a reset
    StripRect addButton, touchArea;
};

const Screen kScreens[] = {
    {"phone mail", ComposerKind::kMail, PortalLayoutKind::kPhone, true, 6, 254, {0, 50, 320, 65}, {295, 6, 25, 25},
     {288, -1, 40, 40}},
    {"phone message", ComposerKind::kMessage, PortalLayoutKind::kPhone, true, 6, 252, {0, 40, 320, 41},
     {295, 6, 25, 25}, {288, -1, 40, 40}},
    {"tablet message landscape", ComposerKind::kMessage, PortalLayoutKind::kTablet, false, 6, 290, {0, 40, 1024, 56},
     {994, 6, 25, 25}, {980, -1, 54, 54}},
    {"tablet message portrait", ComposerKind::kMessage, PortalLayoutKind::kTablet, true, 6, 290, {0, 40, 768, 56},
     {738, 6, 25, 25}, {724, -1, 54, 54}},
    {"tablet mail landscape", ComposerKind::kMail, PortalLayoutKind::kTablet, false, 10, 957, {0, 50, 1024, 70},
     {994, 10, 25, 25}, {731, 3, 40, 40}},
    {"tablet mail portrait", ComposerKind::kMail, PortalLayoutKind::kTablet, true, 10, 699, {0, 50, 768, 70},
     {738, 10, 25, 25}, {731, 3, 40, 40}},
};

TEST(BubbleRowTable, FirstRowLimitsAndControlsOfEveryScreen) {
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.name);
        // Separate strips for the empty, the staying and the wrapping case, because a second Add
        // would start at a moved cursor and not at x 40.
        BubbleRow fresh = Row(s.kind, s.layout, s.portrait);
        EXPECT_EQ(fresh.Area(), s.area);
        EXPECT_EQ(fresh.ContentHeight(), s.area.height);
        EXPECT_FALSE(fresh.Scrolling());
        EXPECT_EQ(fresh.AddButton(), s.addButton);
        EXPECT_EQ(fresh.TouchArea(), s.touchArea);

        BubbleRow stays = Row(s.kind, s.layout, s.portrait);
        stays.Add("a", s.widestStaying);
        EXPECT_EQ(stays.Bubbles()[0].frame, (StripRect{40, s.firstY, s.widestStaying, 25}));

        BubbleRow wraps = Row(s.kind, s.layout, s.portrait);
        // On the phone mail screen this is 255 wide: 40 + 255 = 295 reaches the limit, so the
        // bubble moves to x 8 on the row at 36 and leaves the first row empty.
        wraps.Add("a", s.widestStaying + 1);
        // A bubble capped below the row's room never wraps (the tablet message screen).
        if (s.widestStaying + 1 <= wraps.Constants().maxBubble)
            EXPECT_EQ(wraps.Bubbles()[0].frame, (StripRect{8, s.firstY + 30, s.widestStaying + 1, 25}));
        else
            EXPECT_EQ(wraps.Bubbles()[0].frame.x, 40);
    }
}

// A text of 270 gives exactly the cap of 290, and 271 is cut to it. Tablet mail caps at 998 in
// landscape and 740 in portrait, so 990 + 20 = 1010 is cut in both. An empty text still gives a
// bubble 20 wide.
TEST(BubbleRowTable, BubbleWidthsAreTextPlusTwentyUpToTheCap) {
    struct Case {
        ComposerKind kind;
        PortalLayoutKind layout;
        bool portrait;
        int text, width;
    } cases[] = {
        {ComposerKind::kMessage, PortalLayoutKind::kPhone, true, 0, 20},
        {ComposerKind::kMessage, PortalLayoutKind::kPhone, true, 100, 120},
        {ComposerKind::kMessage, PortalLayoutKind::kPhone, true, 270, 290},
        {ComposerKind::kMessage, PortalLayoutKind::kPhone, true, 271, 290},
        {ComposerKind::kMail, PortalLayoutKind::kPhone, true, 500, 290},
        {ComposerKind::kMessage, PortalLayoutKind::kTablet, false, 500, 290},
        {ComposerKind::kMail, PortalLayoutKind::kTablet, false, 900, 920},
        {ComposerKind::kMail, PortalLayoutKind::kTablet, false, 990, 998},
        {ComposerKind::kMail, PortalLayoutKind::kTablet, true, 990, 740},
    };
    for (const Case& c : cases) {
        BubbleRow r = Row(c.kind, c.layout, c.portrait);
        EXPECT_EQ(r.BubbleWidth(c.text), c.width) << c.text;
    }
}

TEST(BubbleRowTable, AWidestBubbleAlwaysStartsARowAndPushesTheNextDown) {
    for (ComposerKind kind : {ComposerKind::kMail, ComposerKind::kMessage}) {
        BubbleRow r = Row(kind, PortalLayoutKind::kPhone, true);
        // From x 40 a width of 290 would end at 330, beyond the phone's row in both composers, so
        // even the very first bubble goes to the second row.
        r.Add("long", 290);
        EXPECT_EQ(r.Bubbles()[0].frame, (StripRect{8, 36, 290, 25}));
        // 8 + 290 + 5: the cursor already stands past the new bubble and its gap.
        EXPECT_EQ(r.CursorX(), 303);
        // 303 + 30 = 333 does not fit either, so a narrow bubble opens the third row; the next one
        // follows it at 8 + 30 + 5 = 43.
        r.Add("x", 30);
        EXPECT_EQ(r.Bubbles()[1].frame, (StripRect{8, 66, 30, 25}));
        r.Add("y", 30);
        EXPECT_EQ(r.Bubbles()[2].frame, (StripRect{43, 66, 30, 25}));
    }
}

TEST(BubbleRowTable, PhoneMailStripScrollsFromItsSecondRowAndKeepsItsHeight) {
    BubbleRow r = Row(ComposerKind::kMail, PortalLayoutKind::kPhone, true);
    r.Add("a", 200);
    EXPECT_FALSE(r.Scrolling());
    EXPECT_EQ(r.Area().height, 65);
    r.Add("b", 200);  // 245 + 200 wraps
    EXPECT_EQ(r.Bubbles()[1].frame.y, 36);
    EXPECT_TRUE(r.Scrolling());
    EXPECT_EQ(r.Area().height, 65);
    // The mail strip reserves one more row than it uses: 36 + 60 = 96, where a message strip with
    // its cursor at 36 has 66.
    EXPECT_EQ(r.ContentHeight(), 96);
    // The mail screen's add controls stay on the first row.
    EXPECT_EQ(r.AddButton(), (StripRect{295, 6, 25, 25}));
    EXPECT_EQ(r.TouchArea(), (StripRect{288, -1, 40, 40}));
}

TEST(BubbleRowTable, MessageStripGrowsThenScrollsAndTheAddButtonFollows) {
    struct Case {
        PortalLayoutKind layout;
        int reset, grown;
    } cases[] = {{PortalLayoutKind::kPhone, 41, 71}, {PortalLayoutKind::kTablet, 56, 86}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reset);
        BubbleRow r = Row(ComposerKind::kMessage, c.layout, true);
        // Rows end at 290 wide bubbles: one per row.
        r.Add("a", 290);  // phone: wraps to the second row at once
        if (c.layout == PortalLayoutKind::kTablet) {
            EXPECT_EQ(r.Bubbles()[0].frame.y, 6);
            EXPECT_EQ(r.Area().height, c.reset);
            r.Add("b", 290);
            // On the portrait tablet "a" and "b" stand at 40 and 335. This one would end at 630 +
            // 290 = 920, past 740, so it opens the second row, and "d" joins it at 303.
            r.Add("c", 290);
            r.Add("d", 290);  // 40 + 3 * 295 passes 740
        }
        EXPECT_EQ(r.CursorY(), 36);
        // The strip grows by one row of 30, from 41 to 71 or from 56 to 86, and this is its
        // greatest height: the third row below scrolls instead.
        EXPECT_EQ(r.Area().height, c.grown);
        EXPECT_FALSE(r.Scrolling());
        EXPECT_EQ(r.ContentHeight(), 66);
        EXPECT_EQ(r.AddButton().y, 36);
        // The touch area keeps its offset of 7 points above the button, as on the first row with 6
        // and -1.
        EXPECT_EQ(r.TouchArea().y, 29);

        // A copy of the two-row state, to compare the add button with after the third row has come
        // and gone.
        BubbleRow before = r;
        r.Add("e", 400);  // capped at 290; always a new row here
        EXPECT_EQ(r.CursorY(), 66);
        EXPECT_TRUE(r.Scrolling());
        EXPECT_EQ(r.Area().height, c.grown);
        EXPECT_EQ(r.ContentHeight(), 96);
        EXPECT_EQ(r.AddButton().y, 66);

        // Removing the last row's bubble: back to two rows without scrolling.
        ASSERT_TRUE(r.Remove(r.Bubbles().size() - 1));
        EXPECT_FALSE(r.Scrolling());
        EXPECT_EQ(r.Area().height, c.grown);
        EXPECT_EQ(r.ContentHeight(), 66);
        EXPECT_EQ(r.AddButton(), before.AddButton());
        // Down to nothing: the first height again.
        while (!r.Bubbles().empty()) r.Remove(0);
        EXPECT_EQ(r.Area().height, c.reset);
        EXPECT_EQ(r.AddButton().y, 6);
        // Remove reports false for an index that is not there and leaves the strip alone.
        EXPECT_FALSE(r.Remove(0));
    }
}

TEST(BubbleRowTable, RemovingAWrappedRowsOnlyBubbleMovesTheNextOnesAndTheAddButtonUp) {
    BubbleRow r = Row(ComposerKind::kMessage, PortalLayoutKind::kPhone, true);
    r.Add("a", 100);
    r.Add("b", 290);
    // The wide "b" has used up the second row, so "c" is pushed to the third one and "d" follows
    // it there.
    r.Add("c", 50);
    r.Add("d", 50);
    EXPECT_EQ(r.Bubbles()[2].frame, (StripRect{8, 66, 50, 25}));
    EXPECT_EQ(r.AddButton().y, 66);
    EXPECT_TRUE(r.Scrolling());
    ASSERT_TRUE(r.Remove(1));
    ASSERT_EQ(r.Bubbles().size(), 3u);
    EXPECT_EQ(r.Bubbles()[0].text, "a");
    // With "b" gone, "c" returns to the first row behind "a" at 40 + 100 + 5 = 145, and "d"
    // follows at 145 + 50 + 5 = 200.
    EXPECT_EQ(r.Bubbles()[1].frame, (StripRect{145, 6, 50, 25}));
    EXPECT_EQ(r.Bubbles()[2].frame, (StripRect{200, 6, 50, 25}));
    EXPECT_EQ(r.AddButton().y, 6);
    EXPECT_EQ(r.TouchArea().y, -1);
    EXPECT_EQ(r.Area().height, 41);
    EXPECT_FALSE(r.Scrolling());
    // The hit test uses the new frames: x 150 lies in "c", now index 1, while x 10 is left of the
    // first bubble and gives -1.
    EXPECT_EQ(r.BubbleAt(150, 10), 1);
    EXPECT_EQ(r.BubbleAt(10, 10), -1);
}

TEST(BubbleRowTable, TabletMailGrowsOnceTheThirdRowIsNeededAndScrollsFromTheFourth) {
    BubbleRow r = Row(ComposerKind::kMail, PortalLayoutKind::kTablet, false);
    r.Add("a", 998);  // the widest: a row of its own each time
    EXPECT_EQ(r.CursorY(), 40);
    EXPECT_EQ(r.Area().height, 70);  // 40 + 30 is not beyond 70
    r.Add("b", 998);
    EXPECT_EQ(r.CursorY(), 70);
    // 70 + 30 = 100 is beyond the height of 70, so the strip grows by a row.
    EXPECT_EQ(r.Area().height, 100);
    EXPECT_FALSE(r.Scrolling());
    EXPECT_EQ(r.ContentHeight(), 100);
    r.Add("c", 998);
    EXPECT_TRUE(r.Scrolling());
    EXPECT_EQ(r.ContentHeight(), 160);
    // Flowing again counts one row more.
    r.Remove(2);
    // The same two bubbles had a content height of 100 and no scrolling when they were added;
    // after a Remove they scroll with 160. The result depends on how the strip got there, so do
    // not expect the two paths to agree.
    EXPECT_EQ(r.CursorY(), 70);
    EXPECT_TRUE(r.Scrolling());
    EXPECT_EQ(r.ContentHeight(), 160);
    r.Remove(1);
    EXPECT_FALSE(r.Scrolling());
    EXPECT_EQ(r.ContentHeight(), 100);
    EXPECT_EQ(r.AddButton().y, 10);
}

TEST(BubbleRowTable, TheTypedFieldGoesAtTheCursorOrOnTheNextRowWithoutMovingIt) {
    BubbleRow r = Row(ComposerKind::kMail, PortalLayoutKind::kPhone, true);
    r.Add("a", 200);
    // 245 + 30 = 275 fits the phone's row, but 50 would reach the limit of 295 and sends the field
    // to the next row.
    EXPECT_EQ(r.EditFieldFrame(30), (StripRect{245, 6, 30, 25}));
    EXPECT_EQ(r.EditFieldFrame(50), (StripRect{8, 36, 50, 25}));
    // The cursor must stay, because the field is placed anew from it as the typed text gets wider.
    EXPECT_EQ(r.CursorX(), 245);
}

TEST(BubbleRowTable, ARotationFlowsTheBubblesForTheNewWidth) {
    BubbleRow r = Row(ComposerKind::kMessage, PortalLayoutKind::kTablet, false);
    for (int i = 0; i < 3; ++i) r.Add("x", 290);
    EXPECT_EQ(r.Bubbles()[2].frame.y, 6);  // 630 + 290 < 998
    // New constants flow the existing bubbles at once: 630 + 290 = 920 was below 998 but is past
    // the portrait limit of 740, so the third bubble wraps.
    r.SetConstants(BubbleRowConstantsFor(ComposerKind::kMessage, PortalLayoutKind::kTablet, true));
    EXPECT_EQ(r.Bubbles()[2].frame, (StripRect{8, 36, 290, 25}));
    EXPECT_EQ(r.Area().width, 768);
    EXPECT_EQ(r.AddButton().x, 738);
}

}  // namespace
