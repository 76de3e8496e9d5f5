/*
 * Exercises the texture manager of a null driver without loading files: how names and ids are
 * given out, when an entry may be removed, how fallback textures are made and found again, how
 * colour keys rewrite pixels, and how images become textures. Every test gets its own driver with
 * an empty manager, so ids start at 0 and counts can be compared exactly. Much depends on who
 * holds a reference: tests keep or release their intrusive pointers on purpose, because removal
 * without force succeeds only when the manager is the last holder.
 */
#include "TextureManagerTestSupport.h"

#include "os.h"
#include "zorvikTask.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace texture_manager_test {

using namespace texmgrtest;

namespace {

// Describes a single-level texture unless mips is set. Tests that need more, such as tracking,
// change the returned descriptor before they use it.
STextureDesc desc2D(u32 w, u32 h, E_PIXEL_FORMAT format = EPF_R8G8B8A8, bool mips = false) {
    STextureDesc desc;
    desc.Type = ETT_2D;
    desc.Format = format;
    desc.Width = w;
    desc.Height = h;
    desc.HasMipMaps = mips;
    return desc;
}

class TextureManagerTest : public ::testing::Test {
protected:
    void SetUp() override { log.install(); }
    void TearDown() override { log.uninstall(); }

    CTextureManager& manager() { return *driver.getTextureManager(); }
    // The returned pointer holds a reference. A caller that ignores it leaves the manager as the
    // only holder, and the name stays taken.
    boost::intrusive_ptr<ITexture> add(const char* name, bool returnExisting = false) {
        return manager().addTexture(name, desc2D(2, 2), returnExisting);
    }

    qxtest::RecordingLogger log;
    CTestNullDriver driver;
};

TEST_F(TextureManagerTest, DriverMakesItsOwnManagerAndSharesItWithDerivedDrivers) {
    ASSERT_NE(driver.getTextureManager(), nullptr);
    EXPECT_EQ(manager().getDriver(), &driver);
    EXPECT_EQ(manager().getFlags(), 0x42u);
    // A driver built on top of another one takes over that driver's manager instead of making a
    // second, so both see the same textures.
    CNullDriver sharing(static_cast<IVideoDriver*>(&driver), core::dimension2di(8, 8));
    EXPECT_EQ(sharing.getTextureManager(), driver.getTextureManager());
}

TEST_F(TextureManagerTest, TakenNamesGetLetterSuffixes) {
    // The returned pointers are dropped at once, yet the names remain taken, because the manager
    // keeps the textures. Their ids follow the order of adding, which gives texB the id 2.
    EXPECT_EQ(str(add("tex")->getName()), "tex");
    EXPECT_EQ(str(add("tex")->getName()), "texA");
    EXPECT_EQ(str(add("tex")->getName()), "texB");
    EXPECT_EQ(manager().getTextureCount(), 3u);
    EXPECT_EQ(manager().getTextureID("texB"), 2u);
}

// When the last letter passes Z it goes back to A, the letter before it moves up by one, and a
// further A is appended. So Z is followed by AA, AZ by BAA and BAZ by BBAA. This is not the usual
// column counting, where BA would come after AZ.
TEST_F(TextureManagerTest, UniqueNamesCarryPastZ) {
    struct Case {
        std::vector<std::string> taken;
        const char* expected;
    };
    std::vector<std::string> aToZ;
    for (char c = 'A'; c <= 'Z'; ++c) aToZ.push_back(std::string("x") + c);
    std::vector<std::string> aaToAz;
    for (char c = 'A'; c <= 'Z'; ++c) aaToAz.push_back(std::string("xA") + c);
    std::vector<std::string> baaToBaz;
    for (char c = 'A'; c <= 'Z'; ++c) baaToBaz.push_back(std::string("xBA") + c);

    auto concat = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const Case cases[] = {
        {{}, "xA"},
        {aToZ, "xAA"},
        {concat({aToZ, aaToAz}), "xBAA"},
        {concat({aToZ, aaToAz, {"xBAA"}}), "xBAB"},
        {concat({aToZ, aaToAz, baaToBaz}), "xBBAA"},
    };
    for (const Case& c : cases) {
        // A new driver for each case, since names left from one case would change the suffix found
        // in the next.
        CTestNullDriver fresh;
        CTextureManager& m = *fresh.getTextureManager();
        // The plain name has to be taken first, or the request at the end would simply get x
        // without a suffix.
        ASSERT_TRUE(m.addTexture("x", desc2D(1, 1)));
        // Comparing the returned name proves that the name was free; a clash in the table would
        // have come back with a suffix and spoiled the setup.
        for (const auto& name : c.taken) ASSERT_EQ(str(m.addTexture(name.c_str(), desc2D(1, 1))->getName()), name);
        EXPECT_EQ(str(m.addTexture("x", desc2D(1, 1))->getName()), c.expected) << c.taken.size() << " names taken";
    }
}

TEST_F(TextureManagerTest, ReturnExistingHandsBackTheRegisteredTexture) {
    auto first = add("sky");
    // With returnExisting set, a taken name yields the registered texture instead of a suffixed
    // new one, and the log still mentions the clash.
    auto again = add("sky", true);
    EXPECT_EQ(first, again);
    EXPECT_EQ(manager().getTextureCount(), 1u);
    EXPECT_TRUE(log.contains("adding texture sky: name exists already"));
}

TEST_F(TextureManagerTest, NameTooLongForASuffixReturnsTheRegisteredTexture) {
    // A name of exactly the maximum length leaves no room for even one letter. The manager then
    // returns the registered texture although returnExisting is false, so a caller may receive a
    // texture it did not describe.
    const std::string longName(CTextureManager::MaxUniqueNameLength, 'n');
    auto first = add(longName.c_str());
    ASSERT_TRUE(first);
    auto second = add(longName.c_str());
    EXPECT_EQ(second, first);
    EXPECT_EQ(manager().getTextureCount(), 1u);
    // The recording logger cuts formatted lines at 1 KiB, before the reason.
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back().level, 3);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(log.lines().back().text.rfind("adding texture nnnn", 0), 0u);
}

