// Bitmap fonts from marked images and XML descriptions, the environment's font and sprite-bank
// tables, the built-in font, and TrueType fonts on DejaVu Sans, on a device whose null driver
// records every 2D quad.
#include "GUITestSupport.h"

#include "IReadFile.h"
#include "gui/BuiltInFont.h"
#include "gui/CGUIFont.h"
#include "gui/CGUISpriteBank.h"
#include "gui/CGUITTFont.h"
#include "gui/IGUISkin.h"
#include "gui/IGUISpriteBank.h"
#include "video/CImage.h"
#include "video/CTextureManager.h"
#include "video/ITexture.h"

#include <filesystem>
#include <functional>

// Everything below stays inside this file when unity builds join test files.
namespace gui_font_test {

using namespace guitest;
using video::SColor;

namespace {

// The values are whole pixels in the alpha, red, green, blue order of A8R8G8B8, so they can be
// written to and compared with image data as u32 without conversion.
constexpr u32 Red = 0xFFFF0000u, Blue = 0xFF0000FFu, Grey = 0xFF808080u, White = 0xFFFFFFFFu;
// These are absolute paths, so the TrueType tests need the DejaVu fonts installed at exactly this
// place.
const char* const DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const DejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A 16 x 16 A8R8G8B8 image: glyph 0 (the space) from (0, 0) to (3, 5), glyph 1 ("!") from (4, 0)
// to (9, 7) with a white column; the first three pixels are the key colours.
boost::intrusive_ptr<video::CImage> markedImage() {
    auto image = qxtest::adopt(new video::CImage(video::EPF_A8R8G8B8, core::dimension2d<u32>(16, 16)));
    auto* p = static_cast<u32*>(image->getData());
    // The grey fill also sets pixel (2, 0), the third key: grey is thereby the background colour
    // that loading has to turn into transparent black.
    for (u32 i = 0; i < 16 * 16; ++i) p[i] = Grey;
    auto at = [&](u32 x, u32 y) -> u32& { return p[y * 16 + x]; };
    at(0, 0) = Red;
    // This blue pixel only names the lower-corner colour. It must not count as a corner, or the
    // image would have three lower corners for two glyphs.
    at(1, 0) = Blue;
    at(3, 5) = Blue;
    at(4, 0) = Red;
    at(9, 7) = Blue;
    // The column covers rows 1 to 6 at x = 6, inside glyph 1, so it is glyph content that has to
    // survive the clearing of markers and background.
    for (u32 y = 1; y < 7; ++y) at(6, y) = White;
    return image;
}

// Gives each test a fresh device on a 200 x 100 screen with its own temporary folder, where the
// fonts to be loaded are written. Fonts that a test holds as locals are released when its body
// ends, before TearDown drops the device and with it the environment they were made on.
class GUIFonts : public ::testing::Test {
protected:
    // The logger goes in after the device is made, so messages from the device's creation do not
    // reach the log that the tests search.
    void SetUp() override {
        Device = qxtest::adopt(new CRecordingDevice({200, 100}, Folder.path().string()));
        Env = static_cast<CGUIEnvironment*>(Device->getGUIEnvironment());
        Log.install();
    }
    // The reverse order of SetUp: logging stops first, so what the device logs while it goes is
    // not recorded.
    void TearDown() override {
        Log.uninstall();
        Device.reset();
    }
    // Returns the font whether or not it loaded and leaves the result in Loaded, which a test has
    // to check before using the font. The image is a temporary that lives only for the loadTexture
    // call. The name is also the name of the font's sprite bank, so it must still be free in the
    // environment.
    boost::intrusive_ptr<CGUIFont> imageFont(const char* name = "marked") {
        auto font = qxtest::adopt(new CGUIFont(Env, name));
        Loaded = font->loadTexture(markedImage().get(), name);
        return font;
    }
    std::string path(const std::string& name) const { return (Folder.path() / name).string(); }

