// The GUI's bitmap font: glyph rectangles on textures of a sprite bank, built from an image whose
// glyphs are marked by key-coloured corner pixels, or from an XML description naming the textures
// and every character's rectangle.
#pragma once

#include "gui/IGUIFont.h"
#include "zorvikString.h"

#include <map>
#include <vector>

namespace zorvik::io {
class IReadFile;
class IXMLReader;
} // namespace zorvik::io

namespace zorvik::video {
class CImage;
class IVideoDriver;
} // namespace zorvik::video

namespace zorvik::gui {

class IGUIEnvironment;

class CGUIFont : public IGUIFontBitmap {
public:
    // Texture slots an XML description may use (0 to MaxTextures - 1).
    static constexpr s32 MaxTextures = 16;

    struct SFontArea {
        s32 underhang = 0;
        s32 overhang = 0;
        s32 width = 0;
        s32 spriteNo = 0;
    };

    // Takes the environment's driver and a new empty sprite bank registered under the file name.
    CGUIFont(IGUIEnvironment* environment, const c8* fileName);
    ~CGUIFont() override;

    // From an image file, through the texture manager; false without a driver.
    bool load(const c8* fileName);
    // From an open image file; the texture takes the file's name.
    bool load(io::IReadFile* file);
    // From an XML description whose "font" element was found already; relative texture file
    // names are looked up in directory (none: as they are).
    bool load(io::IXMLReader* xml, const c8* directory = nullptr);
    // Scans the marked image (see the class comment) and makes its texture under name.
    bool loadTexture(video::CImage* image, const c8* name);

    void draw(const wchar_t* text, const core::recti& position, video::SColor color, bool hcenter = false,
              bool vcenter = false, const core::recti* clip = nullptr) override;
    core::dimension2di getDimension(const wchar_t* text) const override;
    s32 getCharacterFromPos(const wchar_t* text, s32 x) const override;
    s32 getType() const override { return EGFT_BITMAP; }
    void setKerningWidth(s32 kerning) override { KerningWidth = kerning; }
    void setKerningHeight(s32 kerning) override { KerningHeight = kerning; }
    s32 getKerningWidth(const wchar_t* thisLetter = nullptr, const wchar_t* previousLetter = nullptr) const override;
    s32 getKerningHeight() const override { return KerningHeight; }
    IGUISpriteBank* getSpriteBank() const override { return SpriteBank; }
    u32 getSpriteNoFromChar(const wchar_t* c) const override;

    const std::vector<SFontArea>& getAreas() const { return Areas; }
    // True when the bank was made for this font (not found under its name already).
    bool madeItsBank() const { return MadeBank; }
    // Area index of a character (the substitute for characters not in the map).
    u32 getAreaFromCharacter(wchar_t c) const;
    s32 getMaxHeight() const { return MaxHeight; }
    u32 getSubstituteArea() const { return SubstituteArea; }
    bool hasCharacter(wchar_t c) const { return CharacterMap.count(static_cast<u32>(c)) != 0; }

private:
    // Loads the texture of one "Texture" element into its bank slot.
    bool loadXMLTexture(io::IXMLReader* xml, const c8* directory);
    void readXMLGlyph(io::IXMLReader* xml);
    void setMaxHeight();

    std::vector<SFontArea> Areas;
    std::map<u32, s32> CharacterMap;
    video::IVideoDriver* Driver = nullptr;
    IGUISpriteBank* SpriteBank = nullptr;
    IGUIEnvironment* Environment;
    u32 SubstituteArea = 0;
    s32 MaxHeight = 0;
    s32 KerningWidth = 0;
    s32 KerningHeight = 0;
    bool MadeBank = false;
};

} // namespace zorvik::gui