TEST_F(TextureManagerTest, IdsAreReusedLowestFirstAndTheTableShrinks) {
    std::vector<boost::intrusive_ptr<ITexture>> held;
    for (int i = 0; i < 6; ++i) {
        auto t = add(("t" + std::to_string(i)).c_str());
        EXPECT_EQ(t->getId(), i);
        held.push_back(t);
    }
    // A plain pointer does not count as a holder. It stays valid after the reset because the
    // manager still has its reference, and the id is read before the removal happens.
    const ITexture* third = held[3].get();
    held[3].reset();
    ASSERT_TRUE(manager().removeTexture(third->getId()));
    EXPECT_EQ(manager().getTextureID("t3"), CTextureManager::InvalidId);
    auto next = add("n");
    // Ids 0 to 2, 4 and 5 are in use, so the gap at 3 is filled before the table grows.
    EXPECT_EQ(next->getId(), 3u);

    held[5].reset();
    ASSERT_TRUE(manager().removeTexture(u16(5)));
    // Freeing the highest id shortens the table from 6 entries to 5, while a gap in the middle
    // keeps its slot. The next texture then gets id 5 again.
    EXPECT_EQ(manager().getTextureTableSize(), 5u);
    EXPECT_EQ(add("m")->getId(), 5u);
}

TEST_F(TextureManagerTest, RemovalSparesTexturesHeldElsewhereUnlessForced) {
    auto held = add("held");
    auto loose = add("loose");
    // The id is noted while the pointer is still set, because the texture is looked up by it after
    // it has been removed.
    const u16 looseId = loose->getId();
    loose.reset();
    // The test's own reference blocks the removal. The sweep below skips this texture for the same
    // reason and counts only the loose one.
    EXPECT_FALSE(manager().removeTexture(held->getId()));
    EXPECT_EQ(manager().removeAllTextures(false), 1u);
    EXPECT_EQ(manager().getTextureByID(looseId), nullptr);
    EXPECT_EQ(manager().getTextureCount(), 1u);

    EXPECT_TRUE(manager().removeTexture(held->getId(), true));
    // Forced removal takes the entry away but cannot destroy a texture that is still held. It
    // lives on with an invalid id, and the one reference left is the test's.
    EXPECT_EQ(held->getId(), ITexture::InvalidId);
    EXPECT_EQ(manager().getTextureCount(), 0u);
    EXPECT_EQ(held->getReferenceCount(), 1);
}