    // Declared first and therefore destroyed last, after the device and the temporary folder.
    qxtest::io::ProcessStateGuard Guard;
    qxtest::TempDir Folder;
    qxtest::RecordingLogger Log;
    boost::intrusive_ptr<CRecordingDevice> Device;
    // A plain pointer to the environment of Device, holding no reference; it must not be used once
    // Device has been reset.
    CGUIEnvironment* Env = nullptr;
    // The result of the latest imageFont call.
    bool Loaded = false;
};

} // namespace

TEST_F(GUIFonts, MarkedImageMapsGlyphNToCharacter32PlusNAndClearsMarkers) {
    // The test keeps the image itself instead of calling imageFont, because loading rewrites the
    // pixels of the caller's image and they are examined at the end.
    auto image = markedImage();
    auto font = qxtest::adopt(new CGUIFont(Env, "marked"));
    ASSERT_TRUE(font->loadTexture(image.get(), "marked"));
    ASSERT_EQ(font->getAreas().size(), 2u);
    // A width is the distance between the two markers: 3 - 0 = 3 for the space and 9 - 4 = 5 for
    // the exclamation mark.
    EXPECT_EQ(font->getAreas()[0].width, 3);
    EXPECT_EQ(font->getAreas()[1].width, 5);
    EXPECT_EQ(font->getAreas()[1].spriteNo, 1);
    EXPECT_TRUE(font->hasCharacter(L' '));
    EXPECT_TRUE(font->hasCharacter(L'!'));
    EXPECT_FALSE(font->hasCharacter(L'"'));
    // Area 0 is the space, which stands in for characters the font lacks.
    EXPECT_EQ(font->getSubstituteArea(), 0u);
    // The taller of the two glyphs counts: 5 rows for the space, 7 for the exclamation mark.
    EXPECT_EQ(font->getMaxHeight(), 7);
    IGUISpriteBank* bank = font->getSpriteBank();
    ASSERT_EQ(bank->getPositions().size(), 2u);
    EXPECT_EQ(str(bank->getPositions()[1]), "(4, 0, 9, 7)");
    ASSERT_EQ(bank->getSprites().size(), 2u);
    EXPECT_EQ(bank->getSprites()[1].Frames.size(), 1u);
    EXPECT_EQ(bank->getSprites()[1].Frames[0].rectNumber, 1u);
    ASSERT_EQ(bank->getTextureCount(), 1u);
    EXPECT_EQ(bank->getTexture(0)->getMinFilter(), video::ETF_NEAREST);
    EXPECT_EQ(bank->getTexture(0)->getMagFilter(), video::ETF_NEAREST);
    // Markers and background, the first three pixels included, are transparent black; the glyph
    // keeps its white.
    const auto* p = static_cast<const u32*>(image->getData());
    // An index is y * 16 + x. The list holds the three key pixels, a background pixel at (2, 3),
    // the lower marker of glyph 0 at (3, 5), both markers of glyph 1 at (4, 0) and (9, 7), and the
    // image's last pixel.
    for (u32 i : {0u, 1u, 2u, 3u * 16u + 2u, 5u * 16u + 3u, 4u, 7u * 16u + 9u, 15u * 16u + 15u}) EXPECT_EQ(p[i], 0u) << i;
    EXPECT_EQ(p[3 * 16 + 6], White);
    // Two upper and two lower corners match, so no complaint about corners may be logged.
    EXPECT_FALSE(Log.contains("corner"));
}

TEST_F(GUIFonts, MeasuresLinesAndSubstitutesMissingCharactersWithTheSpace) {
    auto font = imageFont();
    ASSERT_TRUE(Loaded);
    struct Case {
        const wchar_t* Text;
        s32 Kerning, Width, Height;
    };
    // A line is 7 high, and the width is that of the widest line. "\r\n" is one break, giving 2
    // lines and 14, while "\n\r" is two breaks, giving 3 lines and 21. In "!\r!!\n" the middle
    // line is widest with 5 + 5 = 10, and the closing break still opens a third line. A missing
    // character is as wide as the space, 3. Kerning is added after every character, the last
    // included: 3 + 2 + 5 + 2 = 12.
    const Case cases[] = {
        {L"", 0, 0, 7},          {L" !", 0, 8, 7},       {L"!\r\n!", 0, 5, 14}, {L"!\n\r!", 0, 5, 21},
        {L"!\r!!\n", 0, 10, 21}, {L"x", 0, 3, 7},        {L"\u4e00!", 0, 8, 7}, {L" !", 2, 12, 7},
    };
    for (const Case& c : cases) {
        font->setKerningWidth(c.Kerning);
        const core::dimension2di d = font->getDimension(c.Text);
        // The message identifies the case by the length of its text, as the text is a wide string.
        EXPECT_EQ(d.Width, c.Width) << static_cast<int>(std::wcslen(c.Text));
        EXPECT_EQ(d.Height, c.Height) << static_cast<int>(std::wcslen(c.Text));
    }
    // The last case left a kerning of 2, which would shift the positions below.
    font->setKerningWidth(0);
    EXPECT_EQ(font->getCharacterFromPos(L" !", 0), 0);
    // The space ends at 3 and the exclamation mark at 3 + 5 = 8. A position exactly on the border
    // still belongs to the character on its left, so 3 gives index 0 and 4 gives index 1.
    EXPECT_EQ(font->getCharacterFromPos(L" !", 3), 0);
    EXPECT_EQ(font->getCharacterFromPos(L" !", 4), 1);
    // Position 9 is past the text's end at 8, which gives -1; an empty text gives -1 even at
    // position 0.
    EXPECT_EQ(font->getCharacterFromPos(L" !", 9), -1);
    EXPECT_EQ(font->getCharacterFromPos(L"", 0), -1);
    font->setKerningWidth(4);
    EXPECT_EQ(font->getKerningWidth(), 4);
    EXPECT_EQ(font->getSpriteNoFromChar(L"!"), 1u);
    // The question mark is not in the font and gets sprite 0, the space's.
    EXPECT_EQ(font->getSpriteNoFromChar(L"?"), 0u);
}

TEST_F(GUIFonts, DrawsSpritesAlongTheLineCentredAndClipped) {
    auto font = imageFont();
    ASSERT_TRUE(Loaded);
    CRecordingDriver* driver = Device->Driver;
    struct Case {
        const char* Name;
        core::recti Position;
        bool H, V;
        core::position2di First;
    };
    // The text "! " is 5 + 3 = 8 wide and 7 high. Across a box of 100 it starts at (100 - 8) / 2 =
    // 46, and down a box of 50 at 43 / 2, rounded to 21. In the 4 x 4 box it sticks out on both
    // sides: x is (4 - 8) / 2 = -2, and y is half of -3 rounded down to -2, not towards zero to
    // -1.
    const Case cases[] = {
        {"corner", {10, 20, 100, 60}, false, false, {10, 20}},
        {"centred across", {0, 0, 100, 50}, true, false, {46, 0}},
        {"centred down", {0, 0, 100, 50}, false, true, {0, 21}},
        {"centred in a narrow box", {0, 0, 4, 4}, true, true, {-2, -2}},
    };
    for (const Case& c : cases) {
        driver->Quads.clear();
        font->draw(L"! ", c.Position, SColor(10, 20, 30, 200), c.H, c.V);
        ASSERT_EQ(driver->Quads.size(), 2u) << c.Name;
        EXPECT_EQ(driver->Quads[0].Rect.UpperLeftCorner, c.First) << c.Name;
        EXPECT_EQ(str(driver->Quads[0].Source), "(4, 0, 9, 7)") << c.Name;
        // The second glyph follows after the 5 pixels of the first, on the same top edge although
        // it is 2 rows lower in height.
        EXPECT_EQ(driver->Quads[1].Rect.UpperLeftCorner, core::position2di(c.First.X + 5, c.First.Y)) << c.Name;
        EXPECT_EQ(str(driver->Quads[1].Source), "(0, 0, 3, 5)") << c.Name;
        EXPECT_EQ(driver->Quads[0].Colors[0], SColor(10, 20, 30, 200)) << c.Name;
    }
    // The clip rectangle goes with every glyph (the read-back test shows it honoured).
    driver->Quads.clear();
    // The clip lies wholly outside the text's place at (10, 20), yet both quads are expected: the
    // font does not drop glyphs by itself but hands the rectangle on to the driver.
    const core::recti clip(150, 0, 160, 10);
    font->draw(L"!!", {10, 20, 100, 60}, SColor(255, 255, 255, 255), false, false, &clip);
    ASSERT_EQ(driver->Quads.size(), 2u);
    for (const SQuad& q : driver->Quads) {
        ASSERT_TRUE(q.Clip.has_value());
        EXPECT_EQ(str(*q.Clip), str(clip));
    }
}

TEST_F(GUIFonts, FaultyMarkersAreReported) {
    struct Case {
        const char* Name;
        // An index is y * 8 + x, so 3 * 8 + 3 is the pixel (3, 3). Every case sets pixels 0 and 1,
        // which hold the two corner colours.
        std::vector<std::pair<u32, u32>> Pixels; // (index, colour) over a grey 8 x 8 image
        bool Loads;
        const char* Message;
    };
    // Too few lower corners are only reported, and the font still loads, as long as there is at
    // least one. With no lower corner at all, or with a lower corner that no upper one precedes,
    // loading fails.
    const Case cases[] = {
        {"two upper corners, one lower", {{0, Red}, {1, Blue}, {4, Red}, {3 * 8 + 3, Blue}}, true, "is not equal"},
        {"no lower corner", {{0, Red}, {1, Blue}, {4, Red}}, false, "Either no upper or lower corner"},
        {"second lower corner without an upper one", {{0, Red}, {1, Blue}, {2 * 8 + 3, Blue}, {3 * 8 + 3, Blue}},
         false, "Either no upper or lower corner"},
    };
    for (const Case& c : cases) {
        Log.clear();
        auto image = qxtest::adopt(new video::CImage(video::EPF_A8R8G8B8, core::dimension2d<u32>(8, 8)));
        auto* p = static_cast<u32*>(image->getData());
        for (u32 i = 0; i < 64; ++i) p[i] = Grey;
        for (const auto& [index, colour] : c.Pixels) p[index] = colour;
        // The third pixel names the background colour, so it has to stay grey in every case.
        p[2] = Grey;
        auto font = qxtest::adopt(new CGUIFont(Env, c.Name));
        EXPECT_EQ(font->loadTexture(image.get(), c.Name), c.Loads) << c.Name;
        EXPECT_TRUE(Log.contains(c.Message)) << c.Name;
        // Whatever was read, measuring and drawing stay inside the tables.
        font->draw(L"\x21\x22 ", {0, 0, 50, 50}, SColor(255, 255, 255, 255), true, true);
        // The results are not compared, since they depend on how far reading got. What counts is
        // that the calls get through with tables that may be empty or only partly filled.
        font->getDimension(L"!!");
        font->getCharacterFromPos(L"!!", 3);
    }
    // An image with nothing but alpha has no colours to find markers by, so its format is refused.
    auto a8 = qxtest::adopt(new video::CImage(video::EPF_A8, core::dimension2d<u32>(8, 4)));
    Log.clear();
    auto font = qxtest::adopt(new CGUIFont(Env, "a8"));
    EXPECT_FALSE(font->loadTexture(a8.get(), "a8"));
    EXPECT_TRUE(Log.contains("CGUIFont::loadTexture : unsupported image type"));
}

// Such a font does not even have a space to substitute, so each lookup has to cope with an empty
// area table.
TEST_F(GUIFonts, AFontWithoutGlyphsDrawsNothingAndMeasuresZero) {
    auto font = qxtest::adopt(new CGUIFont(Env, "empty"));
    Device->Driver->Quads.clear();
    font->draw(L"abc", {0, 0, 50, 50}, SColor(255, 255, 255, 255), true, true);
    EXPECT_TRUE(Device->Driver->Quads.empty());
    EXPECT_EQ(font->getDimension(L"abc").Width, 0);
    EXPECT_EQ(font->getCharacterFromPos(L"abc", 0), -1);
    EXPECT_EQ(font->getKerningWidth(L"a", L"b"), 0);
    // Sprite 0 is returned although the font has no sprites, so the number alone does not tell a
    // caller that there is a glyph.
    EXPECT_EQ(font->getSpriteNoFromChar(L"a"), 0u);
}

TEST_F(GUIFonts, XmlFontsTakeTheirTexturesNextToTheFontFile) {
    std::filesystem::create_directories(Folder.path() / "fonts");
    // The sheet is written into the same subfolder as the description, which names it without a
    // path. It is therefore found only if names are resolved from the font file's folder, not from
    // the working directory.
    const std::vector<u8> sheet = makeBitmapFontImage(3);
    qxtest::writeFileBytes(path("fonts/sheet.bmp"), std::string(sheet.begin(), sheet.end()));
    qxtest::writeFileBytes(path("fonts/Font.xml"),
                           "<?xml version=\"1.0\"?>\n<font type=\"bitmap\">\n"
                           "<Texture filename=\"sheet.bmp\" index=\"0\" hasAlpha=\"true\"/>\n"
                           "<c c=\"A\" r=\"0, 0, 6, 9\" u=\"1\" o=\"2\" i=\"0\"/>\n"
                           "<c c=\"A\" r=\"7,0,13,9\" u=\"5\" o=\"5\" i=\"0\"/>\n"
                           "<c c=\" \" r=\"14, 0, 18, 7\"/>\n"
                           "<c/>\n"
                           "<c c=\"B\" r=\"2, 3 ,, 6, 10\"/>\n"
                           "<c c=\"C\" r=\"7,-3,4,10\"/>\n"
                           "</font>\n");
    // Taken before loading, so that the check below shows that reading from the subfolder leaves
    // the working directory as it was.
    const std::string before = Device->getFileSystem()->getWorkingDirectory();
    IGUIFont* font = Env->getFont("fonts/Font.xml");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(Device->getFileSystem()->getWorkingDirectory(), before);
    ASSERT_EQ(font->getType(), EGFT_BITMAP);
    auto* bitmap = static_cast<CGUIFont*>(font);
    // Each of the six "c" elements gets an area, malformed ones included, so an element's position
    // in the file is also its area index.
    ASSERT_EQ(bitmap->getAreas().size(), 6u);
    // The first "A" wins; the second still has its sprite, rectangle and area.
    EXPECT_EQ(bitmap->getAreaFromCharacter(L'A'), 0u);
    // The hangs before and after the glyph count towards the width: 1 before, 6 for the rectangle
    // and 2 after make 9.
    EXPECT_EQ(bitmap->getDimension(L"A").Width, 1 + 6 + 2);
    EXPECT_EQ(bitmap->getSpriteBank()->getSprites().size(), 6u);
    EXPECT_EQ(str(bitmap->getSpriteBank()->getPositions()[1]), "(7, 0, 13, 9)");
    // Area 2 is the space, whose rectangle is 18 - 14 = 4 wide; that is the width the missing
    // question mark gets.
    EXPECT_EQ(bitmap->getSubstituteArea(), 2u);
    EXPECT_EQ(bitmap->getDimension(L"?").Width, 4);
    // No attributes: character 0, rectangle (0, 0, 0, 0); separators are skipped; a number that
    // does not start with a digit reads 0, and so do the ones after it.
    EXPECT_EQ(bitmap->getAreaFromCharacter(L'\0'), 3u);
    EXPECT_EQ(str(bitmap->getSpriteBank()->getPositions()[3]), "(0, 0, 0, 0)");
    EXPECT_EQ(str(bitmap->getSpriteBank()->getPositions()[4]), "(2, 3, 6, 10)");
    // The text "7,-3,4,10" gives 7, and then the minus sign stops the reading, so the three
    // numbers left are 0.
    EXPECT_EQ(str(bitmap->getSpriteBank()->getPositions()[5]), "(7, 0, 0, 0)");
    // The first two rectangles set the height with 9; the others are 7, 0, 7 and 0 high.
    EXPECT_EQ(bitmap->getMaxHeight(), 9);
    ASSERT_EQ(bitmap->getSpriteBank()->getTextureCount(), 1u);
    EXPECT_NE(bitmap->getSpriteBank()->getTexture(0), nullptr);
}

TEST_F(GUIFonts, XmlFontTextureIndicesAndVectorFonts) {
    const std::vector<u8> sheet = makeBitmapFontImage(3);
    qxtest::writeFileBytes(path("sheet.bmp"), std::string(sheet.begin(), sheet.end()));
    struct Case {
        const char* Name;
        const char* Body;
        bool Loads;
        const char* Message;
    };
    // A bank has texture slots 0 to 15. An index outside that range fails the whole font, whether
    // it comes from a texture or from a glyph that refers to one.
    const Case cases[] = {
        {"slot 15", "<Texture filename=\"sheet.bmp\" index=\"15\"/><c c=\"A\" r=\"0,0,4,4\" i=\"15\"/>", true, nullptr},
        {"slot 16", "<Texture filename=\"sheet.bmp\" index=\"16\"/>", false, "Unable to load all textures"},
        {"slot -1", "<Texture filename=\"sheet.bmp\" index=\"-1\"/>", false, "Unable to load all textures"},
        {"glyph on slot 99", "<Texture filename=\"sheet.bmp\" index=\"0\"/><c c=\"A\" r=\"0,0,4,4\" i=\"99\"/>", false,
         "Unable to load all textures"},
        {"missing texture file", "<Texture filename=\"none.bmp\" index=\"0\"/>", false, "Unable to load all textures"},
    };
    int n = 0;
    for (const Case& c : cases) {
        Log.clear();
        // Each case needs a name of its own, because a font that has loaded is found again by its
        // name without its file being read.
        const std::string name = "font" + std::to_string(n++) + ".xml";
        qxtest::writeFileBytes(path(name), std::string("<font type=\"bitmap\">") + c.Body + "</font>");
        IGUIFont* font = Env->getFont(name.c_str());
        // A refused description is then tried as an image, which it is not.
        EXPECT_EQ(font != nullptr, c.Loads) << c.Name;
        if (c.Message) EXPECT_TRUE(Log.contains(c.Message)) << c.Name;
        // This runs for the slot 15 case alone. Using the last slot makes the texture table 15 + 1
        // = 16 long, the unused slots before it included.
        if (font) EXPECT_EQ(static_cast<CGUIFont*>(font)->getSpriteBank()->getTextureCount(), 16u) << c.Name;
    }
    Log.clear();
    qxtest::writeFileBytes(path("vector.xml"), "<font type=\"vector\"><c c=\"A\"/></font>");
    // The file on disk is "vector.xml"; the name is lower-cased before the file is looked for.
    EXPECT_EQ(Env->getFont("Vector.XML"), nullptr);
    EXPECT_TRUE(Log.contains("Unable to load font, XML vector fonts are not supported yet"));
}

// The hangs are the largest and smallest 32-bit numbers, so a plain sum of hang, width and hang
// would overflow, which is undefined for signed integers. The sums have to stop at the ends of the
// range instead.
TEST_F(GUIFonts, ExtremeHangsFromADescriptionKeepThePenInRange) {
    const std::vector<u8> sheet = makeBitmapFontImage(3);
    qxtest::writeFileBytes(path("sheet.bmp"), std::string(sheet.begin(), sheet.end()));
    qxtest::writeFileBytes(path("hang.xml"), "<font type=\"bitmap\"><Texture filename=\"sheet.bmp\" index=\"0\"/>"
                                             "<c c=\"A\" r=\"0,0,6,9\" u=\"2147483647\" o=\"2147483647\"/>"
                                             "<c c=\"B\" r=\"0,0,6,9\" u=\"-2147483648\" o=\"-2147483648\"/></font>");
    IGUIFont* font = Env->getFont("hang.xml");
    ASSERT_NE(font, nullptr);
    Device->Driver->Quads.clear();
    // Both boxes start close to an end of the integer range, so placing the first glyph and
    // advancing after it are both at the limit. The quads are not examined, as the draws only have
    // to get through.
    font->draw(L"AAB", {2147483000, 0, 2147483600, 10}, SColor(255, 255, 255, 255), true, true);
    font->draw(L"BBA", {-2147483000, 0, 100, 10}, SColor(255, 255, 255, 255));
    // The first hang alone is 2147483647, so anything added to it has to leave the sum there.
    EXPECT_EQ(font->getDimension(L"AA").Width, 2147483647);
    EXPECT_EQ(font->getKerningWidth(L"A", L"A"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
    // spelled as a negated int literal.
    EXPECT_EQ(font->getKerningWidth(L"B", L"B"), -2147483647 - 1);
}

TEST_F(GUIFonts, OnlyHasAlphaFalseKeysTheTexture) {
    const std::vector<u8> sheet = makeBitmapFontImage(3);
    qxtest::writeFileBytes(path("sheet.bmp"), std::string(sheet.begin(), sheet.end()));
    struct Case {
        const char* Attribute;
        bool Keyed;
    };
    // The value is compared exactly, case included: "False" does not ask for the colour key, and
    // neither does a missing attribute.
    const Case cases[] = {{" hasAlpha=\"false\"", true},
                          {" hasAlpha=\"False\"", false},
                          {" hasAlpha=\"true\"", false},
                          {"", false}};
    int n = 0;
    for (const Case& c : cases) {
        Log.clear();
        const std::string name = "alpha" + std::to_string(n++) + ".xml";
        // The counter has already moved on, so alpha0.xml uses texture index 1 and alpha3.xml uses
        // index 4, all within the 16 slots. The fonts have no glyph elements and still load.
        qxtest::writeFileBytes(path(name), std::string("<font type=\"bitmap\"><Texture filename=\"sheet.bmp\" index=\"") +
                                               std::to_string(n) + "\"" + c.Attribute + "/></font>");
        ASSERT_NE(Env->getFont(name.c_str()), nullptr) << c.Attribute;
        // The sheet's texture is 16-bit R5G5B5A1, which the colour key refuses with its message:
        // the message shows that the key was asked for.
        EXPECT_EQ(Log.contains("making color key channel"), c.Keyed) << c.Attribute;
    }
}

TEST_F(GUIFonts, FontsLoadOnceByLowerCasedNameAndMissingFilesAreLoggedEachTime) {
    const std::vector<u8> sheet = makeBitmapFontImage(95);
    qxtest::writeFileBytes(path("font.bmp"), std::string(sheet.begin(), sheet.end()));
    // The file is "font.bmp", so this request works through the lower-cased name.
    IGUIFont* font = Env->getFont("Font.BMP");
    ASSERT_NE(font, nullptr);
    // With the file gone, the next request can only be answered from the environment's font table.
    std::filesystem::remove(path("font.bmp"));
    EXPECT_EQ(Env->getFont("font.bmp"), font);
    EXPECT_EQ(static_cast<CGUIFont*>(font)->getAreas().size(), 95u);
    EXPECT_EQ(Env->getFont("missing.bmp"), nullptr);
    EXPECT_EQ(Env->getFont("missing.bmp"), nullptr);
    // A failure is not remembered: the second request looks for the file again and logs again.
    EXPECT_EQ(Log.count("Could not load font because the file does not exist"), 2);
    EXPECT_EQ(Env->getFont(nullptr), nullptr);
}

TEST_F(GUIFonts, AFailedLoadLeavesTheTablesAsTheyWere) {
    // Markers without a lower corner: the image is read but gives no font.
    auto broken = qxtest::adopt(new video::CImage(video::EPF_A8R8G8B8, core::dimension2d<u32>(8, 8)));
    auto* p = static_cast<u32*>(broken->getData());
    for (u32 i = 0; i < 64; ++i) p[i] = Grey;
    p[0] = Red;
    p[1] = Blue;
    // The description is well formed, but its texture file does not exist, so the load fails after
    // the font's name is known.
    qxtest::writeFileBytes(path("late.xml"), "<font type=\"bitmap\"><Texture filename=\"none.bmp\" index=\"0\"/></font>");
    EXPECT_EQ(Env->getFont("late.xml"), nullptr);
    // The failed font must not leave its sprite bank behind under this name, or the good font
    // below could not get a bank.
    EXPECT_EQ(Env->getSpriteBank("late.xml"), nullptr);
    // Now the same name holds a good sheet: it loads in full, on a bank of its own.
    const std::vector<u8> sheet = makeBitmapFontImage(95);
    // The file keeps its .xml name but now holds a bitmap. What does not load as a description is
    // tried as an image, so this loads as a marked sheet.
    qxtest::writeFileBytes(path("late.xml"), std::string(sheet.begin(), sheet.end()));
    IGUIFont* font = Env->getFont("late.xml");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(static_cast<CGUIFont*>(font)->getAreas().size(), 95u);
    // Exactly 95 positions for 95 glyphs show that nothing from the first attempt was added to.
    EXPECT_EQ(static_cast<CGUIFont*>(font)->getSpriteBank()->getPositions().size(), 95u);
    EXPECT_EQ(Env->getSpriteBank("late.xml"), static_cast<CGUIFont*>(font)->getSpriteBank());
    // A second font under a bank name that is taken gets no bank and does not load.
    auto second = qxtest::adopt(new CGUIFont(Env, "late.xml"));
    EXPECT_EQ(second->getSpriteBank(), nullptr);
    EXPECT_FALSE(second->loadTexture(broken.get(), "late.xml"));
}

TEST_F(GUIFonts, SpriteBanksByNameAndTheBuiltInFontInTheSkin) {
    IGUISpriteBank* bank = Env->addEmptySpriteBank("icons");
    ASSERT_NE(bank, nullptr);
    // A name that is taken gives null, not the existing bank, so a caller cannot confuse the two.
    EXPECT_EQ(Env->addEmptySpriteBank("icons"), nullptr);
    // Banks are looked up by lower-cased name too, as fonts are.
    EXPECT_EQ(Env->getSpriteBank("ICONS"), bank);
    EXPECT_EQ(Env->getSpriteBank("IcOnS"), bank);
    EXPECT_EQ(Env->getSpriteBank("nothing.xml"), nullptr);
    EXPECT_TRUE(Log.contains("Could not load sprite bank because the file does not exist"));

    EXPECT_EQ(getBuiltInFontImage().size(), 8266u);
    IGUIFont* builtIn = Env->getBuiltInFont();
    ASSERT_NE(builtIn, nullptr);
    ASSERT_EQ(builtIn->getType(), EGFT_BITMAP);
    auto* font = static_cast<CGUIFont*>(builtIn);
    EXPECT_EQ(font->getAreas().size(), BuiltInFontGlyphCount);
    EXPECT_EQ(font->getSpriteBank()->getSprites().size(), BuiltInFontGlyphCount);
    EXPECT_EQ(font->getMaxHeight(), 9);
    // The built-in glyphs all advance by the same 6 pixels here: 5 letters make 30.
    EXPECT_EQ(font->getDimension(L"Hello").Width, 30);
    EXPECT_EQ(Env->getSpriteBank("#DefaultFont"), font->getSpriteBank());
    EXPECT_EQ(Env->getSkin()->getFont(EGDF_DEFAULT), builtIn);
    EXPECT_EQ(Env->getSkin()->getSpriteBank(), font->getSpriteBank());
    // A newly created skin of another type comes with the built-in font already set. The caller
    // owns the returned reference, so it is adopted.
    auto classic = qxtest::adopt(Env->createSkin(EGST_WINDOWS_CLASSIC));
    EXPECT_EQ(classic->getFont(EGDF_DEFAULT), builtIn);
}

// The library lives as long as some face does, and a face as long as some font of it does. A font
// pointer returned by the environment may not be used after removeTrueTypeFont has taken that font
// out.
TEST_F(GUIFonts, TrueTypeFacesAreSharedBetweenSizesAndGoWithTheirLastFont) {
    // A precondition on the whole process: a face left alive by an earlier test would keep the
    // library loaded and stop this test here.
    ASSERT_FALSE(CGUITTFace::hasLibrary());
    IGUIFont* small = Env->getTrueTypeFont(DejaVu, 12);
    IGUIFont* large = Env->getTrueTypeFont(DejaVu, 16);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_NE(small, large);
    EXPECT_EQ(Env->getTrueTypeFont(DejaVu, 12), small);
    EXPECT_TRUE(CGUITTFace::hasLibrary());
    // Refused, because the fonts of size 12 and 16 still use the face. The same call after both
    // are removed gives false too, since by then the face has gone with its last font.
    EXPECT_FALSE(Env->removeTrueTypeFace(DejaVu));
    EXPECT_TRUE(Env->removeTrueTypeFont(DejaVu, 12));
    EXPECT_FALSE(Env->removeTrueTypeFont(DejaVu, 12));
    // The font of size 16 still holds the face, so removing size 12 must not unload the library.
    EXPECT_TRUE(CGUITTFace::hasLibrary());
    EXPECT_TRUE(Env->removeTrueTypeFont(DejaVu, 16));
    EXPECT_FALSE(CGUITTFace::hasLibrary());
    EXPECT_FALSE(Env->removeTrueTypeFace(DejaVu));
    EXPECT_EQ(Env->getTrueTypeFont(path("none.ttf").c_str(), 12), nullptr);
}

TEST_F(GUIFonts, TrueTypeTextureSidesAdvancesAndSpacing) {
    struct Side {
        s32 W, H;
        u32 Expected;
    };
    // The side is the smallest power of two strictly above the larger of width and height. So 9
    // gives 16, 8 gives 16 and not 8, 15 gives 16, and an empty glyph gives 1.
    for (const Side& s : {Side{5, 9, 16}, Side{8, 8, 16}, Side{0, 0, 1}, Side{1, 0, 2}, Side{15, 3, 16}})
        EXPECT_EQ(getGlyphTextureSide(s.W, s.H), s.Expected) << s.W << "x" << s.H;

    auto* font = static_cast<CGUITTFont*>(Env->getTrueTypeFont(DejaVu, 16));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getPixelSize(), 16u);
    const CGUITTGlyph* a = font->getGlyph(font->getGlyphIndex(L'A'));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->cached);
    EXPECT_EQ(a->texw, getGlyphTextureSide(a->width, a->rows));
    struct Case {
        const char* Name;
        u32 Code;
        s32 Spacing, SpaceWidth, Advance;
    };
    // The letter advances are computed from the loaded glyph, so they do not depend on the font
    // file's metrics. A space takes half the pixel size, 16 / 2 = 8, unless a space width is set;
    // spacing is then added, 8 + 2 = 10. The em space U+2003 takes the full size.
    const Case cases[] = {
        {"space: half the size", L' ', 0, 0, 8},
        {"space: the space width", L' ', 0, 5, 5},
        {"space with spacing", L' ', 2, 0, 10},
        {"em space: the full size", 0x2003, 0, 0, 16},
        {"control character", 1, 0, 0, 0},
        {"letter", L'A', 0, 0, a->left + a->width},
        {"letter with spacing", L'A', 3, 0, a->left + a->width + 3},
        {"negative spacing stored as 0", L'A', -3, 0, a->left + a->width},
    };
    for (const Case& c : cases) {
        font->setSpacing(c.Spacing);
        font->setSpaceWidth(c.SpaceWidth);
        EXPECT_EQ(font->getAdvance(c.Code), c.Advance) << c.Name;
    }
    font->setSpacing(-3);
    EXPECT_EQ(font->getSpacing(), 0);
    font->setSpaceWidth(0);
    EXPECT_EQ(font->getDimension(L"").Width, 0);
    // An empty text is still one line high, which is the pixel size.
    EXPECT_EQ(font->getDimension(L"").Height, 16);
    // Two letters plus the space's 8; this relies on spacing and space width both being 0 again.
    EXPECT_EQ(font->getDimension(L"A A").Width, 2 * (a->left + a->width) + 8);
    EXPECT_EQ(font->getDimensionUtf8("A\xc3\xa9").Width, font->getDimension(L"A\u00e9").Width);
    // Each of the two characters takes two bytes. One pixel past the first advance lies in the
    // second character, and the result is its index counted in characters, 1, not its byte offset,
    // 2.
    EXPECT_EQ(font->getCharacterFromPosUtf8("\xc3\xa9\xc3\xa9", font->getAdvance(0xe9) + 1), 1);
    EXPECT_EQ(font->getMaxGlyphHeight(L""), 0);
    EXPECT_EQ(font->getMaxGlyphHeight(L"A"), a->rows);
}

TEST_F(GUIFonts, TrueTypeGlyphsAreOpaqueUnlessTransparentAndEveryFaceNamesItsOwn) {
    auto* font = static_cast<CGUITTFont*>(Env->getTrueTypeFont(DejaVu, 16));
    ASSERT_NE(font, nullptr);
    CRecordingDriver* driver = Device->Driver;
    driver->Quads.clear();
    font->draw(L"A", {10, 10, 100, 50}, SColor(1, 2, 3, 128));
    ASSERT_EQ(driver->Quads.size(), 1u);
    // The alpha of 128 is replaced by 255 as long as transparency is off; the colour itself is
    // kept.
    EXPECT_EQ(driver->Quads[0].Colors[0], SColor(1, 2, 3, 255));
    const CGUITTGlyph* a = font->getGlyph(font->getGlyphIndex(L'A'));
    // The baseline is one pixel size below the top of the box, at 10 + 16, and the glyph's top is
    // measured upwards from there, hence the subtraction.
    EXPECT_EQ(driver->Quads[0].Rect.UpperLeftCorner, core::position2di(10 + a->left, 10 + 16 - a->top));
    font->setTransparency(true);
    driver->Quads.clear();
    font->draw(L"A", {10, 10, 100, 50}, SColor(1, 2, 3, 128));
    ASSERT_EQ(driver->Quads.size(), 1u);
    EXPECT_EQ(driver->Quads[0].Colors[0], SColor(1, 2, 3, 128));

    auto* bold = static_cast<CGUITTFont*>(Env->getTrueTypeFont(DejaVuBold, 16));
    ASSERT_NE(bold, nullptr);
    // Both faces are asked for the same glyph index, so both textures would like the same name in
    // the driver's texture table.
    const CGUITTGlyph* first = font->getGlyph(7);
    const CGUITTGlyph* second = bold->getGlyph(7);
    ASSERT_TRUE(first && first->tex && second && second->tex);
    EXPECT_EQ(std::string(first->tex->getName()), "TTFontGlyph7");
    EXPECT_NE(std::string(second->tex->getName()), "TTFontGlyph7");
    // Finding the text at position 0 means that the second name starts with it: it has been made
    // unique by something added at its end.
    EXPECT_EQ(std::string(second->tex->getName()).rfind("TTFontGlyph7", 0), 0u);

    // Outline glyphs are drawn first, in the outline colour.
    font->setTransparency(false);
    // Any outline doubles the quads, one outline and one fill for the single letter.
    font->setOutline(1, SColor(9, 9, 9, 255));
    driver->Quads.clear();
    font->draw(L"A", {10, 10, 100, 50}, SColor(1, 2, 3, 255));
    ASSERT_EQ(driver->Quads.size(), 2u);
    EXPECT_EQ(driver->Quads[0].Colors[0], SColor(9, 9, 9, 255));
    EXPECT_EQ(driver->Quads[1].Colors[0], SColor(1, 2, 3, 255));

    // After this the attached font behaves as if it had no glyphs: it draws nothing and measures 0
    // x 0, whereas an empty text on a font with glyphs is still one line high.
    font->clearGlyphs();
    driver->Quads.clear();
    font->draw(L"A", {10, 10, 100, 50}, SColor(1, 2, 3, 255));
    EXPECT_TRUE(driver->Quads.empty());
    EXPECT_EQ(font->getDimension(L"AAA").Width, 0);
    EXPECT_EQ(font->getDimension(L"AAA").Height, 0);
    // This font has a driver but was not attached to a face, so every call has to notice that
    // there is nothing to take glyphs from.
    auto unattached = qxtest::adopt(new CGUITTFont(Device->getVideoDriver()));
    EXPECT_EQ(unattached->getDimension(L"A").Width, 0);
    EXPECT_EQ(unattached->getCharacterFromPos(L"A", 0), -1);
    unattached->draw(L"A", {0, 0, 10, 10}, SColor(1, 2, 3, 255));
    EXPECT_TRUE(driver->Quads.empty());
}

TEST_F(GUIFonts, TrueTypeTextIntoATextureGoesThroughTheRenderTargetSequence) {
    auto* font = static_cast<CGUITTFont*>(Env->getTrueTypeFont(DejaVu, 16));
    ASSERT_NE(font, nullptr);
    CRecordingDriver* driver = Device->Driver;
    // The cast gives access to the renderer's opaque texture material, by which the quads that
    // repaint the target's content are told apart from glyph quads below.
    auto* renderer = static_cast<video::C2DRenderer*>(Device->get2DDriver());
    ASSERT_NE(renderer, nullptr);
    // Square: the null driver takes no other textures.
    auto image = qxtest::adopt(new video::CImage(video::EPF_A8R8G8B8, core::dimension2d<u32>(64, 64)));
    auto texture = driver->getTextureManager()->addTextureFromImage("text target", image.get());
    auto other = driver->getTextureManager()->addTextureFromImage("previous target", image.get());
    ASSERT_TRUE(texture && other);
    // The target current before is a texture's, so restoring the screen would not pass.
    boost::intrusive_ptr<video::IRenderTarget> previous(driver->createTextureRenderTarget(other, 0), false);
    driver->pushRenderTarget(previous);
    // Taken after the push, so each drawing has to leave the stack with the previous target on top
    // and at this same depth.
    const u32 depth = driver->getRenderTargetCount();

    const core::recti box(3, 4, 60, 30);
    const SColor colour(1, 2, 3, 255);
    struct Case {
        bool Fbo, Outline;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.Fbo ? "framebuffer objects" : "no framebuffer objects") +
                     (c.Outline ? ", outline" : ""));
        driver->setFramebufferObjects(c.Fbo);
        font->setOutline(c.Outline ? 1 : 0, SColor(9, 9, 9, 255));
        // The glyph quads of the screen drawing, with a clip that the texture drawing must drop.
        const core::recti clip(0, 0, 200, 100);
        driver->Quads.clear();
        font->draw(L"AB", box, colour, true, true, &clip);
        const std::vector<SQuad> expected = driver->Quads;
        // Two letters make two quads, and an outline adds one more for each.
        ASSERT_EQ(expected.size(), c.Outline ? 4u : 2u);

