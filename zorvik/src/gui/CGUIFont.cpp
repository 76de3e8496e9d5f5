/*
 * Turns either an image with marker pixels or an XML description into glyph rectangles in a sprite
 * bank, and measures and draws text with them. Both ways of loading fill the same chain: a
 * character code leads through CharacterMap to an entry of Areas, whose spriteNo names a sprite,
 * whose frame names a texture and a rectangle of the bank. The text methods share
 * getAreaFromCharacter, which indexes nothing itself, so they first return early while Areas is
 * empty. Loading therefore has to come before measuring or drawing. The bank's rectangles also
 * give MaxHeight, the height of a text line.
 */
#include "gui/CGUIFont.h"

#include "IReadFile.h"
#include "IXMLReader.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUISpriteBank.h"
#include "os.h"
#include "video/CImage.h"
#include "video/CTextureManager.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cstring>
#include <cwchar>

namespace zorvik::gui {

namespace {

constexpr s32 ErrorLevel = 3;

// Reads an unsigned decimal number at p (0 when p is not at a digit), saturating far beyond any
// texture size, and leaves p after it.
s32 readNumber(const wchar_t*& p) {
    // Digits past the cap are still consumed, so p ends after the whole number. "12345678901"
    // reaches 1234567890, which is above 2^30, ignores the last digit and yields 1073741824.
    s64 value = 0;
    while (*p >= L'0' && *p <= L'9') {
        if (value < (1 << 30)) value = value * 10 + (*p - L'0');
        ++p;
    }
    return static_cast<s32>(value < (1 << 30) ? value : (1 << 30));
}

// "x1, y1, x2, y2": the first number is read where the text starts, each later one after the
// spaces and commas before it; signs are not read.
core::recti readRectangle(const wchar_t* text) {
    // A missing attribute gives an empty rectangle rather than an error.
    if (!text) return core::recti(0, 0, 0, 0);
    s32 v[4];
    v[0] = readNumber(text);
    // Numbers the text lacks come out as 0: "4, 8" gives (4, 8, 0, 0). Any character other than a
    // digit, space or comma stops the reading there, and the numbers after it are 0 too.
    for (s32 i = 1; i < 4; ++i) {
        while (*text == L' ' || *text == L',') ++text;
        v[i] = readNumber(text);
    }
    return core::recti(v[0], v[1], v[2], v[3]);
}

// The lower bound is written as -0x7fffffff - 1 because 0x80000000 does not fit a signed int, so
// its literal would be unsigned and the comparison would go wrong.
s32 clampToInt(s64 v) {
    return static_cast<s32>(v > 0x7fffffff ? 0x7fffffff : (v < -0x7fffffff - 1 ? -0x7fffffff - 1 : v));
}

// Pen positions stay within the GUI's coordinate range, so adding a glyph's size cannot overflow.
s32 clampToCoordinate(s64 v) {
    // The largest size readNumber yields is 2^30, and (2^30 - 1) + 2^30 is exactly the largest
    // s32. Raising this limit by one would let that sum overflow.
    constexpr s64 limit = (1 << 30) - 1;
    return static_cast<s32>(v > limit ? limit : (v < -limit ? -limit : v));
}

// A null name matches nothing, so callers can pass a node name without testing it.
bool nameIs(const wchar_t* name, const wchar_t* wanted) { return name && std::wcscmp(name, wanted) == 0; }

// Switches a driver option off for the lifetime of the guard, and back on when it was on.
class OptionOff {
public:
    OptionOff(video::IVideoDriver* driver, u32 option) : Driver(driver), Option(option) {
        // WasOn stays false without a driver or when the option was off already. The destructor
        // tests WasOn alone, which covers the null driver as well.
        WasOn = Driver && Driver->getOption(Option);
        if (WasOn) Driver->setOption(Option, false);
    }
    ~OptionOff() {
        if (WasOn) Driver->setOption(Option, true);
    }
    // A copy would switch the option back on twice, the first time while the other guard is still
    // meant to hold it off.
    OptionOff(const OptionOff&) = delete;
    OptionOff& operator=(const OptionOff&) = delete;

private:
    video::IVideoDriver* Driver;
    u32 Option;
    bool WasOn = false;
};

// Glyphs lie close together in one texture; nearest filtering keeps the texels of a neighbour from
// blending into a glyph's edge. The texture must not be null.
void setNearestFiltering(video::ITexture* texture) {
    texture->setMinFilter(video::ETF_NEAREST);
    texture->setMagFilter(video::ETF_NEAREST);
}

// Marker scan over pixel words of one size (u16 for R5G5B5A1, u32 for the 32-bit formats).
template <typename Word>
s32 scanMarkers(video::CImage* image, IGUISpriteBank* bank, std::vector<CGUIFont::SFontArea>& areas,
                std::map<u32, s32>& map, Word alphaBit) {
    // Corners are paired by order of appearance, row by row from the top, and not by position: the
    // n-th lower corner closes the n-th upper one. With uppers at (0,0) and (10,0) and lowers at
    // (8,12) and (18,12), both glyphs are 8 wide and get the codes 32 and 33. The result is the
    // number of closed pairs.
    const core::dimension2d<u32> size = image->getDimension();
    auto* data = static_cast<u8*>(image->getData());
    const u32 pitch = image->getPitch();
    auto pixel = [&](u32 x, u32 y) -> Word* { return reinterpret_cast<Word*>(data + y * pitch) + x; };

    // The key colours sit in the first row; an image narrower than three pixels has none.
    if (size.Width < 3 || size.Height < 1) return 0;
    *pixel(0, 0) |= alphaBit;
    // Read after the alpha bit was forced on, so in the 16-bit format an upper corner elsewhere
    // matches only if it has that bit set as well.
    const Word upperLeft = *pixel(0, 0);
    const Word lowerRight = *pixel(1, 0);
    // The lower key has been read by now, so its pixel can take the background colour; left alone,
    // it would be counted as a corner. The upper key at (0,0) does stay and opens the first
    // rectangle there.
    const Word background = *pixel(2, 0);
    *pixel(1, 0) = background;

    core::array<core::recti>& positions = bank->getPositions();
    core::array<SGUISprite>& sprites = bank->getSprites();
    s32 lowerRightCount = 0;
    for (u32 y = 0; y < size.Height; ++y) {
        for (u32 x = 0; x < size.Width; ++x) {
            Word& p = *pixel(x, y);
            if (p == upperLeft) {
                // Zero clears the alpha too, so markers and background become transparent. The
                // change is made in the image itself, which the caller turns into the texture
                // afterwards.
                p = 0;
                positions.push_back(core::recti(static_cast<s32>(x), static_cast<s32>(y), static_cast<s32>(x),
                                                static_cast<s32>(y)));
            } else if (p == lowerRight) {
                if (static_cast<std::size_t>(lowerRightCount) >= positions.size()) {
                    // A lower corner without its upper one: the scan ends here.
                    return 0;
                }
                p = 0;
                // The reference holds because nothing is added to positions while it is in use.
                core::recti& r = positions[static_cast<std::size_t>(lowerRightCount)];
                r.LowerRightCorner = core::position2di(static_cast<s32>(x), static_cast<s32>(y));
                SGUISprite sprite;
                // Sprite and rectangle share one number, and the frame refers to texture 0, the
                // one loadTexture adds after the scan.
                sprite.Frames.push_back(SGUISpriteFrame{0, static_cast<u32>(lowerRightCount)});
                sprite.frameTime = 0;
                sprites.push_back(sprite);
                CGUIFont::SFontArea area;
                area.width = r.LowerRightCorner.X - r.UpperLeftCorner.X;
                area.spriteNo = lowerRightCount;
                areas.push_back(area);
                // The first closed pair is the space, code 32, and the codes run on from there:
                // the 34th pair is 65, 'A'.
                map[static_cast<u32>(32 + lowerRightCount)] = static_cast<s32>(areas.size() - 1);
                ++lowerRightCount;
            } else if (p == background) {
                p = 0;
            }
        }
    }
    return lowerRightCount;
}

} // namespace

CGUIFont::CGUIFont(IGUIEnvironment* environment, const c8* fileName) : Environment(environment) {
    if (Environment) {
        Driver = Environment->getVideoDriver();
        // A bank of that name exists already: the font gets none and cannot load.
        SpriteBank = Environment->addEmptySpriteBank(fileName ? fileName : "");
        MadeBank = SpriteBank != nullptr;
        // This grab is matched by the drop in the destructor, as is the one on the driver below.
        if (SpriteBank) SpriteBank->grab();
    }
    if (Driver) Driver->grab();
}

CGUIFont::~CGUIFont() {
    if (Driver) Driver->drop();
    if (SpriteBank) SpriteBank->drop();
}

bool CGUIFont::load(const c8* fileName) {
    if (!Driver || !Driver->getTextureManager() || !fileName) return false;
    video::CImage* image = Driver->getTextureManager()->createImageFromFile(fileName);
    const bool loaded = loadTexture(image, fileName);
    // The image belongs to this method, whatever loadTexture made of it; a null image is turned
    // down there.
    if (image) image->drop();
    return loaded;
}

bool CGUIFont::load(io::IReadFile* file) {
    if (!Driver || !Driver->getTextureManager() || !file) return false;
    video::CImage* image = Driver->getTextureManager()->createImageFromFile(file);
    const bool loaded = loadTexture(image, file->getFileName());
    if (image) image->drop();
    return loaded;
}

// Brings the image to a format the scan can read, scans it, and adds the result to the bank as a
// texture. The scan overwrites pixels, so an image that needs no conversion is changed for the
// caller too.
bool CGUIFont::loadTexture(video::CImage* image, const c8* name) {
    if (!image || !SpriteBank) return false;
    video::CImage* converted = nullptr;
    switch (image->getPixelFormat()) {
    case video::EPF_R5G5B5A1:
    case video::EPF_A8R8G8B8:
    case video::EPF_B8G8R8A8:
    case video::EPF_R8G8B8A8:
        break;
    case video::EPF_R5G6B5:
    case video::EPF_A1R5G5B5:
        // Both formats have 16 bits, but the scan expects the alpha bit at the bottom of the word,
        // as R5G5B5A1 has it.
        converted = new video::CImage(video::EPF_R5G5B5A1, *image);
        break;
    case video::EPF_R8G8B8:
        // Three-byte pixels do not fill a machine word, and the scan compares whole words, so they
        // are widened to four bytes.
        converted = new video::CImage(video::EPF_A8R8G8B8, *image);
        break;
    default:
        os::Log::write("CGUIFont::loadTexture : unsupported image type", ErrorLevel);
        return false;
    }
    video::CImage* scanned = converted ? converted : image;
    bool made = false;
    if (!scanned->getData() || scanned->getPixelFormat() == video::EPF_UNKNOWN) {
        os::Log::write("Could not lock texture while preparing texture for a font.", ErrorLevel);
    } else {
        // The last argument is the alpha bit: 1 for the 16-bit format, while 0 leaves the first
        // pixel of a 32-bit image unchanged.
        const s32 count = scanned->getBytesPerPixel() == 2
                              ? scanMarkers<u16>(scanned, SpriteBank, Areas, CharacterMap, 1)
                              : scanMarkers<u32>(scanned, SpriteBank, Areas, CharacterMap, 0);
        const auto space = CharacterMap.find(32);
        // The space stands in for characters the font lacks. Without one, SubstituteArea keeps its
        // earlier value.
        if (space != CharacterMap.end()) SubstituteArea = static_cast<u32>(space->second);
        if (count == 0 || SpriteBank->getSprites().empty()) {
            os::Log::write("Either no upper or lower corner pixels in the font file. If this font was made using the "
                           "newly font tool, please load the XML file instead. If not, the font may be corrupted.",
                           ErrorLevel);
        } else {
            // Unequal counts are logged but do not stop the loading: the closed pairs are usable,
            // and an upper corner left open keeps a rectangle of no size.
            if (static_cast<std::size_t>(count) != SpriteBank->getPositions().size())
                os::Log::write("The amount of upper corner pixels and the lower corner pixels is not equal, font file "
                               "may be corrupted.",
                               ErrorLevel);
            boost::intrusive_ptr<video::ITexture> texture;
            {
                // The inner block ends the guard right after the upload, so other textures get the
                // driver's own setting again.
                OptionOff mipmaps(Driver, video::EDO_TEXTURE_MIPMAPS);
                texture = Driver->getTextureManager()->addTextureFromImage(name ? name : "", scanned, true);
            }
            if (texture) {
                setNearestFiltering(texture.get());
                // The scanned frames all refer to texture 0, so this has to be the bank's first
                // texture.
                SpriteBank->addTexture(texture.get());
                made = true;
            }
        }
    }
    // Only the converted copy is owned here; the original is dropped by the load method that
    // created it.
    if (converted) converted->drop();
    setMaxHeight();
    return made;
}

// Walks the description once and acts on its Texture and c elements, passing over other nodes. A
// failing texture or texture number ends the load at once.
bool CGUIFont::load(io::IXMLReader* xml, const c8* directory) {
    if (!SpriteBank || !xml) return false;
    while (xml->read()) {
        if (xml->getNodeType() != io::EXN_ELEMENT) continue;
        if (nameIs(xml->getNodeName(), L"Texture")) {
            if (!loadXMLTexture(xml, directory)) return false;
        } else if (nameIs(xml->getNodeName(), L"c")) {
            // readXMLGlyph casts this number to u32 unchecked, so a negative one has to be stopped
            // here.
            if (xml->getAttributeValueAsInt(L"i") < 0 || xml->getAttributeValueAsInt(L"i") >= MaxTextures) {
                os::Log::write("Unable to load all textures in the font, aborting", ErrorLevel);
                return false;
            }
            readXMLGlyph(xml);
        }
    }
    const auto space = CharacterMap.find(32);
    if (space != CharacterMap.end()) SubstituteArea = static_cast<u32>(space->second);
    setMaxHeight();
    return true;
}

bool CGUIFont::loadXMLTexture(io::IXMLReader* xml, const c8* directory) {
    const s32 index = xml->getAttributeValueAsInt(L"index");
    // The index also decides how far the bank is padded with null textures: index 2 on an empty
    // bank adds three slots. The range check bounds that loop.
    if (index < 0 || index >= MaxTextures || !Driver || !Driver->getTextureManager()) {
        os::Log::write("Unable to load all textures in the font, aborting", ErrorLevel);
        return false;
    }
    core::stringc fileName = core::stringw2stringc(xml->getAttributeValueSafe(L"filename"));
    // A relative name is put behind the directory: "fonts" and "a.png" give "fonts/a.png". Names
    // starting with '/' stay as they are, and so does any name when the directory is empty or ".".
    if (directory && *directory && !fileName.empty() && fileName[0] != '/' && std::strcmp(directory, ".") != 0)
        fileName = core::stringc(directory) + "/" + fileName;
    while (SpriteBank->getTextureCount() < static_cast<u32>(index) + 1) SpriteBank->addTexture(nullptr);
    boost::intrusive_ptr<video::ITexture> texture;
    if (!fileName.empty()) {
        OptionOff mipmaps(Driver, video::EDO_TEXTURE_MIPMAPS);
        texture = Driver->getTextureManager()->getTexture(fileName.c_str());
    }
    if (texture) {
        setNearestFiltering(texture.get());
        SpriteBank->setTexture(static_cast<u32>(index), texture.get());
    }
    if (!SpriteBank->getTexture(static_cast<u32>(index))) {
        os::Log::write("Unable to load all textures in the font, aborting", ErrorLevel);
        return false;
    }
    const wchar_t* alpha = xml->getAttributeValue(L"hasAlpha");
    // Only the exact text "false" applies the colour key taken from pixel (0,0); a missing
    // attribute leaves the texture's alpha as it is.
    if (alpha && std::wcscmp(alpha, L"false") == 0)
        Driver->getTextureManager()->makeColorKeyTexture(texture.get(), core::position2d<s32>(0, 0));
    return true;
}

void CGUIFont::readXMLGlyph(io::IXMLReader* xml) {
    const wchar_t* character = xml->getAttributeValue(L"c");
    // Only the first character of the attribute counts, and a missing attribute gives code 0.
    const u32 ch = character ? static_cast<u32>(character[0]) : 0u;
    const core::recti rectangle = readRectangle(xml->getAttributeValue(L"r"));
    core::array<core::recti>& positions = SpriteBank->getPositions();
    core::array<SGUISprite>& sprites = SpriteBank->getSprites();
    // Runs before the area is appended, so the current size is the index it will get. A repeated
    // character keeps its first glyph.
    if (!CharacterMap.count(ch)) CharacterMap[ch] = static_cast<s32>(Areas.size());
    SGUISprite sprite;
    // The rectangle's number is likewise the size before its push_back below; swapping the two
    // steps would point the frame one past its rectangle.
    sprite.Frames.push_back(
        SGUISpriteFrame{static_cast<u32>(xml->getAttributeValueAsInt(L"i")), static_cast<u32>(positions.size())});
    sprites.push_back(sprite);
    positions.push_back(rectangle);
    SFontArea area;
    area.underhang = xml->getAttributeValueAsInt(L"u");
    area.overhang = xml->getAttributeValueAsInt(L"o");
    // "10, 0, 18, 12" gives a width of 8; the height of 12 is picked up later by setMaxHeight.
    area.width = rectangle.LowerRightCorner.X - rectangle.UpperLeftCorner.X;
    area.spriteNo = static_cast<s32>(sprites.size() - 1);
    Areas.push_back(area);
}

void CGUIFont::setMaxHeight() {
    MaxHeight = 0;
    if (!SpriteBank) return;
    for (const core::recti& r : SpriteBank->getPositions()) {
        const s32 h = r.LowerRightCorner.Y - r.UpperLeftCorner.Y;
        if (h > MaxHeight) MaxHeight = h;
    }
}

// Yields an index into Areas, falling back to the substitute. Callers must have checked that Areas
// is not empty, because the fallback is no valid index then.
u32 CGUIFont::getAreaFromCharacter(wchar_t c) const {
    const auto it = CharacterMap.find(static_cast<u32>(c));
    return it != CharacterMap.end() ? static_cast<u32>(it->second) : SubstituteArea;
}

core::dimension2di CGUIFont::getDimension(const wchar_t* text) const {
    if (!text || Areas.empty()) return {0, 0};
    s64 width = 0;
    s64 line = 0;
    s64 lines = 1;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L'\r' || *p == L'\n') {
            // "\r\n" counts as one line break, and so does either character alone. With a
            // MaxHeight of 12, "ab\r\nc" is 24 high.
            if (*p == L'\r' && p[1] == L'\n') ++p;
            ++lines;
            if (line > width) width = line;
            line = 0;
            continue;
        }
        const SFontArea& area = Areas[getAreaFromCharacter(*p)];
        line += static_cast<s64>(area.underhang) + area.width + area.overhang + KerningWidth;
    }
    // The last line has no break after it that would have recorded its width.
    if (line > width) width = line;
    return {clampToInt(width), clampToInt(lines * MaxHeight)};
}