TEST_F(TextureManagerTest, RemovingByTextureDropsTrackingAndFallbackSlots) {
    STextureDesc desc = desc2D(2, 2);
    desc.Tracked = true;
    // The temporary smart pointer ends with this statement, so the manager is the only holder and
    // the plain pointer is valid until the removal.
    ITexture* tracked = manager().addTexture("tracked", desc).get();
    ASSERT_EQ(manager().getTrackedTextures().size(), 1u);
    EXPECT_TRUE(manager().removeTexture(tracked));
    EXPECT_TRUE(manager().getTrackedTextures().empty());
    EXPECT_EQ(manager().getTextureCount(), 0u);

    ITexture* fallback = manager().getFallbackTexture(ETFR_NOT_FOUND, ETT_2D);
    ASSERT_NE(fallback, nullptr);
    // Removal also has to empty the fallback slot, since a slot that kept the pointer would hand
    // out freed memory on the next request.
    EXPECT_TRUE(manager().removeTexture(fallback));
    // A fresh fallback is made on the next request, not the freed one handed out.
    ITexture* again = manager().getFallbackTexture(ETFR_NOT_FOUND, ETT_2D);
    ASSERT_NE(again, nullptr);
    // The new fallback is checked through its name and id. Comparing addresses would prove
    // nothing, because a new texture may be given the memory of the old one.
    EXPECT_EQ(manager().getTextureID("zorvik::texture-not-found-2d"), again->getId());
}

TEST_F(TextureManagerTest, RemovingByTextureAnswersWhetherTheEntryWent) {
    EXPECT_FALSE(manager().removeTexture(static_cast<ITexture*>(nullptr)));

    STextureDesc desc = desc2D(2, 2);
    desc.Tracked = true;
    // All three textures are held by the test at first, so a removal without force cannot succeed
    // for any of them until its pointer is reset.
    auto a = manager().addTexture("a", desc);
    auto held = manager().addTexture("held", desc);
    auto c = manager().addTexture("c", desc);
    ASSERT_EQ(manager().getTrackedTextures().size(), 3u);
    // Held elsewhere: it leaves the tracked list (the others keep their order), the entry stays.
    EXPECT_FALSE(manager().removeTexture(held.get()));
    EXPECT_EQ(manager().getTrackedTextures(), (std::vector<ITexture*>{a.get(), c.get()}));
    EXPECT_EQ(manager().getTextureID("held"), held->getId());

    // Another texture of the registered name is not the registered one: nothing is removed.
    boost::intrusive_ptr<ITexture> stranger(new CNullTexture("a", &driver, desc2D(2, 2)), false);
    EXPECT_FALSE(manager().removeTexture(stranger.get()));
    EXPECT_EQ(manager().findTexture("a"), a);

    // This texture is still in the tracked list and goes nevertheless, so being tracked does not
    // protect a texture the way an outside reference does.
    ITexture* loose = a.get();
    a.reset();
    EXPECT_TRUE(manager().removeTexture(loose));
    EXPECT_EQ(manager().getTextureID("a"), CTextureManager::InvalidId);
}