        driver->Quads.clear();
        driver->Events.clear();
        font->drawToTexture(L"AB", texture.get(), box, colour, true, true);

        // Every outline glyph through a sequence of its own, then the text's.
        auto sequence = [&](std::vector<std::string>& out, u32 quads) {
            // For plain text with framebuffer objects the full list is make, push, begin2D, quad,
            // quad, end2D, pop.
            out.insert(out.end(), {"push", "begin2D"});
            // Without framebuffer objects the target is drawn on the screen's buffers, so they are
            // cleared and the texture's old content is drawn back before the glyphs. Otherwise the
            // text would replace that content instead of being added to it.
            if (!c.Fbo) out.insert(out.end(), {"clear 7", "quad"});
            out.insert(out.end(), quads, "quad");
            out.insert(out.end(), {"end2D", "pop"});
        };
        // The render target is made once and then used by all the sequences of the call. With an
        // outline and no framebuffer objects that gives 1 + 7 + 7 + 8 = 23 events: two sequences
        // of one outline glyph each and one with both letters.
        std::vector<std::string> events = {"make"};
        if (c.Outline) {
            sequence(events, 1);
            sequence(events, 1);
        }
        sequence(events, 2);
        EXPECT_EQ(driver->Events, events);
        EXPECT_EQ(driver->getCurrentRenderTarget(), previous.get());
        EXPECT_EQ(driver->getRenderTargetCount(), depth);

