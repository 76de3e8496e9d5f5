// Texture reference texts "file;name": written from a texture's manager record and read back
// through the texture manager, with the "<null>" stand-in and malformed texts.
#include "support/TestSupport.h"
#include "video/CNullDriver.h"
#include "video/CTextureManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace texture_reference_test {

namespace {

using namespace zorvik;
using namespace zorvik::video;

// A 2 x 2, 24-bit BMP file.
std::string makeBmp() {
    // The file is 54 header bytes plus 16 pixel bytes. A row of two 3-byte pixels takes 6 bytes
    // and is padded to 8, so two rows take 16. Header fields that are not set below stay zero.
    std::vector<u8> bytes(54 + 16, 0);
    // Stores the low byte first, as BMP headers need on any host: 54 becomes 36 00 00 00 in hex.
    auto put32 = [&](u32 at, u32 v) {
        for (u32 i = 0; i < 4; ++i) bytes[at + i] = static_cast<u8>(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<u32>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, 16);
    for (u32 row = 0; row < 2; ++row)
        for (u32 x = 0; x < 2; ++x) {
            // Rows start 8 bytes apart, not 6, because of the padding; pixel (1, 1) begins at 54 +
            // 8 + 3 = 65.
            u8* p = &bytes[54 + row * 8 + x * 3];
            p[0] = 0x20;
            p[1] = 0x40;
            p[2] = 0x80;
        }
    return std::string(bytes.begin(), bytes.end());
}

// Gives each test its own null driver, and so its own texture manager, plus a real image file on
// disk that is not loaded until a test asks for it.
class TextureReference : public ::testing::Test {
protected:
    void SetUp() override {
        // The false argument adopts the reference the new driver already has instead of adding a
        // second one.
        Driver = boost::intrusive_ptr<CNullDriver>(new CNullDriver(nullptr, core::dimension2di(64, 64)), false);
        SkyFile = Dir.file("sky.bmp");
        qxtest::writeFileBytes(SkyFile, makeBmp());
    }
    CTextureManager& manager() { return *Driver->getTextureManager(); }

    // Declared before the driver, so it is destroyed after it.
    qxtest::TempDir Dir;
    std::string SkyFile;
    boost::intrusive_ptr<CNullDriver> Driver;
};

TEST_F(TextureReference, LoadedTextureRoundTripsWithoutReloading) {
    boost::intrusive_ptr<ITexture> sky = manager().getTexture(SkyFile.c_str(), "sky");
    ASSERT_TRUE(sky);
    const core::stringc text = getQualifiedTextureName(sky.get(), Driver.get());
    EXPECT_EQ(std::string(text.c_str()), SkyFile + ";sky");

    // Taken before the text is read back, so a second load under the same name would show up as a
    // higher count.
    const u16 count = manager().getTextureCount();
    EXPECT_EQ(getTextureFromQualifiedName(text, Driver.get()), sky);
    EXPECT_EQ(manager().getTextureCount(), count) << "found, not loaded again";
    // Without a semicolon the whole text is both the file and the name.
    EXPECT_EQ(getTextureFromQualifiedName("sky", Driver.get()), sky);
}

TEST_F(TextureReference, TextureWithoutFileNameUsesTheNullStandIn) {
    boost::intrusive_ptr<ITexture> made = manager().addTexture2D(core::dimension2d<u32>(4, 4), "sky", EPF_R8G8B8A8);
    ASSERT_TRUE(made);
    EXPECT_EQ(std::string(getQualifiedTextureName(made.get(), Driver.get()).c_str()), "<null>;sky");
    EXPECT_EQ(getTextureFromQualifiedName("<null>;sky", Driver.get()), made) << "found by its name";

    // Created after the successful lookups, so the one line expected below can only come from the
    // failing lookup.
    qxtest::RecordingLogger logger;
    EXPECT_EQ(getTextureFromQualifiedName("<null>;cloud", Driver.get()), nullptr);
    // Must be an ASSERT: the next checks call back() on the recorded lines, which needs at least
    // one.
    ASSERT_EQ(logger.count("Could not find texture file"), 1) << "the stand-in is tried as a file";
    EXPECT_EQ(logger.lines().back().hint, "<null>");
    EXPECT_EQ(logger.lines().back().level, 3);
}

TEST_F(TextureReference, MalformedAndEmptyTexts) {
    struct Case {
        std::string Text;
        bool Opens;              // whether the manager tries a file
        std::string MissingFile; // the file it fails to open
    };
    const std::string missing = Dir.file("none.bmp");
    // The split is at the first semicolon: "none.bmp;a;b" gives that file and the name "a;b". An
    // empty file part, as in ";orphan", is still tried as a file, while an entirely empty text
    // opens nothing.
    for (const Case& c : {Case{missing + ";", true, missing}, Case{missing + ";a;b", true, missing},
                          Case{";orphan", true, ""}, Case{"", false, ""}}) {
        SCOPED_TRACE(c.Text);
        qxtest::RecordingLogger logger;
        EXPECT_EQ(getTextureFromQualifiedName(core::stringc(c.Text.c_str()), Driver.get()), nullptr);
        ASSERT_EQ(logger.count("Could not find texture file"), c.Opens ? 1 : 0);
        if (c.Opens) EXPECT_EQ(logger.lines().back().hint, c.MissingFile) << "the file is the text before the first ';'";
    }
    // The name after the first ';' may itself hold one.
    boost::intrusive_ptr<ITexture> odd = manager().addTexture2D(core::dimension2d<u32>(1, 1), "a;b", EPF_R8G8B8A8);
    ASSERT_TRUE(odd);
    // The same text failed in the loop above; now that a texture named "a;b" exists it is found by
    // name, and the absent file does not matter.
    EXPECT_EQ(getTextureFromQualifiedName((missing + ";a;b").c_str(), Driver.get()), odd);

    // A null texture or a null driver gives an empty text, and reading back without a driver gives
    // null even though the name "a;b" is registered.
    EXPECT_TRUE(getQualifiedTextureName(nullptr, Driver.get()).empty());
    EXPECT_TRUE(getQualifiedTextureName(odd.get(), nullptr).empty());
    EXPECT_EQ(getTextureFromQualifiedName("<null>;a;b", nullptr), nullptr);
}

TEST_F(TextureReference, TextureNoLongerInItsSlotHasNoFileName) {
    boost::intrusive_ptr<ITexture> sky = manager().getTexture(SkyFile.c_str(), "sky");
    ASSERT_TRUE(sky);
    // The local pointer keeps the texture alive after its removal, so its name and old id can
    // still be used below.
    ASSERT_TRUE(manager().removeTexture(sky->getId(), true));
    // Takes the freed slot, so the old id of the removed texture now leads to a record that
    // belongs to this one.
    boost::intrusive_ptr<ITexture> other = manager().addTexture2D(core::dimension2d<u32>(1, 1), "other", EPF_R8G8B8A8);
    EXPECT_EQ(std::string(getQualifiedTextureName(sky.get(), Driver.get()).c_str()), "<null>;sky")
        << "the slot's record is another texture's";
}

} // namespace

}  // namespace texture_reference_test