TEST_F(TextureManagerTest, AddTexture2DTakesMipmapOptionAndUsageFlags) {
    struct Case {
        u32 flags;
        bool mipOption;
        u32 usage;
        u32 levels;
    };
    // An 8 x 4 texture with mipmaps has four levels: 8 x 4, 4 x 2, 2 x 1 and 1 x 1. The usage is
    // read from the manager's flags; setting the first and third usage flag together gives 3.
    const Case cases[] = {{0x42, true, 0, 4}, {0x42 | ETCF_USAGE_1, false, 1, 1}, {0x42 | ETCF_USAGE_1 | ETCF_USAGE_3, true, 3, 4}};
    int i = 0;
    for (const Case& c : cases) {
        // This replaces the whole set of flags, which is why each row repeats the default value
        // 0x42.
        manager().setFlags(c.flags);
        driver.setOption(EDO_TEXTURE_MIPMAPS, c.mipOption);
        auto t = manager().addTexture2D({8, 4}, ("u" + std::to_string(i++)).c_str(), EPF_R5G6B5);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->getUsage(), c.usage);
        EXPECT_EQ(t->getLevelCount(), c.levels);
        EXPECT_EQ(manager().getTextureSourceFormat(t->getId()), EPF_R5G6B5);
    }
}

TEST_F(TextureManagerTest, RefusedDescriptorRegistersNothing) {
    // A zero width is refused before registration, so neither an id nor the name is used up.
    EXPECT_EQ(manager().addTexture("zero", desc2D(0, 4)), nullptr);
    EXPECT_EQ(manager().getTextureCount(), 0u);
    EXPECT_TRUE(log.contains("adding texture zero: null dimension not supported"));
}

TEST_F(TextureManagerTest, FallbackTexturesHaveReasonColourAndNearestFilters) {
    struct Case {
        u32 reason;
        E_TEXTURE_TYPE type;
        const char* name;
        u8 rgba[4];
    };
    // The colour depends on the reason alone, while the type shows up only in the last part of the
    // name.
    const Case cases[] = {
        {ETFR_NOT_FOUND, ETT_2D, "zorvik::texture-not-found-2d", {255, 0, 128, 255}},
        {ETFR_NOT_FOUND, ETT_CUBE_MAP, "zorvik::texture-not-found-cube-map", {255, 0, 128, 255}},
        {ETFR_BIND_FAILED, ETT_3D, "zorvik::texture-bind-failed-3d", {55, 215, 55, 255}},
        {ETFR_BIND_FAILED, ETT_RECTANGLE, "zorvik::texture-bind-failed-rectangle", {55, 215, 55, 255}},
    };
    for (const Case& c : cases) {
        ITexture* t = manager().getFallbackTexture(c.reason, c.type);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(str(t->getName()), c.name);
        EXPECT_EQ(t->getType(), c.type);
        EXPECT_EQ(t->getWidth(), 1u);
        EXPECT_EQ(t->getPixelFormat(), EPF_R8G8B8A8);
        EXPECT_EQ(t->getMinFilter(), ETF_NEAREST);
        EXPECT_EQ(t->getMagFilter(), ETF_NEAREST);
        // A cube map has six faces and each needs the colour, or the fallback would look different
        // depending on the direction sampled.
        for (u32 face = 0; face < t->getFaceCount(); ++face) {
            const u8* texel = t->getClientLevelData(face, 0);
            ASSERT_NE(texel, nullptr);
            EXPECT_EQ(0, std::memcmp(texel, c.rgba, 4)) << c.name << " face " << face;
        }
        // A second request returns the same texture, so a fallback is made once for each pair of
        // reason and type.
        EXPECT_EQ(manager().getFallbackTexture(c.reason, c.type), t);
    }
    // A reason outside the known ones gives null and adds nothing; the final count is just the
    // four rows of the table.
    EXPECT_EQ(manager().getFallbackTexture(2, ETT_2D), nullptr);
    EXPECT_EQ(manager().getTextureCount(), 4u);
}

TEST_F(TextureManagerTest, FallbackForUnsupportedTypeIsNullAndRestoresLogLevel) {
    driver.setFeature(EDF_TEXTURE_3D, false);
    // The log level is global, so a failed attempt that left it changed would alter what all later
    // code logs. The value is set explicitly to have something definite to compare with.
    os::Log::setLevel(2);
    EXPECT_EQ(manager().getFallbackTexture(ETFR_NOT_FOUND, ETT_3D), nullptr);
    EXPECT_EQ(os::Log::getLevel(), 2);
    EXPECT_EQ(manager().getTextureCount(), 0u);
}