        std::vector<SQuad> glyphs;
        for (const SQuad& q : driver->Quads) {
            if (q.Material != renderer->getOpaqueTextureMaterial().get()) {
                glyphs.push_back(q);
                continue;
            }
            // The target's content drawn opaque over the cleared buffers.
            boost::intrusive_ptr<video::ITexture> drawn;
            // The material is shared by all such quads and gives the texture set last. As each of
            // them draws the same target, reading it after the drawing is enough.
            q.Material->getParameter(renderer->getOpaqueTextureParameter(), 0, drawn);
            EXPECT_EQ(drawn, texture);
            EXPECT_EQ(q.Rect, core::recti(0, 0, 64, 64));
            EXPECT_EQ(q.Colors[0], SColor(255, 255, 255, 255));
        }
        // One repaint belongs to each sequence: three with an outline (two outline glyphs and the
        // text), one without, and none with framebuffer objects.
        EXPECT_EQ(driver->Quads.size() - glyphs.size(), c.Fbo ? 0u : (c.Outline ? 3u : 1u));
        ASSERT_EQ(glyphs.size(), expected.size());
        // Order matters here too: outline glyphs come first and the fill after them, as on the
        // screen.
        for (size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_EQ(glyphs[i].Rect, expected[i].Rect) << i;
            EXPECT_EQ(glyphs[i].Source, expected[i].Source) << i;
            EXPECT_EQ(glyphs[i].Colors[0], expected[i].Colors[0]) << i;
            EXPECT_FALSE(glyphs[i].Clip.has_value()) << i;
        }

