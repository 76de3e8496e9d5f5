/*
 * Feeds texture descriptors to addTexture on a driver whose feature bits each case chooses, and
 * checks either the texture made or the single error logged. The checks run in a fixed order and
 * stop at the first failure: type, null dimension, square, power of two, then the block size of
 * the pixel format. Refused descriptors must never reach the driver's factory, which the test
 * driver's creation counter shows. Accepted ones must arrive there unchanged.
 */
#include "zorvik/video/DriverTestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>

// Everything below stays inside this file when unity builds join test files.
namespace driver_texture_desc_test {

using namespace drivertest;

namespace {

// Type and format are plain integers so that cases can pass values outside the enumerations, such
// as type 18 or format 99. Fields not set here keep the descriptor's defaults.
STextureDesc makeDesc(u32 type, u32 format, u32 w, u32 h, u32 d = 1) {
    STextureDesc desc;
    desc.Type = type;
    desc.Format = format;
    desc.Width = w;
    desc.Height = h;
    desc.Depth = d;
    return desc;
}

struct Case {
    // The list only refers to its elements, which last as long as the braced table below, so a
    // Case copied out must not outlive that table.
    std::initializer_list<E_DRIVER_FEATURE> features; // besides EDF_TEXTURE_2D
    STextureDesc desc;
    const char* error; // null: accepted
};

// Several rows break more than one rule and so fix the order: 0x32 is not square either, yet
// reports the null dimension, and 100x100 passes the square check before failing on the power of
// two.
TEST(DriverTextureDesc, ValidatesInOrderAgainstTheFeatureSet) {
    const E_DRIVER_FEATURE NS = EDF_TEXTURE_NON_SQUARE, NPOT = EDF_TEXTURE_NPOT, T3D = EDF_TEXTURE_3D;
    const Case cases[] = {
        {{}, makeDesc(ETT_2D, EPF_R8G8B8A8, 64, 64), nullptr},
        {{}, makeDesc(ETT_3D, EPF_R8G8B8A8, 64, 64, 64), "adding texture t: 3D type not supported"},
        {{}, makeDesc(ETT_CUBE_MAP, EPF_R8G8B8A8, 64, 64), "adding texture t: Cube Map type not supported"},
        {{}, makeDesc(ETT_RECTANGLE, EPF_R8G8B8A8, 64, 64), "adding texture t: Rectangle type not supported"},
        {{}, makeDesc(255, EPF_R8G8B8A8, 64, 64), "adding texture t: unknown type not supported"},
        // A type past the four would reach unrelated feature bits.
        {{EDF_TEXTURE_COMMIT_BY_DRAW}, makeDesc(18, EPF_R8G8B8A8, 64, 64), "adding texture t: unknown type not supported"},
        {{}, makeDesc(ETT_2D, EPF_R8G8B8A8, 0, 32),
         "adding texture t: null dimension not supported (provided: 0x32x1)"},
        {{NS, NPOT}, makeDesc(ETT_2D, EPF_R8G8B8A8, 32, 32, 0),
         "adding texture t: null dimension not supported (provided: 32x32x0)"},
        {{}, makeDesc(ETT_2D, EPF_R8G8B8A8, 64, 32),
         "adding texture t: non square dimension not supported (provided: 64x32x1)"},
        {{T3D}, makeDesc(ETT_3D, EPF_R8G8B8A8, 64, 64, 32),
         "adding texture t: non square dimension not supported (provided: 64x64x32)"},
        {{NS}, makeDesc(ETT_2D, EPF_R8G8B8A8, 64, 32), nullptr},
        {{NS}, makeDesc(ETT_2D, EPF_R8G8B8A8, 100, 100),
         "adding texture t: non power-of-two dimension not supported (provided: 100x100x1)"},
        {{T3D, NS}, makeDesc(ETT_3D, EPF_R8G8B8A8, 64, 64, 48),
         "adding texture t: non power-of-two dimension not supported (provided: 64x64x48)"},
        {{T3D}, makeDesc(ETT_3D, EPF_R8G8B8A8, 16, 16, 16), nullptr},
        {{EDF_TEXTURE_RECT, NS}, makeDesc(ETT_RECTANGLE, EPF_R8G8B8A8, 100, 30), nullptr},
        {{EDF_TEXTURE_RECT}, makeDesc(ETT_RECTANGLE, EPF_R8G8B8A8, 100, 30),
         "adding texture t: non square dimension not supported (provided: 100x30x1)"},
        {{NS, NPOT}, makeDesc(ETT_2D, EPF_R8G8B8A8, 100, 30), nullptr},
        {{NS, NPOT}, makeDesc(ETT_2D, EPF_COMPRESSED_RGB_S3TC_DXT1, 30, 30),
         "adding texture t: texture size is not a multiple of its pixel format's (COMPRESSED_RGB_S3TC_DXT1) block "
         "size (4x4x1)"},
        {{NS, NPOT}, makeDesc(ETT_2D, EPF_COMPRESSED_RGB_S3TC_DXT1, 32, 32), nullptr},
        {{NS, NPOT}, makeDesc(ETT_2D, EPF_COMPRESSED_RGBA_S3TC_DXT5, 8, 12), nullptr},
        {{}, makeDesc(ETT_2D, EPF_UNKNOWN, 64, 64),
         "adding texture t: texture size is not a multiple of its pixel format's (unknown) block size (0x0x0)"},
        {{}, makeDesc(ETT_2D, 99, 64, 64),
         "adding texture t: texture size is not a multiple of its pixel format's (unknown) block size (0x0x0)"},
    };

    int index = 0;
    for (const Case& c : cases) {
        // Logger and driver are new for each case, so the line count, the creation counter and the
        // feature bits start afresh.
        qxtest::RecordingLogger log;
        CTestDriver driver;
        // Adds to what a fresh driver already has; 2D support is there from the start, as the
        // first row is accepted with no feature set.
        for (E_DRIVER_FEATURE f : c.features) driver.setFeature(f, true);
        boost::intrusive_ptr<ITexture> texture = driver.addTexture("t", c.desc);
        if (!c.error) {
            ASSERT_TRUE(texture) << "case " << index;
            EXPECT_TRUE(log.lines().empty()) << "case " << index;
            EXPECT_EQ(driver.TexturesCreated, 1u);
        } else {
            EXPECT_FALSE(texture) << "case " << index;
            EXPECT_EQ(driver.TexturesCreated, 0u) << "case " << index;
            // Exactly one line, because a refused descriptor reports only the first rule it
            // breaks.
            ASSERT_EQ(log.lines().size(), 1u) << "case " << index;
            EXPECT_EQ(log.lines()[0].text, c.error) << "case " << index;
            EXPECT_EQ(log.lines()[0].level, 3) << "case " << index;
        }
        ++index;
    }
}

TEST(DriverTextureDesc, AcceptedDescriptorReachesTheDriversFactory) {
    CTestDriver driver;
    STextureDesc desc = makeDesc(ETT_2D, EPF_R5G6B5, 128, 128);
    desc.HasMipMaps = true;
    desc.Usage = 3;
    boost::intrusive_ptr<ITexture> texture = driver.addTexture("sky.png", desc);
    ASSERT_TRUE(texture);
    // The caller's pointer is the only reference: addTexture on the driver registers the texture
    // nowhere that would hold it.
    EXPECT_EQ(texture->getReferenceCount(), 1);
    // The cast holds because the test driver's factory makes nothing but CTestTexture.
    auto* made = static_cast<CTestTexture*>(texture.get());
    EXPECT_STREQ(made->Name.c_str(), "sky.png");
    EXPECT_EQ(made->Desc.Format, static_cast<u32>(EPF_R5G6B5));
    EXPECT_TRUE(made->Desc.HasMipMaps);
    EXPECT_EQ(made->Desc.Usage, 3u);
}

// Clearing the features also takes away the 2D support a new driver starts with. The null name
// must not crash the message and shows up as an empty one.
TEST(DriverTextureDesc, WithoutAnyTextureFeatureEveryTypeIsRefused) {
    qxtest::RecordingLogger log;
    CTestDriver driver;
    driver.clearFeatures();
    EXPECT_FALSE(driver.addTexture(nullptr, makeDesc(ETT_2D, EPF_R8G8B8A8, 64, 64)));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "adding texture : 2D type not supported");
}

} // namespace

}  // namespace driver_texture_desc_test
