// The texture name resolver: the load attempts it makes for a name under each setting, in order,
// against a fake file set, and the sampling it gives the texture it returns.
#include "render/TextureNameResolver.h"

#include "support/TestSupport.h"
#include "video/CNullDriver.h"
#include "video/CTextureManager.h"
#include "video/ITexture.h"
#include "zorvikCleanup.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace texture_name_resolver_test {
namespace {

using namespace zorvik;
using namespace zorvik::video;

// Logs every attempt as "file|registered" and finds the files of its set.
class LoggingResolver : public TextureNameResolver {
public:
    // Grows with each attempt and is emptied only by the fixture's resolve(), so it holds the
    // tries of the latest lookup.
    std::vector<std::string> Tries;
    // Matched against the file name alone; the registered name plays no part in a hit. Left empty,
    // each attempt fails and the resolver has to run through its whole list.
    std::set<std::string> Files;
    boost::intrusive_ptr<ITexture> Texture;

protected:
    boost::intrusive_ptr<ITexture> attempt(const c8*, io::IFileArchive*, CTextureManager*, const std::string& file,
                                           const std::string& registered) override {
        // Logged before the lookup, so failed attempts are recorded as well.
        Tries.push_back(file + "|" + registered);
        return Files.count(file) ? Texture : nullptr;
    }
};

// The defaults are the values TearDown() puts back. Brace lists depend on the field order:
// variants, small screen, low body, old device.
struct SSwitches {
    bool Variants = true, SmallScreen = false, LowBody = false, OldDevice = false;
};

class ResolverFixture : public ::testing::Test {
protected:
    void SetUp() override {
        initCleanupCallbacks();
        Driver = qxtest::adopt(createNullDriver(nullptr, core::dimension2di(64, 64)));
        // The resolver reads Values through this pointer, so a test can change a field after
        // SetUp() and the next lookup sees it.
        Resolver.setRenderValues(&Values);
        // One level: the mipmap option off while it is made.
        Driver->setOption(EDO_TEXTURE_MIPMAPS, false);
        Resolver.Texture = Driver->getTextureManager()->addTexture2D(core::dimension2d<u32>(4, 4), "found",
                                                                      EPF_R8G8B8A8, false);
        Driver->setOption(EDO_TEXTURE_MIPMAPS, true);
        ASSERT_TRUE(Resolver.Texture);
    }
    // The three switches are globals that outlive the fixture, so they are reset here or they
    // would leak into the next test. The old-device flag needs no reset, since Values is built
    // anew for each test. The texture reference is dropped while its driver still exists.
    void TearDown() override {
        textureNameVariants = true;
        smallScreenTextures = false;
        lowDetailCarBody = false;
        Resolver.Texture = nullptr;
        Driver = nullptr;
    }
    // Sets all four switches each time, so nothing carries over from an earlier call.
    void apply(const SSwitches& s) {
        textureNameVariants = s.Variants;
        smallScreenTextures = s.SmallScreen;
        lowDetailCarBody = s.LowBody;
        Values.detail.oldDevice = s.OldDevice;
    }
    boost::intrusive_ptr<ITexture> resolve(const std::string& name) {
        collada::SSceneImage image;
        image.Id = "image";
        image.File = name;
        Resolver.Tries.clear();
        return Resolver.getTexture("dir", nullptr, Driver->getTextureManager(), image);
    }