TEST_F(TextureManagerTest, UnusedFallbacksAreForgottenButStayRegistered) {
    ITexture* unused = manager().getFallbackTexture(ETFR_NOT_FOUND, ETT_2D);
    // Building a smart pointer from the plain one adds a reference, and that is what makes this
    // fallback count as used. The plain pointer above adds none.
    boost::intrusive_ptr<ITexture> used(manager().getFallbackTexture(ETFR_BIND_FAILED, ETT_2D));
    manager().removeUnusedFallbackTextures();
    EXPECT_EQ(manager().getFallbackTexture(ETFR_BIND_FAILED, ETT_2D), used.get());
    EXPECT_EQ(manager().getTextureCount(), 2u);
    // The emptied slot finds the registered texture again by its name.
    EXPECT_EQ(manager().getFallbackTexture(ETFR_NOT_FOUND, ETT_2D), unused);
}

// Colour keys: every pixel opaque, key pixels transparent black.
TEST_F(TextureManagerTest, ColorKeyClearsMatchingPixels) {
    auto argb = manager().addTexture("argb", desc2D(2, 2, EPF_A8R8G8B8));
    u32* p = static_cast<u32*>(argb->map());
    // A8R8G8B8 words: alpha in the low byte, then red, green, blue.
    p[0] = 0x00FF0000u;     // blue, alpha 0
    p[1] = 0x0000FF00u;     // red, alpha 0
    p[2] = 0xFFFF00FFu;     // green+blue opaque
    p[3] = 0x0000FF80u;     // red, half alpha
    argb->unmap();
    // The key has alpha 0, yet pixels with other alpha values are expected to match it below.
    manager().makeColorKeyTexture(argb.get(), SColor(255, 0, 0, 0)); // red
    const u32* q = static_cast<const u32*>(argb->getClientData());
    // This pixel is not the key colour, so it keeps its blue and only its alpha byte goes from 00
    // to FF.
    EXPECT_EQ(q[0], 0x00FF00FFu);
    EXPECT_EQ(q[1], 0u);
    EXPECT_EQ(q[2], 0xFFFF00FFu);
    // Alpha takes no part in the comparison: 0x0000FF80 is red at half alpha and is cleared just
    // like the red pixel with alpha 0. A cleared pixel loses its colour as well.
    EXPECT_EQ(q[3], 0u);

    auto packed = manager().addTexture("1555", desc2D(2, 2, EPF_A1R5G5B5));
    u16* s = static_cast<u16*>(packed->map());
    s[0] = 0x001F; // blue
    s[1] = 0x03E0; // green
    s[2] = 0x801F; // blue, opaque
    s[3] = 0x7C00; // red
    packed->unmap();
    // The key is the colour found at the given position, here the blue of pixel 0. Pixel 2 has the
    // same blue with its alpha bit set and is cleared too, while green and red gain the top bit:
    // 0x03E0 becomes 0x83E0 and 0x7C00 becomes 0xFC00.
    manager().makeColorKeyTexture(packed.get(), core::position2d<s32>(0, 0));
    const u16* t = static_cast<const u16*>(packed->getClientData());
    EXPECT_EQ(t[0], 0u);
    EXPECT_EQ(t[1], 0x83E0u);
    EXPECT_EQ(t[2], 0u);
    EXPECT_EQ(t[3], 0xFC00u);

    // A second pass works on the result of the first. Green matches although its alpha bit is set
    // by now, and red keeps the value it already had.
    manager().makeColorKeyTexture(packed.get(), SColor(0, 255, 0, 0)); // green
    EXPECT_EQ(t[1], 0u);
    EXPECT_EQ(t[3], 0xFC00u);
}

TEST_F(TextureManagerTest, ColorKeyOutsideTheTextureOnlyMakesPixelsOpaque) {
    auto packed = manager().addTexture("1555", desc2D(2, 2, EPF_A1R5G5B5));
    u16* s = static_cast<u16*>(packed->map());
    std::fill(s, s + 4, u16(0));
    packed->unmap();
    // The coordinates must be checked one by one. In a packed 2 x 2 texture (2, 0) would fall on
    // index 2 and (-1, 1) on index 1, both inside the buffer, so a check of the combined offset
    // would accept them. The last position lies far beyond the data.
    for (core::position2d<s32> where : {core::position2d<s32>(2, 0), core::position2d<s32>(-1, 1),
                                        core::position2d<s32>(0, 1000000)})
        manager().makeColorKeyTexture(packed.get(), where);
    const u16* t = static_cast<const u16*>(packed->getClientData());
    // The pixels were black, so a key read from any of them would have left 0. The value 0x8000
    // shows that no key applied and just the alpha bit was set.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t[i], 0x8000u);
}

