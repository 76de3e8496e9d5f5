// The skin: its default tables per type, the answers outside them, fonts and sprite bank, the
// attribute round trip, and the 2D quads its panes, windows, menus, tool bars and tabs hand the
// driver (a device on a recording driver).
#include "GUITestSupport.h"

#include "CAttributes.h"
#include "gui/CGUISkin.h"
#include "gui/CGUISpriteBank.h"
#include "video/CNullTexture.h"

#include <functional>

// Everything below stays inside this file when unity builds join test files.
namespace gui_skin_test {

using namespace guitest;

namespace {

using video::SColor;

using guitest::str;

// Being declared in this inner namespace, this overload would hide guitest::str from unqualified
// calls; the using declaration above keeps the rectangle version reachable. The text is eight hex
// digits with alpha first, as in 65D2D2D2, the same layout as the constants in the tests.
std::string str(SColor c) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", c.toRGBA());
    return text;
}

// What one fill should hand the driver: the rectangle and the corner colours (upper-left,
// lower-left, lower-right, upper-right).
struct SFill {
    core::recti Rect;
    SColor Colors[4];
};
// A flat fill is recorded as a quad with four equal corners, so flat and gradient fills compare in
// the same form.
SFill fill(const core::recti& r, SColor c) { return {r, {c, c, c, c}}; }
// With this corner order, a, a, b, b runs from left to right and a, b, b, a would run from top to
// bottom. Mixing the two up still compiles.
SFill fill4(const core::recti& r, SColor ul, SColor ll, SColor lr, SColor ur) { return {r, {ul, ll, lr, ur}}; }

// Comparing fills as text makes a failed vector comparison print readable rectangles and colours.
std::string str(const SFill& f) {
    return str(f.Rect) + " " + str(f.Colors[0]) + " " + str(f.Colors[1]) + " " + str(f.Colors[2]) + " " +
           str(f.Colors[3]);
}

// Every test gets a new recording device, so the list of quads starts without leftovers from
// another test. Skins come from the device's environment, and what they draw is read back from the
// device's driver.
class GUISkin : public ::testing::Test {
protected:
    void SetUp() override {
        Device = qxtest::adopt(new CRecordingDevice({200, 100}, Folder.path().string()));
        // A borrowed pointer without a reference of its own; TearDown clears it before the device
        // that owns the environment is released.
        Env = Device->getGUIEnvironment();
        ASSERT_NE(Env, nullptr);
    }
    void TearDown() override {
        Env = nullptr;
        Device.reset();
    }
    // Each call builds a separate skin and takes over the reference that createSkin returns. Tests
    // can therefore alter one skin and compare it with a second, unchanged one.
    boost::intrusive_ptr<CGUISkin> skinOf(EGUI_SKIN_TYPE type) {
        return qxtest::adopt(static_cast<CGUISkin*>(Env->createSkin(type)));
    }
    // Keeps the drawing order but carries only rectangle and colours. Material and clip are not
    // part of the text, so tests that care about them look at the recorded quads directly.
    std::vector<std::string> quads() const {
        std::vector<std::string> out;
        for (const SQuad& q : Device->Driver->Quads) out.push_back(str(SFill{q.Rect, {q.Colors[0], q.Colors[1], q.Colors[2], q.Colors[3]}}));
        return out;
    }

    qxtest::io::ProcessStateGuard Guard;
    // Members are destroyed in reverse order, so even without TearDown the device would go before
    // the folder whose path it was given.
    qxtest::TempDir Folder;
    boost::intrusive_ptr<CRecordingDevice> Device;
    IGUIEnvironment* Env = nullptr;
};

} // namespace