    qxtest::RecordingLogger Logger;
    boost::intrusive_ptr<CNullDriver> Driver;
    GameRenderValues Values;
    LoggingResolver Resolver;
};

// Name is only the label printed on failure; File is what gets resolved, and Tries is the full
// expected log in order.
struct SNameCase {
    const char* Name;
    SSwitches Switches;
    const char* File;
    std::vector<std::string> Tries;
};

// No file is in the set, so each row shows the complete search. The marker rule cuts nine
// characters, NOMIPMAP and the one after it: road_NOMIPMAP_01.tga becomes road_01.tga, and
// roadNOMIPMAPx becomes road. A marker at index 0 is passed over, but a later one in lower case
// still counts, so NOMIPMAP_a_nomipmap_b.tga becomes NOMIPMAP_a_b.tga.
TEST_F(ResolverFixture, NamesAreTriedInOrder) {
    const SSwitches smallOld{true, true, false, true}, smallNew{true, true, false, false}, plain{},
        carLoad{false, false, true, false}, oldPlain{true, false, false, true}, noVariants{false, false, false, false};
    // The old-device rows change only the registered name: the file asked for stays
    // wall_pvrtc4.tga while WALL_PVRTC2.TGA is registered. When both spellings occur, only the
    // lower-case one is replaced. The reflection rows cut the name at PVRTC4, or keep it whole if
    // that is absent, and append _Fixed.PVRTC4.tga.
    const SNameCase cases[] = {
        {"small screen, old device", smallOld, "road_NOMIPMAP_01.tga",
         {"lowRes_road_NOMIPMAP_01.tga|LOWRES_ROAD_NOMIPMAP_01.TGA", "lowRes_road_01.tga|LOWRES_ROAD_01.TGA",
          "road_01.tga|ROAD_01.TGA", "road_NOMIPMAP_01.tga|ROAD_NOMIPMAP_01.TGA"}},
        {"small screen, newer device", smallNew, "road_NOMIPMAP_01.tga",
         {"road_01.tga|ROAD_01.TGA", "road_NOMIPMAP_01.tga|ROAD_NOMIPMAP_01.TGA"}},
        {"marker at index 0", smallNew, "NOMIPMAP_road.tga", {"NOMIPMAP_road.tga|NOMIPMAP_ROAD.TGA"}},
        {"marker at 0, lower-case further on", smallNew, "NOMIPMAP_a_nomipmap_b.tga",
         {"NOMIPMAP_a_b.tga|NOMIPMAP_A_B.TGA", "NOMIPMAP_a_nomipmap_b.tga|NOMIPMAP_A_NOMIPMAP_B.TGA"}},
        // Fewer than nine characters from the marker to the end: no shortened name.
        {"marker ends the name", smallOld, "roadNOMIPMAP",
         {"lowRes_roadNOMIPMAP|LOWRES_ROADNOMIPMAP", "roadNOMIPMAP|ROADNOMIPMAP"}},
        {"marker and one character", smallNew, "roadNOMIPMAPx", {"road|ROAD", "roadNOMIPMAPx|ROADNOMIPMAPX"}},
        {"short name, no marker search", smallNew, "NOMIPMA", {"NOMIPMA|NOMIPMA"}},
        {"old device, lower-case pvrtc", oldPlain, "wall_pvrtc4.tga", {"wall_pvrtc4.tga|WALL_PVRTC2.TGA"}},
        {"old device, both cases", oldPlain, "a_PVRTC4_pvrtc4.tga", {"a_PVRTC4_pvrtc4.tga|A_PVRTC4_PVRTC2.TGA"}},
        {"old device, upper case", oldPlain, "b_PVRTC4.tga", {"b_PVRTC4.tga|B_PVRTC2.TGA"}},
        {"old device, mixed case", oldPlain, "c_Pvrtc4.tga", {"c_Pvrtc4.tga|C_PVRTC4.TGA"}},
        {"newer device keeps pvrtc4", plain, "wall_pvrtc4.tga", {"wall_pvrtc4.tga|WALL_PVRTC4.TGA"}},
        {"low-detail body", carLoad, "Car01_Body.tga", {"Car01_Body_low.tga|Car01_Body_low.tga"}},
        {"body at index 0", carLoad, "_Body.tga", {"_Body.tga|_Body.tga"}},
        {"body without the low switch", noVariants, "Car01_Body.tga", {"Car01_Body.tga|Car01_Body.tga"}},
        {"body rules never match upper case", SSwitches{true, false, true, false}, "Car01_Body.tga",
         {"Car01_Body.tga|CAR01_BODY.TGA"}},
        {"reflection", noVariants, "Car_Body_Reflection_PVRTC4.tga",
         {"Car_Body_Reflection__Fixed.PVRTC4.tga|Car_Body_Reflection__Fixed.PVRTC4.tga"}},
        {"reflection without pvrtc", noVariants, "Car_Body_Reflection.png",
         {"Car_Body_Reflection.png_Fixed.PVRTC4.tga|Car_Body_Reflection.png_Fixed.PVRTC4.tga"}},
        {"case kept without variants", noVariants, "Mesh.tga", {"Mesh.tga|Mesh.tga"}},
        {"upper-case registered name", plain, "Mesh.tga", {"Mesh.tga|MESH.TGA"}},
    };
    for (const SNameCase& c : cases) {
        apply(c.Switches);
        resolve(c.File);
        // EXPECT rather than ASSERT, so one failing row does not hide the rest.
        EXPECT_EQ(Resolver.Tries, c.Tries) << c.Name;
    }
}

// With these switches the same name gives four tries when nothing is found. Here the second one
// hits, so the last two must not be made.
TEST_F(ResolverFixture, FirstFoundTryEndsTheSearch) {
    apply({true, true, false, true});
    Resolver.Files = {"lowRes_road_01.tga"};
    EXPECT_EQ(resolve("road_NOMIPMAP_01.tga"), Resolver.Texture);
    EXPECT_EQ(Resolver.Tries.size(), 2u);
}

// The plain body file exists, yet the single try is for Car01_Body_low.tga, so the result is null.
TEST_F(ResolverFixture, BodyRulesDoNotFallBack) {
    apply({false, false, true, false});
    Resolver.Files = {"Car01_Body.tga"};
    EXPECT_FALSE(resolve("Car01_Body.tga"));
    EXPECT_EQ(Resolver.Tries.size(), 1u);
}

TEST_F(ResolverFixture, SamplingFollowsTheDriver) {
    Resolver.Files = {"Mesh.tga"};
    ITexture& t = *Resolver.Texture;
    // Both filters start at nearest so that a switch to linear can be seen.
    t.setMinFilter(ETF_NEAREST);
    t.setMagFilter(ETF_NEAREST);
    // OpenGL ES 1.1: only the bias.
    Values.driverType = 0;
    ASSERT_TRUE(resolve("Mesh.tga"));
    EXPECT_EQ(t.getLODBias(), -2.0f);
    EXPECT_EQ(t.getMagFilter(), ETF_NEAREST);
    EXPECT_EQ(t.getMinFilter(), ETF_NEAREST);
    EXPECT_EQ(t.getMaxAnisotropy(), 1.0f);
    // OpenGL ES 2.0 with one level: the minification filter stays.
    Values.driverType = 1;
    // The unchanged minification filter below is only expected for a texture without further
    // levels.
    ASSERT_EQ(t.getLevelCount(), 1u);
    ASSERT_TRUE(resolve("Mesh.tga"));
    EXPECT_EQ(t.getMagFilter(), ETF_LINEAR);
    EXPECT_EQ(t.getMinFilter(), ETF_NEAREST);
    EXPECT_EQ(t.getMaxAnisotropy(), 4.0f);
    EXPECT_NE(t.getDirtyBits(), 0);
}

// Calls the sampling step directly, without a name lookup, on a texture that has mipmaps.
TEST_F(ResolverFixture, MipmappedTextureGetsTrilinearFiltering) {
    boost::intrusive_ptr<ITexture> mipmapped;
    {
        // The option belongs to the driver, so its earlier value is kept and put back once the
        // texture is made.
        const bool was = Driver->getOption(EDO_TEXTURE_MIPMAPS);
        Driver->setOption(EDO_TEXTURE_MIPMAPS, true);
        mipmapped = Driver->getTextureManager()->addTexture2D(core::dimension2d<u32>(8, 8), "mip", EPF_R8G8B8A8, true);
        Driver->setOption(EDO_TEXTURE_MIPMAPS, was);
    }
    ASSERT_TRUE(mipmapped);
    // With a single level the trilinear check would not apply, so the test stops here.
    ASSERT_GE(mipmapped->getLevelCount(), 2u);
    TextureNameResolver::adjustSampling(mipmapped.get(), true);
    EXPECT_EQ(mipmapped->getMinFilter(), ETF_LINEAR_MIPMAP_LINEAR);
}

} // namespace
} // namespace texture_name_resolver_test