        // The UTF-8 form draws the same.
        const std::vector<SQuad> wide = driver->Quads;
        driver->Quads.clear();
        driver->Events.clear();
        font->drawUtf8ToTexture("AB", texture.get(), box, colour, true, true);
        EXPECT_EQ(driver->Events, events);
        ASSERT_EQ(driver->Quads.size(), wide.size());
        for (size_t i = 0; i < wide.size(); ++i) EXPECT_EQ(driver->Quads[i].Rect, wide[i].Rect) << i;
    }
    // Back to no outline and no framebuffer objects, so that the cases below do not depend on the
    // last turn of the loop.
    font->setOutline(0, SColor());
    driver->setFramebufferObjects(false);

    // Nothing without a target, a font, or a target the driver can make of the texture.
    auto unattached = qxtest::adopt(new CGUITTFont(driver));
    auto driverless = qxtest::adopt(new CGUITTFont(nullptr));
    // Attaching a face fails for lack of a driver, so this font stays without anything to draw
    // with.
    EXPECT_FALSE(driverless->attach(qxtest::adopt(new CGUITTFace).get(), 16));
    struct Nothing {
        const char* Name;
        std::function<void()> Draw;
        std::vector<std::string> Events;
    };
    const Nothing nothing[] = {
        {"no target", [&] { font->drawToTexture(L"AB", nullptr, box, colour); }, {}},
        {"no target, UTF-8", [&] { font->drawUtf8ToTexture("AB", nullptr, box, colour); }, {}},
        {"no driver", [&] { driverless->drawToTexture(L"AB", texture.get(), box, colour); }, {}},
        {"no face", [&] { unattached->drawUtf8ToTexture("AB", texture.get(), box, colour); }, {}},
        {"no render target made",
         [&] {
             // The driver still records the attempt as "make" but hands out no target, so nothing
             // may be pushed, drawn or popped after it. The flag is set back at once, as the
             // driver is shared by the cases.
             driver->MakesTargets = false;
             font->drawToTexture(L"AB", texture.get(), box, colour);
             driver->MakesTargets = true;
         },
         {"make"}},
    };
    for (const Nothing& n : nothing) {
        driver->Quads.clear();
        driver->Events.clear();
        n.Draw();
        EXPECT_EQ(driver->Events, n.Events) << n.Name;
        EXPECT_TRUE(driver->Quads.empty()) << n.Name;
        EXPECT_EQ(driver->getCurrentRenderTarget(), previous.get()) << n.Name;
    }
    // Takes off the target pushed at the start of the test.
    driver->popRenderTarget();
}