TEST_F(TextureManagerTest, ColorKeyRefusesOtherFormatsAndChangesNothing) {
    auto rgba = manager().addTexture("rgba", desc2D(2, 2, EPF_R8G8B8A8));
    u8* p = static_cast<u8*>(rgba->map());
    for (int i = 0; i < 16; ++i) p[i] = static_cast<u8>(i);
    rgba->unmap();
    // The key repeats the first four bytes of the texture, so a pass that ignored the format could
    // change at least the first pixel.
    manager().makeColorKeyTexture(rgba.get(), SColor(0, 1, 2, 3));
    EXPECT_TRUE(log.contains("Error: Unsupported texture color format for making color key channel."));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<const u8*>(rgba->getClientData())[i], i);
}

TEST_F(TextureManagerTest, ColorKeyOnTextureMappedElsewhereLogsLockFailure) {
    auto argb = manager().addTexture("argb", desc2D(2, 2, EPF_A8R8G8B8, true));
    // The texture stays mapped during the call, so the colour key pass cannot get a mapping of its
    // own and gives up with a message. The unmap at the end belongs to this map.
    ASSERT_TRUE(argb->map(EBMA_WRITE_CLIENT, 0, 1));
    manager().makeColorKeyTexture(argb.get(), SColor(1, 2, 3, 4));
    EXPECT_TRUE(log.contains("Could not lock texture for making color key channel."));
    argb->unmap();
}

// Images.

boost::intrusive_ptr<CImage> makeImage(E_PIXEL_FORMAT format, u32 w, u32 h, u8 seed) {
    // Bytes count up from the seed and wrap at 256, so neighbouring pixels differ and a swapped or
    // shifted channel shows. The false argument takes over the reference from new.
    boost::intrusive_ptr<CImage> image(new CImage(format, core::dimension2d<u32>(w, h)), false);
    for (u32 i = 0; i < image->DataSize; ++i) image->Data[i] = static_cast<u8>(seed + i);
    return image;
}

TEST_F(TextureManagerTest, ImageWithMatchingFormatIsCommittedWithoutCopyOrWarning) {
    // Without mipmaps the texture has one level, exactly what the image provides, so the image can
    // be committed as it is.
    driver.setOption(EDO_TEXTURE_MIPMAPS, false);
    auto image = makeImage(EPF_R8G8B8A8, 4, 2, 7);
    // The expected bytes are copied out first, because the image is released before the
    // comparison.
    const Bytes original(image->Data, image->Data + image->DataSize);
    auto t = manager().addTextureFromImage("img", image.get());
    ASSERT_TRUE(t);
    EXPECT_EQ(recording(t)->BindCalls, 1);
    EXPECT_TRUE(recording(t)->LastDiscard);
    EXPECT_FALSE(log.contains("repacking"));
    EXPECT_FALSE(log.contains("slow path"));
    EXPECT_EQ(manager().getTextureSourceFormat(t->getId()), EPF_R8G8B8A8);
    // The texture never keeps pointing into the image, which may go at once.
    image.reset();
    ASSERT_NE(t->getClientData(), nullptr);
    EXPECT_EQ(Bytes(static_cast<u8*>(t->getClientData()), static_cast<u8*>(t->getClientData()) + original.size()),
              original);
}