void CGUIFont::draw(const wchar_t* text, const core::recti& position, video::SColor color, bool hcenter, bool vcenter,
                    const core::recti* clip) {
    if (!Driver || !text || Areas.empty() || !SpriteBank) return;
    // The pen runs in 64 bits: underhangs and overhangs of a description may be any integers.
    s64 x = position.UpperLeftCorner.X;
    s64 y = position.UpperLeftCorner.Y;
    // Centring moves the pen by half the free space: a box from 10 to 110 and a text 40 wide give
    // (110 - 40 - 10) >> 1 = 30, so the pen starts at 40. A text wider than the box gives a
    // negative shift and sticks out on both sides.
    if (hcenter || vcenter) {
        const core::dimension2di size = getDimension(text);
        if (hcenter)
            x += ((static_cast<s64>(position.LowerRightCorner.X) - size.Width) - position.UpperLeftCorner.X) >> 1;
        if (vcenter)
            y += ((static_cast<s64>(position.LowerRightCorner.Y) - size.Height) - position.UpperLeftCorner.Y) >> 1;
    }
    const s32 penY = clampToCoordinate(y);
    for (const wchar_t* p = text; *p; ++p) {
        const SFontArea& area = Areas[getAreaFromCharacter(*p)];
        // The underhang moves the pen before the glyph, the rest after it. The sum per character
        // equals the one in getDimension, which the centring relies on.
        x += area.underhang;
        SpriteBank->draw2DSprite(static_cast<u32>(area.spriteNo), core::position2di(clampToCoordinate(x), penY), clip, color,
                                 0, 0, true, false);
        x += static_cast<s64>(area.width) + area.overhang + KerningWidth;
    }
}