TEST(GUIFontUtf8, DecodingStopsAtTheClosingZero) {
    struct Case {
        const char* Name;
        const char* Text;
        std::vector<u32> Codes;
    };
    // A malformed byte or a cut sequence gives code 0 and decoding goes on: after a lone
    // continuation byte or a bad lead byte the "A" is still read. A sequence cut by the end gives
    // one 0 for all its bytes, so "\xf0\x9f" is a single code. The literals are split before "A"
    // because a hex escape would otherwise take it in as another digit.
    const Case cases[] = {
        {"ascii", "Ab", {'A', 'b'}},
        {"two bytes", "\xc3\xa9", {0xe9}},
        {"three bytes", "\xe2\x82\xac", {0x20ac}},
        {"four bytes", "\xf0\x9f\x98\x80", {0x1f600}},
        {"continuation byte alone", "\x80" "A", {0, 'A'}},
        {"bad lead byte", "\xf8" "A", {0, 'A'}},
        {"cut after the lead", "A\xe2", {'A', 0}},
        {"cut after one continuation", "\xf0\x9f", {0}},
    };
    for (const Case& c : cases) {
        std::vector<u32> codes;
        // Decoding advances this pointer itself. The loop has to test the byte it points to and
        // not the returned code, because 0 is also the code for malformed input.
        const c8* p = c.Text;
        while (*p) codes.push_back(decodeUtf8(p));
        EXPECT_EQ(codes, c.Codes) << c.Name;
        // The pointer must stop on the closing zero even when a lead byte promises more bytes than
        // there are; one step further and the loop would read past the text.
        EXPECT_EQ(p, c.Text + std::strlen(c.Text)) << c.Name;
    }
}

} // namespace gui_font_test