TEST_F(TextureManagerTest, KeptClientDataIsAnOwnedCopy) {
    manager().setFlag(ETCF_KEEP_CLIENT_DATA, true);
    auto image = makeImage(EPF_R5G6B5, 3, 3, 1);
    auto t = manager().addTextureFromImage("keep", image.get());
    ASSERT_TRUE(t);
    EXPECT_NE(t->getClientData(), image->Data);
    // Mipmaps are not switched off in this test, so the texture is also marked as having data for
    // level 0 only.
    EXPECT_TRUE(t->hasFlags(ETXF_OWNS_CLIENT_DATA | ETXF_LEVEL0_ONLY));
    // The bind may not discard the client data, or the copy that the flag asks for would be lost.
    EXPECT_FALSE(recording(t)->LastDiscard);
    EXPECT_EQ(0, std::memcmp(t->getClientData(), image->Data, image->DataSize));
    EXPECT_FALSE(log.contains("repacking"));
}

TEST_F(TextureManagerTest, ImageInAnotherFormatIsConvertedWithWarning) {
    // The driver is told to answer R8G8B8A8 whenever B8G8R8A8 is requested, which makes the
    // texture format differ from the image and forces a conversion.
    driver.FormatMap[EPF_B8G8R8A8] = EPF_R8G8B8A8;
    driver.setOption(EDO_TEXTURE_MIPMAPS, false);
    auto image = makeImage(EPF_B8G8R8A8, 2, 1, 10);
    auto t = manager().addTextureFromImage("bgra", image.get());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getPixelFormat(), EPF_R8G8B8A8);
    EXPECT_TRUE(log.contains("adding texture bgra: slow path pixel format conversion from B8G8R8A8 to R8G8B8A8"));
    const u8* p = static_cast<const u8*>(t->getClientData());
    ASSERT_NE(p, nullptr);
    // The first pixel holds the bytes 10, 11, 12, 13 and has to arrive as 12, 11, 10, 13: the
    // first and third channel change places, the others stay.
    for (int px = 0; px < 2; ++px) {
        const u8* src = image->Data + px * 4;
        EXPECT_EQ(p[px * 4 + 0], src[2]);
        EXPECT_EQ(p[px * 4 + 1], src[1]);
        EXPECT_EQ(p[px * 4 + 2], src[0]);
        EXPECT_EQ(p[px * 4 + 3], src[3]);
    }
    // The source format remains that of the image, even though the texture itself is stored in
    // another one.
    EXPECT_EQ(manager().getTextureSourceFormat(t->getId()), EPF_B8G8R8A8);
}

TEST_F(TextureManagerTest, ImageMipLevelsAreTakenOverWhenComplete) {
    // A 4 x 4 image with separate level blocks (filled with 0 and 15).
    auto packed = makeImage(EPF_R8G8B8A8, 4, 4, 100);
    // The flag is on only while the second image is built from this one, so that the new image
    // comes out with mip levels. This image itself has bytes for level 0 alone, so the flag is
    // taken back right after.
    packed->HasMipMaps = true;
    boost::intrusive_ptr<CImage> image(new CImage(EPF_R8G8B8A8, *packed), false);
    packed->HasMipMaps = false;
    // The image counts only the levels below level 0, so 2 here corresponds to the 3 levels of the
    // texture.
    ASSERT_EQ(image->getMipLevelCount(), 2u);

    auto t = manager().addTextureFromImage("mips", image.get());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getLevelCount(), 3u);
    EXPECT_FALSE(t->hasFlags(ETXF_LEVEL0_ONLY));
    ASSERT_NE(t->getClientData(), nullptr);
    EXPECT_EQ(0, std::memcmp(t->getClientLevelData(0, 0), image->Data, 64));
    // The fill values 0 and 15 prove that the image's own levels were taken over; the bytes of
    // level 0 start at 100.
    EXPECT_EQ(t->getClientLevelData(0, 1)[0], 0u);
    EXPECT_EQ(t->getClientLevelData(0, 2)[3], 15u);

    // With the flag off the level count is the same, so the count alone cannot tell the two cases
    // apart. The mark for level 0 only shows that the image's smaller levels were not used.
    manager().setFlag(ETCF_USE_FILE_MIPMAPS, false);
    auto generated = manager().addTextureFromImage("gen", image.get());
    ASSERT_TRUE(generated);
    EXPECT_EQ(generated->getLevelCount(), 3u);
    EXPECT_TRUE(generated->hasFlags(ETXF_LEVEL0_ONLY));
}