// An unknown type is a valid request and gets the same values as the burning skin, yet still
// reports its own type. The two Windows types share their tables and differ in how they draw.
TEST_F(GUISkin, DefaultTablesPerType) {
    struct Case {
        EGUI_SKIN_TYPE Type;
        // Packed colours have alpha in the top byte: 0x65D2D2D2 is grey 210 at alpha 101.
        u32 Face, ActiveBorder, ToolTip, IconHighlight;
        s32 MenuHeight, TextDistanceX, TextDistanceY;
    };
    const Case cases[] = {
        {EGST_WINDOWS_CLASSIC, 0x65D2D2D2, 0x65730E10, 0xC8000000, 0xC86B2408, 30, 2, 0},
        {EGST_WINDOWS_METALLIC, 0x65D2D2D2, 0x65730E10, 0xC8000000, 0xC86B2408, 30, 2, 0},
        {EGST_BURNING_SKIN, 0xC0D9D2CB, 0x80404040, 0xF033200F, 0xD0606060, 48, 3, 2},
        {EGST_UNKNOWN, 0xC0D9D2CB, 0x80404040, 0xF033200F, 0xD0606060, 48, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        auto skin = skinOf(c.Type);
        EXPECT_EQ(skin->getType(), c.Type);
        EXPECT_EQ(skin->getColor(EGDC_3D_FACE).toRGBA(), c.Face);
        EXPECT_EQ(skin->getColor(EGDC_ACTIVE_BORDER).toRGBA(), c.ActiveBorder);
        EXPECT_EQ(skin->getColor(EGDC_TOOLTIP).toRGBA(), c.ToolTip);
        EXPECT_EQ(skin->getColor(EGDC_ICON_HIGH_LIGHT).toRGBA(), c.IconHighlight);
        EXPECT_EQ(skin->getSize(EGDS_SCROLLBAR_SIZE), 14);
        EXPECT_EQ(skin->getSize(EGDS_MENU_HEIGHT), c.MenuHeight);
        EXPECT_EQ(skin->getSize(EGDS_MESSAGE_BOX_WIDTH), 500);
        EXPECT_EQ(skin->getSize(EGDS_TEXT_DISTANCE_X), c.TextDistanceX);
        EXPECT_EQ(skin->getSize(EGDS_TEXT_DISTANCE_Y), c.TextDistanceY);
        EXPECT_STREQ(skin->getDefaultText(EGDT_MSG_BOX_CANCEL), L"Cancel");
        EXPECT_STREQ(skin->getDefaultText(EGDT_WINDOW_RESTORE), L"Restore");
        EXPECT_EQ(skin->getIcon(EGDI_WINDOW_MAXIMIZE), 225u);
        EXPECT_EQ(skin->getIcon(EGDI_WINDOW_RESIZE), 242u);
        // Compared with the other icon instead of a number, since these two entries have to stay
        // the same sprite.
        EXPECT_EQ(skin->getIcon(EGDI_MENU_MORE), skin->getIcon(EGDI_CURSOR_RIGHT));
        EXPECT_EQ(skin->getIcon(EGDI_DIRECTORY), 246u);
        // A new skin draws with the built-in font and its icons come from that font's bank.
        ASSERT_NE(Env->getBuiltInFont(), nullptr);
        EXPECT_EQ(skin->getFont(), Env->getBuiltInFont());
        EXPECT_EQ(skin->getSpriteBank(), static_cast<IGUIFontBitmap*>(Env->getBuiltInFont())->getSpriteBank());
    }
    // The interface's own answer for a skin that does not tell.
    struct COther : CGUISkin {
        // The qualified call in getType bypasses the override in CGUISkin and reaches the
        // interface's default body. The null environment also shows that a skin can be constructed
        // without one.
        COther() : CGUISkin(EGST_WINDOWS_CLASSIC, nullptr) {}
        EGUI_SKIN_TYPE getType() const override { return IGUISkin::getType(); }
    };
    EXPECT_EQ(qxtest::adopt(new COther())->getType(), EGST_UNKNOWN);
}

TEST_F(GUISkin, IndicesOutsideTheTablesAnswerDefaultsAndChangeNothing) {
    auto skin = skinOf(EGST_WINDOWS_METALLIC);
    // The tables hold 21 colours, 10 sizes, 8 texts and 23 icons, so 23 is the first index past
    // the icons and lies beyond the other three as well. The value -1 catches a check that tests
    // the upper bound alone.
    const std::vector<s32> outside = {-1, 23, 100, 1 << 30};
    for (s32 i : outside) {
        SCOPED_TRACE(i);
        EXPECT_EQ(skin->getColor(static_cast<EGUI_DEFAULT_COLOR>(i)).toRGBA(), 0u);
        skin->setColor(static_cast<EGUI_DEFAULT_COLOR>(i), SColor(1, 2, 3, 4));
        EXPECT_EQ(skin->getSize(static_cast<EGUI_DEFAULT_SIZE>(i)), 0);
        skin->setSize(static_cast<EGUI_DEFAULT_SIZE>(i), 5);
        // Texts differ from the other tables here: an index outside answers "OK", not an empty or
        // null string, so callers can use the result without a check.
        EXPECT_STREQ(skin->getDefaultText(static_cast<EGUI_DEFAULT_TEXT>(i)), L"OK");
        skin->setDefaultText(static_cast<EGUI_DEFAULT_TEXT>(i), L"x");
        EXPECT_EQ(skin->getIcon(static_cast<EGUI_DEFAULT_ICON>(i)), 0u);
        skin->setIcon(static_cast<EGUI_DEFAULT_ICON>(i), 9);
    }
    // The list above starts at 23 and so skips the first invalid index of the shorter tables. The
    // count constants cover exactly that boundary, where a check with <= in place of < would slip.
    EXPECT_EQ(skin->getColor(EGDC_COUNT).toRGBA(), 0u);
    skin->setColor(EGDC_COUNT, SColor(1, 2, 3, 4));
    EXPECT_EQ(skin->getSize(EGDS_COUNT), 0);
    skin->setSize(EGDS_COUNT, 5);
    skin->setDefaultText(EGDT_COUNT, L"x");
    EXPECT_STREQ(skin->getDefaultText(static_cast<EGUI_DEFAULT_TEXT>(9)), L"OK");
    // Nothing inside the tables moved.
    auto fresh = skinOf(EGST_WINDOWS_METALLIC);
    for (s32 i = 0; i < EGDC_COUNT; ++i)
        EXPECT_EQ(skin->getColor(EGUI_DEFAULT_COLOR(i)), fresh->getColor(EGUI_DEFAULT_COLOR(i)));
    for (s32 i = 0; i < EGDS_COUNT; ++i) EXPECT_EQ(skin->getSize(EGUI_DEFAULT_SIZE(i)), fresh->getSize(EGUI_DEFAULT_SIZE(i)));
    for (s32 i = 0; i < EGDT_COUNT; ++i)
        EXPECT_STREQ(skin->getDefaultText(EGUI_DEFAULT_TEXT(i)), fresh->getDefaultText(EGUI_DEFAULT_TEXT(i)));
    for (s32 i = 0; i < EGDI_COUNT; ++i) EXPECT_EQ(skin->getIcon(EGUI_DEFAULT_ICON(i)), fresh->getIcon(EGUI_DEFAULT_ICON(i)));

    // An icon outside the table draws nothing, even with a bank whose sprite 0 could be drawn.
    auto bank = qxtest::adopt(new CGUISpriteBank(Env));
    video::STextureDesc desc;
    desc.Format = video::EPF_R8G8B8A8;
    desc.Width = desc.Height = 8;
    auto texture = qxtest::adopt<video::ITexture>(new video::CNullTexture("icons", nullptr, desc));
    bank->addTexture(texture.get());
    bank->getPositions().push_back({0, 0, 8, 8});
    // Sprite 0 has one frame, made of texture 0 and position 0, and a frame time of 0.
    bank->getSprites().push_back(SGUISprite{{SGUISpriteFrame{0, 0}}, 0});
    skin->setSpriteBank(bank.get());
    // Points a valid icon at sprite 0 for the control draw below. The same number is what getIcon
    // answers for an invalid index, so drawIcon must reject the index itself; relying on getIcon
    // would draw this sprite.
    skin->setIcon(EGDI_CURSOR_UP, 0);
    skin->drawIcon(nullptr, static_cast<EGUI_DEFAULT_ICON>(23), {40, 40});
    skin->drawIcon(nullptr, static_cast<EGUI_DEFAULT_ICON>(-1), {40, 40});
    EXPECT_TRUE(Device->Driver->Quads.empty());
    // The control: the same bank and position do produce a quad, so the empty list above comes
    // from the rejected indices and not from an unusable bank.
    skin->drawIcon(nullptr, EGDI_CURSOR_UP, {40, 40});
    ASSERT_EQ(Device->Driver->Quads.size(), 1u);
}

// Objects start with one reference, held by the test, and a skin that stores one adds a second.
// The counts below therefore show directly whether the skin leaks or drops a reference.
TEST_F(GUISkin, FontsAndSpriteBankAreCounted) {
    auto skin = skinOf(EGST_WINDOWS_METALLIC);
    auto normal = qxtest::adopt(new CFixedFont());
    auto menu = qxtest::adopt(new CFixedFont());
    skin->setFont(normal.get());
    EXPECT_EQ(skin->getFont(EGDF_MENU), normal.get()) << "unset kinds answer the default font";
    skin->setFont(menu.get(), EGDF_MENU);
    EXPECT_EQ(skin->getFont(EGDF_MENU), menu.get());
    // Reading an invalid kind falls back to the default font, just as an unset kind does, while
    // setting one must not take a reference.
    EXPECT_EQ(skin->getFont(static_cast<EGUI_DEFAULT_FONT>(7)), normal.get());
    skin->setFont(menu.get(), static_cast<EGUI_DEFAULT_FONT>(7));
    EXPECT_EQ(menu->getReferenceCount(), 2) << "kind 7 ignored";
    // Setting the font that is already there must leave the count at 2. Releasing the old font
    // before taking the new one would be dangerous when both are the same object and the skin
    // holds the last reference.
    skin->setFont(menu.get(), EGDF_MENU);
    EXPECT_EQ(menu->getReferenceCount(), 2) << "the same font set again";
    // Null is allowed: it gives back the skin's reference and the kind answers the default font
    // again.
    skin->setFont(nullptr, EGDF_MENU);
    EXPECT_EQ(menu->getReferenceCount(), 1);
    EXPECT_EQ(skin->getFont(EGDF_MENU), normal.get());

    auto bank = qxtest::adopt(new CGUISpriteBank(Env));
    skin->setSpriteBank(bank.get());
    // The second call must not count the bank twice.
    skin->setSpriteBank(bank.get());
    EXPECT_EQ(bank->getReferenceCount(), 2);
    EXPECT_EQ(normal->getReferenceCount(), 2);
    // Destroying the skin returns its references to the bank and the default font, leaving the
    // test as the sole owner.
    skin.reset();
    EXPECT_EQ(bank->getReferenceCount(), 1);
    EXPECT_EQ(normal->getReferenceCount(), 1);
}

TEST_F(GUISkin, AttributesRoundTripWithoutFontsBankOrType) {
    auto source = skinOf(EGST_BURNING_SKIN);
    // Every index gets its own value, so swapped or shifted entries are noticed. At the last
    // index, 20, the colour is (20, 40, 60, 180), still within a byte per channel.
    for (s32 i = 0; i < EGDC_COUNT; ++i) source->setColor(EGUI_DEFAULT_COLOR(i), SColor(i, 2 * i, 3 * i, 200 - i));
    for (s32 i = 0; i < EGDS_COUNT; ++i) source->setSize(EGUI_DEFAULT_SIZE(i), 100 + i);
    // The accented letter checks that wide text survives beyond ASCII. The space after \x00E9
    // matters, because a hex escape takes in every hex digit that follows it.
    for (s32 i = 0; i < EGDT_COUNT; ++i)
        source->setDefaultText(EGUI_DEFAULT_TEXT(i), (L"text \x00E9 " + std::to_wstring(i)).c_str());
    for (s32 i = 0; i < EGDI_COUNT; ++i) source->setIcon(EGUI_DEFAULT_ICON(i), 1000 + i);

    auto attributes = qxtest::adopt(new io::CAttributes());
    source->serializeAttributes(attributes.get());
    // 62 attributes in the order colours, sizes, texts, icons; fonts, sprite bank and type add
    // none. The groups thus begin at 0, 21, 31 and 39, and the last icon is at 61, which are
    // positions the name checks below use. Names are compared with their exact case.
    ASSERT_EQ(attributes->getAttributeCount(), 21 + 10 + 8 + 23);
    EXPECT_STREQ(attributes->getAttributeName(0), "3DDarkShadow");
    EXPECT_STREQ(attributes->getAttributeName(20), "IconHighlight");
    EXPECT_STREQ(attributes->getAttributeName(21), "ScrollBarSize");
    EXPECT_STREQ(attributes->getAttributeName(31), "MessageBoxOkay");
    EXPECT_STREQ(attributes->getAttributeName(39), "windowMaximize");
    EXPECT_STREQ(attributes->getAttributeName(61), "directory");

    // A different type from the source, so its defaults cannot pass for values that were read, and
    // a type carried over by mistake would be seen.
    auto target = skinOf(EGST_WINDOWS_CLASSIC);
    auto font = qxtest::adopt(new CFixedFont());
    auto bank = qxtest::adopt(new CGUISpriteBank(Env));
    // Font and bank are set before reading to show that deserializing leaves what is already there
    // untouched.
    target->setFont(font.get(), EGDF_BUTTON);
    target->setSpriteBank(bank.get());
    target->deserializeAttributes(attributes.get());
    for (s32 i = 0; i < EGDC_COUNT; ++i) EXPECT_EQ(target->getColor(EGUI_DEFAULT_COLOR(i)), source->getColor(EGUI_DEFAULT_COLOR(i)));
    for (s32 i = 0; i < EGDS_COUNT; ++i) EXPECT_EQ(target->getSize(EGUI_DEFAULT_SIZE(i)), 100 + i);
    for (s32 i = 0; i < EGDT_COUNT; ++i)
        EXPECT_STREQ(target->getDefaultText(EGUI_DEFAULT_TEXT(i)), source->getDefaultText(EGUI_DEFAULT_TEXT(i)));
    for (s32 i = 0; i < EGDI_COUNT; ++i) EXPECT_EQ(target->getIcon(EGUI_DEFAULT_ICON(i)), 1000u + i);
    EXPECT_EQ(target->getType(), EGST_WINDOWS_CLASSIC);
    EXPECT_EQ(target->getFont(EGDF_BUTTON), font.get());
    // The default font was not set on the target, so it remains the one a new skin starts with.
    EXPECT_EQ(target->getFont(), Env->getBuiltInFont());
    EXPECT_EQ(target->getSpriteBank(), bank.get());
}

TEST_F(GUISkin, PanesWindowsMenusToolBarsAndTabsAsFills) {
    // Colour mixes worked out by hand from the default colours of the classic and metallic skins:
    // face D2 with dark shadow 32 at 0.6 is 72; the burning skin's window F0 lightened by 0.1 and
    // 0.2 is F1 and F3.
    const SColor dark = SColor::fromRGBA(0x65323232), shadow = SColor::fromRGBA(0x65828282);
    const SColor face = SColor::fromRGBA(0x65D2D2D2), high = SColor::fromRGBA(0x65FFFFFF);
    const SColor light = SColor::fromRGBA(0x65D2D2D2);
    const SColor faceToDark(114, 114, 114, 101);
    const SColor bDark = SColor::fromRGBA(0x60827976), bShadow = SColor::fromRGBA(0x50F1E8E4);
    const SColor bHigh = SColor::fromRGBA(0x40DCCCC7);
    const SColor bLight = SColor::fromRGBA(0x803A312E);
    // Lightening also moves alpha: 240 + 15 * 0.1 is 241.5, cut to 241, and 240 + 15 * 0.2 is 243,
    // in all four channels.
    const SColor window10(241, 241, 241, 241), window20(243, 243, 243, 243);
    // titleDark is the title mixed at 0.8 with opaque black: red 100 * 0.2 = 20, alpha 55 * 0.2 +
    // 255 * 0.8 = 215. titleLight goes 0.2 of the way to opaque white: red 100 + 155 * 0.2 = 131,
    // alpha 55 + 200 * 0.2 = 95.
    const SColor title(100, 50, 200, 55), titleDark(20, 10, 40, 215), titleLight(131, 91, 211, 95);
    const SColor bg(9, 8, 7, 6);
    // Width and height differ, 50 and 30, so a pane that confuses the axes yields a different
    // rectangle.
    const core::recti R(10, 20, 60, 50);

    struct Case {
        const char* Name;
        EGUI_SKIN_TYPE Type;
        // The lambdas capture the colours and R by reference, which holds because they run inside
        // this test while those locals still exist.
        std::function<void(IGUISkin&)> Draw;
        // Listed in drawing order. The order is part of the result, since translucent fills give
        // another colour when they are swapped.
        std::vector<SFill> Fills;
    };
    // Rectangles exclude their right and bottom edge, so {10, 49, 60, 50} is a line one pixel
    // high. Some derived numbers: the burning menu pane starts at 20 - 3 = 17 and its button
    // reaches one further, to 16. A tab body below with height 8 ends at 50 - 8 - 2 = 40, and the
    // one on top without a height begins 32 below its upper edge, at 52.
    const Case cases[] = {
        {"classic raised button", EGST_WINDOWS_CLASSIC, [&](IGUISkin& s) { s.draw3DButtonPaneStandard(nullptr, R); },
         {fill(R, dark), fill({10, 20, 59, 49}, high), fill({11, 21, 59, 49}, shadow), fill({11, 21, 58, 48}, face)}},
        {"metallic raised button: darker to the right", EGST_WINDOWS_METALLIC,
         [&](IGUISkin& s) { s.draw3DButtonPaneStandard(nullptr, R); },
         {fill(R, dark), fill({10, 20, 59, 49}, high), fill({11, 21, 59, 49}, shadow),
          fill4({11, 21, 58, 48}, face, face, faceToDark, faceToDark)}},
        {"burning raised button: a sunken pane one pixel outside", EGST_BURNING_SKIN,
         [&](IGUISkin& s) { s.draw3DButtonPaneStandard(nullptr, R); },
         {fill({9, 19, 61, 51}, bHigh), fill({9, 19, 60, 50}, bShadow), fill({10, 20, 60, 50}, bLight),
          fill({10, 20, 59, 49}, bDark), fill({11, 21, 59, 49}, window10)}},
        {"classic pressed button", EGST_WINDOWS_CLASSIC, [&](IGUISkin& s) { s.draw3DButtonPanePressed(nullptr, R); },
         {fill(R, high), fill({10, 20, 59, 49}, dark), fill({11, 21, 59, 49}, shadow), fill({12, 22, 59, 49}, face)}},
        {"metallic pressed button", EGST_WINDOWS_METALLIC, [&](IGUISkin& s) { s.draw3DButtonPanePressed(nullptr, R); },
         {fill(R, high), fill({10, 20, 59, 49}, dark), fill({11, 21, 59, 49}, shadow),
          fill4({12, 22, 59, 49}, face, face, faceToDark, faceToDark)}},
        {"flat sunken pane filled", EGST_WINDOWS_CLASSIC,
         [&](IGUISkin& s) { s.draw3DSunkenPane(nullptr, bg, true, true, R); },
         {fill(R, bg), fill({10, 20, 60, 21}, shadow), fill({10, 20, 11, 50}, shadow), fill({59, 20, 60, 50}, high),
          fill({10, 49, 60, 50}, high)}},
        {"flat sunken pane unfilled", EGST_WINDOWS_CLASSIC,
         [&](IGUISkin& s) { s.draw3DSunkenPane(nullptr, bg, true, false, R); },
         {fill({10, 20, 60, 21}, shadow), fill({10, 20, 11, 50}, shadow), fill({59, 20, 60, 50}, high),
          fill({10, 49, 60, 50}, high)}},
        {"sunken pane", EGST_WINDOWS_METALLIC, [&](IGUISkin& s) { s.draw3DSunkenPane(nullptr, bg, false, true, R); },
         {fill(R, high), fill({10, 20, 59, 49}, shadow), fill({11, 21, 59, 49}, light), fill({11, 21, 58, 48}, dark),
          fill({12, 22, 58, 48}, bg)}},
        {"sunken pane unfilled still fills its inside", EGST_WINDOWS_METALLIC,
         [&](IGUISkin& s) { s.draw3DSunkenPane(nullptr, bg, false, false, R); },
         {fill({10, 20, 59, 49}, shadow), fill({11, 21, 59, 49}, light), fill({11, 21, 58, 48}, dark),
          fill({12, 22, 58, 48}, bg)}},
        {"classic window without title bar", EGST_WINDOWS_CLASSIC,
         [&](IGUISkin& s) { EXPECT_EQ(str(s.draw3DWindowBackground(nullptr, false, title, R)), str(core::recti{12, 22, 58, 39})); },
         {fill({10, 20, 60, 21}, high), fill({10, 20, 11, 50}, high), fill({59, 20, 60, 50}, dark),
          fill({58, 21, 59, 49}, shadow), fill({10, 49, 60, 50}, dark), fill({11, 48, 59, 49}, shadow),
          fill({11, 21, 58, 48}, face)}},
        {"metallic window with title bar", EGST_WINDOWS_METALLIC,
         [&](IGUISkin& s) { s.draw3DWindowBackground(nullptr, true, title, R); },
         {fill({10, 20, 60, 21}, high), fill({10, 20, 11, 50}, high), fill({59, 20, 60, 50}, dark),
          fill({58, 21, 59, 49}, shadow), fill({10, 49, 60, 50}, dark), fill({11, 48, 59, 49}, shadow),
          fill4({11, 21, 58, 48}, face, face, face, shadow), fill4({12, 22, 58, 39}, title, titleDark, title, titleDark)}},
        {"burning window with title bar", EGST_BURNING_SKIN,
         [&](IGUISkin& s) { s.draw3DWindowBackground(nullptr, true, title, R); },
         {fill({10, 20, 60, 21}, bHigh), fill({10, 20, 11, 50}, bHigh), fill({59, 20, 60, 50}, bDark),
          fill({58, 21, 59, 49}, bShadow), fill({10, 49, 60, 50}, bDark), fill({11, 48, 59, 49}, bShadow),
          fill4({11, 21, 58, 48}, window10, window10, window20, window20),
          fill4({12, 22, 58, 39}, title, title, titleLight, titleLight)}},
        {"metallic menu pane", EGST_WINDOWS_METALLIC, [&](IGUISkin& s) { s.draw3DMenuPane(nullptr, R); },
         {fill({10, 20, 60, 21}, high), fill({10, 20, 11, 50}, high), fill({59, 20, 60, 50}, dark),
          fill({58, 21, 59, 49}, shadow), fill({10, 49, 60, 50}, dark), fill({11, 48, 59, 49}, shadow),
          fill4({11, 21, 58, 48}, face, face, shadow, shadow)}},
        {"burning menu pane: a raised button from 3 higher", EGST_BURNING_SKIN,
         [&](IGUISkin& s) { s.draw3DMenuPane(nullptr, R); },
         {fill({9, 16, 61, 51}, bHigh), fill({9, 16, 60, 50}, bShadow), fill({10, 17, 60, 50}, bLight),
          fill({10, 17, 59, 49}, bDark), fill({11, 18, 59, 49}, window10)}},
        {"classic tool bar", EGST_WINDOWS_CLASSIC, [&](IGUISkin& s) { s.draw3DToolBar(nullptr, R); },
         {fill({10, 49, 60, 50}, shadow), fill({10, 20, 60, 49}, face)}},
        {"metallic tool bar", EGST_WINDOWS_METALLIC, [&](IGUISkin& s) { s.draw3DToolBar(nullptr, R); },
         {fill({10, 49, 60, 50}, shadow), fill4({10, 20, 60, 49}, face, face, shadow, shadow)}},
        {"burning tool bar: opaque corners over the whole rectangle", EGST_BURNING_SKIN,
         [&](IGUISkin& s) { s.draw3DToolBar(nullptr, R); },
         {fill({10, 49, 60, 50}, bShadow),
          fill4(R, SColor::fromRGBA(0xF0D9D2CB), SColor::fromRGBA(0xF0F1E8E4), SColor::fromRGBA(0xF0D9D2CB),
                SColor::fromRGBA(0xF0F1E8E4))}},
        {"tab button on top", EGST_WINDOWS_METALLIC, [&](IGUISkin& s) { s.draw3DTabButton(nullptr, true, R); },
         {fill({11, 20, 58, 21}, high), fill({10, 21, 11, 50}, high), fill({11, 21, 58, 50}, face),
          fill({58, 21, 59, 50}, shadow), fill({59, 22, 60, 50}, dark)}},
        {"tab button below", EGST_WINDOWS_METALLIC,
         [&](IGUISkin& s) { s.draw3DTabButton(nullptr, false, R, nullptr, EGUIA_LOWERRIGHT); },
         {fill({11, 49, 58, 50}, high), fill({10, 20, 11, 49}, high), fill({11, 19, 58, 49}, face),
          fill({58, 19, 59, 49}, shadow), fill({59, 19, 60, 48}, dark)}},
        {"tab body on top, button height", EGST_WINDOWS_CLASSIC,
         [&](IGUISkin& s) { s.draw3DTabBody(nullptr, true, true, {10, 20, 60, 90}); },
         {fill({10, 52, 11, 90}, high), fill({59, 52, 60, 90}, shadow), fill({10, 89, 60, 90}, shadow),
          fill({11, 52, 59, 89}, face)}},
        {"tab body below, height 8, metallic background only", EGST_WINDOWS_METALLIC,
         [&](IGUISkin& s) { s.draw3DTabBody(nullptr, false, true, R, nullptr, 8, EGUIA_LOWERRIGHT); },
         {fill4({11, 19, 59, 40}, face, face, shadow, shadow)}},
        {"tab body below with border", EGST_WINDOWS_CLASSIC,
         [&](IGUISkin& s) { s.draw3DTabBody(nullptr, true, false, R, nullptr, 8, EGUIA_LOWERRIGHT); },
         {fill({10, 20, 11, 40}, high), fill({59, 20, 60, 40}, shadow), fill({10, 20, 60, 21}, high)}},
        {"a plain rectangle", EGST_WINDOWS_CLASSIC, [&](IGUISkin& s) { s.draw2DRectangle(nullptr, bg, R); },
         {fill(R, bg)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto skin = skinOf(c.Type);
        // The device and its list are shared by the whole loop; without clearing, each case would
        // also see the fills of the ones before it.
        Device->Driver->Quads.clear();
        c.Draw(*skin);
        std::vector<std::string> expected;
        for (const SFill& f : c.Fills) expected.push_back(str(f));
        // Comparing whole lists checks number, order, rectangles and corner colours at once, so an
        // extra or missing fill fails too.
        EXPECT_EQ(quads(), expected);
        auto* renderer = static_cast<video::C2DRenderer*>(Device->get2DDriver());
        for (const SQuad& q : Device->Driver->Quads) {
            // Panes have no texture, so each quad must use the renderer's solid material. Pointer
            // equality suffices, as the renderer hands out its own material object.
            EXPECT_EQ(q.Material, renderer->getSolidMaterial().get());
            // These calls pass no clip, and the driver must see none, not an empty or full-screen
            // rectangle.
            EXPECT_FALSE(q.Clip);
        }
    }
}

TEST_F(GUISkin, EveryFillKeepsTheClip) {
    auto skin = skinOf(EGST_WINDOWS_METALLIC);
    // The clip cuts into R on all four sides, yet the recorded clip must equal it exactly. The
    // skin passes it on unchanged and does not shrink it to the pane.
    const core::recti clip(12, 25, 40, 45);
    const core::recti R(10, 20, 60, 50);
    skin->draw3DButtonPaneStandard(nullptr, R, &clip);
    skin->draw3DButtonPanePressed(nullptr, R, &clip);
    skin->draw3DSunkenPane(nullptr, SColor(1, 2, 3, 4), false, true, R, &clip);
    skin->draw3DWindowBackground(nullptr, true, SColor(1, 2, 3, 4), R, &clip);
    skin->draw3DMenuPane(nullptr, R, &clip);
    skin->draw3DToolBar(nullptr, R, &clip);
    skin->draw3DTabButton(nullptr, true, R, &clip);
    skin->draw3DTabBody(nullptr, true, true, R, &clip, 4);
    skin->draw2DRectangle(nullptr, SColor(1, 2, 3, 4), R, &clip);
    // One term per call above, in the same order, 40 in total; the metallic window's 8 are six
    // border lines, the face and the title bar. The count guards the loop, which would pass on an
    // empty list. A pane that gains or loses a fill needs its term changed here.
    ASSERT_EQ(Device->Driver->Quads.size(), 4u + 4 + 5 + 8 + 7 + 2 + 5 + 4 + 1);
    for (const SQuad& q : Device->Driver->Quads) {
        // Fatal on purpose of the next line, which dereferences the clip.
        ASSERT_TRUE(q.Clip);
        EXPECT_EQ(str(*q.Clip), str(clip));
    }
}

TEST_F(GUISkin, WithoutADriverNothingIsDrawn) {
    // A null environment leaves the skin without a driver, font or bank to draw with, so each call
    // has to return early instead of following a null pointer.
    CGUISkin skin(EGST_WINDOWS_METALLIC, nullptr);
    const core::recti R(10, 20, 60, 50);
    skin.draw3DButtonPaneStandard(nullptr, R);
    skin.draw3DButtonPanePressed(nullptr, R);
    skin.draw3DSunkenPane(nullptr, SColor(), true, true, R);
    // The inner rectangle is worked out from R and the skin's sizes, so it must be the same as
    // with a driver. Layout code can ask for it even when nothing is drawn.
    EXPECT_EQ(str(skin.draw3DWindowBackground(nullptr, true, SColor(), R)), str(core::recti{12, 22, 58, 39}));
    skin.draw3DMenuPane(nullptr, R);
    skin.draw3DToolBar(nullptr, R);
    skin.draw3DTabButton(nullptr, true, R);
    skin.draw3DTabBody(nullptr, true, true, R);
    skin.draw2DRectangle(nullptr, SColor(), R);
    skin.drawIcon(nullptr, EGDI_FILE, {1, 1});
    EXPECT_TRUE(Device->Driver->Quads.empty());
}

TEST_F(GUISkin, IconsAreCentredSpritesOfTheBankInOpaqueBlack) {
    auto skin = skinOf(EGST_WINDOWS_METALLIC);
    auto bank = qxtest::adopt(new CGUISpriteBank(Env));
    video::STextureDesc desc;
    desc.Format = video::EPF_R8G8B8A8;
    desc.Width = desc.Height = 64;
    auto texture = qxtest::adopt<video::ITexture>(new video::CNullTexture("icons", nullptr, desc));
    bank->addTexture(texture.get());
    bank->getPositions().push_back({0, 0, 10, 10});
    // Position 1 measures 15 x 9, unlike the 10 x 10 of position 0. The differing, odd sizes
    // reveal which frame was drawn and how centring rounds.
    bank->getPositions().push_back({16, 0, 31, 9});
    // Sprite 4: two frames of 50 ms.
    bank->getSprites().resize(5);
    // A frame names its texture first and its position second, so both frames use texture 0, with
    // positions 0 and 1.
    bank->getSprites()[4] = SGUISprite{{SGUISpriteFrame{0, 0}, SGUISpriteFrame{0, 1}}, 50};
    skin->setSpriteBank(bank.get());
    skin->setIcon(EGDI_EXPAND, 4);
    const core::recti clip(0, 0, 100, 100);
    // 60 ms after the start, 60 / 50 selects frame 1 without looping.
    skin->drawIcon(nullptr, EGDI_EXPAND, {40, 40}, 1000, 1060, false, &clip);
    skin->drawIcon(nullptr, EGDI_EXPAND, {40, 40}, 1000, 1110, true, nullptr);
    ASSERT_EQ(Device->Driver->Quads.size(), 2u);
    // The reference points into the driver's list, so nothing may be drawn while it is in use, as
    // a new quad could move the storage.
    const SQuad& q = Device->Driver->Quads[0];
    // Centred on (40, 40) with halves rounded down: 40 - 15 / 2 = 33 and 40 - 9 / 2 = 36, then 15
    // and 9 are added for the far corner.
    EXPECT_EQ(str(q.Rect), str(core::recti{33, 36, 48, 45}));
    EXPECT_EQ(str(q.Source), str(core::recti{16, 0, 31, 9}));
    EXPECT_EQ(q.Colors[0], SColor(0, 0, 0, 255));
    ASSERT_TRUE(q.Clip);
    auto* renderer = static_cast<video::C2DRenderer*>(Device->get2DDriver());
    // Icons need the texture's alpha, so they use a different material from the solid one of the
    // panes.
    EXPECT_EQ(q.Material, renderer->getTextureAlphaMaterial().get());
    // 110 ms: frame 2 of 2 looped back to frame 0.
    EXPECT_EQ(str(Device->Driver->Quads[1].Source), str(core::recti{0, 0, 10, 10}));
    // The size comes from the frame being shown, not from the first draw: position 0 is 10 x 10,
    // so the rectangle runs from 35 to 45 both ways.
    EXPECT_EQ(str(Device->Driver->Quads[1].Rect), str(core::recti{35, 35, 45, 45}));
}

} // namespace gui_skin_test