// Finds the first character whose right end reaches x: with glyphs 8 wide, x = 8 gives 0 and x = 9
// gives 1. Kerning does not enter the sum, and an x beyond the text gives -1.
s32 CGUIFont::getCharacterFromPos(const wchar_t* text, s32 x) const {
    if (!text || Areas.empty()) return -1;
    s64 sum = 0;
    for (s32 i = 0; text[i]; ++i) {
        const SFontArea& area = Areas[getAreaFromCharacter(text[i])];
        sum += static_cast<s64>(area.underhang) + area.width + area.overhang;
        if (sum >= x) return i;
    }
    return -1;
}

s32 CGUIFont::getKerningWidth(const wchar_t* thisLetter, const wchar_t* previousLetter) const {
    s64 kerning = KerningWidth;
    if (Areas.empty()) return KerningWidth;
    // Either pointer may be null, which just leaves its share out.
    if (thisLetter) kerning += Areas[getAreaFromCharacter(*thisLetter)].overhang;
    if (previousLetter) kerning += Areas[getAreaFromCharacter(*previousLetter)].underhang;
    return clampToInt(kerning);
}

u32 CGUIFont::getSpriteNoFromChar(const wchar_t* c) const {
    // 0 is also a valid sprite number, so the result does not tell an empty font from its first
    // glyph.
    if (!c || Areas.empty()) return 0;
    return static_cast<u32>(Areas[getAreaFromCharacter(*c)].spriteNo);
}

} // namespace zorvik::gui