TEST_F(TextureManagerTest, LayoutOverridesOtherThanUniformPitchAreIgnoredWithWarning) {
    struct Case {
        u32 layout;
        bool imageMips;
        u32 expectedLayout;
        const char* warning;
    };
    // Uniform pitch is accepted only for an image without mip levels. Other overrides fall back to
    // the linear layout with a warning, and the texture is still made. The value 255 has no layout
    // name and is reported as unknown.
    const Case cases[] = {
        {ETL_LINEAR_UNIFORM_PITCH, false, ETL_LINEAR_UNIFORM_PITCH, nullptr},
        {ETL_LINEAR_UNIFORM_PITCH, true, ETL_LINEAR,
         "ignoring layout override Linear Uniform Pitch (not supported when creating textures from images with mipmaps)"},
        {ETL_TILED_32, false, ETL_LINEAR,
         "ignoring layout override Tiled 32 (not supported when creating textures from images)"},
        {255, false, ETL_LINEAR, "ignoring layout override unknown (not supported when creating textures from images)"},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Warnings of the previous row have to go, because the first kind of check needs a new one
        // and the other needs none at all.
        log.clear();
        auto packed = makeImage(EPF_R8G8B8A8, 4, 4, 0);
        packed->HasMipMaps = c.imageMips;
        boost::intrusive_ptr<CImage> image(new CImage(EPF_R8G8B8A8, *packed), false);
        packed->HasMipMaps = false;
        auto t = manager().addTextureFromImage(("l" + std::to_string(i++)).c_str(), image.get(), false, c.layout);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->getLayout(), c.expectedLayout);
        if (c.warning)
            EXPECT_TRUE(log.contains(c.warning)) << c.warning;
        else
            EXPECT_FALSE(log.contains("ignoring layout override"));
    }
}

TEST_F(TextureManagerTest, NullImageMakesNoTexture) {
    // A null image is an accepted argument: the result is null and the name is not registered.
    EXPECT_EQ(manager().addTextureFromImage("none", nullptr), nullptr);
    EXPECT_EQ(manager().getTextureCount(), 0u);
}

TEST_F(TextureManagerTest, ImageTextureMadeOnWorkerIsBoundOnMainThread) {
    auto image = makeImage(EPF_R8G8B8A8, 2, 2, 3);
    boost::intrusive_ptr<ITexture> texture;
    // The worker makes the call while this thread serves the work handed to it, because the bind
    // has to run here. The captured pointer is read only after the helper has returned.
    ASSERT_TRUE(runOnWorkerServingMainThread([&] { texture = manager().addTextureFromImage("worker", image.get()); }));
    ASSERT_TRUE(texture);
    EXPECT_EQ(recording(texture)->BindCalls, 1);
    EXPECT_TRUE(recording(texture)->BoundOnMainThread);
    EXPECT_TRUE(recording(texture)->LastDiscard);
    EXPECT_TRUE(texture->hasFlags(ETXF_DATA_LOADED));
    EXPECT_EQ(manager().getTextureID("worker"), texture->getId());
}

TEST_F(TextureManagerTest, CreatedImagesHaveOneReference) {
    CImage* image = manager().createImage(EPF_L8, {3, 2});
    ASSERT_NE(image, nullptr);
    // The single reference belongs to the caller, who has to drop it.
    EXPECT_EQ(image->getReferenceCount(), 1);
    EXPECT_EQ(image->getDimension(), (core::dimension2d<u32>(3, 2)));
    image->drop();
    // Six bytes are exactly 3 x 2 pixels of one byte each. The image uses this array directly
    // instead of copying it, so the array has to outlive the image, and being on the stack it must
    // not be freed by it.
    u8 bytes[6] = {1, 2, 3, 4, 5, 6};
    CImage* foreign = manager().createImage(EPF_L8, {3, 2}, bytes, true, false);
    EXPECT_EQ(foreign->Data, bytes);
    foreign->drop();
}

} // namespace

}  // namespace texture_manager_test
