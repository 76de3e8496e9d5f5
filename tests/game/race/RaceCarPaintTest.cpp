// The race car's paint chain over the null driver, whose textures keep their CPU copies: the
// painted pixel rule, the body a car paints from its base image, mask and colours, the
// opponents' low-detail texture and its names, the rim texture, the deferred upload and the
// repaint, the refused images, and the decals of a paint part composed onto the body.
#include "game/race/RaceCarTestSupport.h"

#include "CarPackWriter.h"
#include "cars/CarPaintWriter.h"
#include "race/RaceCarRandom.h"
#include "render/SceneUtilities.h"

#include "IWriteFile.h"
#include "scene/CMesh.h"
#include "scene/CMeshSceneNode.h"
#include "scene/IMeshBuffer.h"
#include "scene/IMeshSceneNode.h"
#include "video/CImage.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/IImageWriter.h"
#include "video/ITexture.h"

#include <algorithm>
#include <cstring>
#include <random>

// Everything below stays inside this file when unity builds join test files.
namespace race_car_paint_test {

using namespace racecartest;

// Reads one texel out of the texture's CPU copy as a 32-bit word; a texture without such a copy
// gives 0. The coordinates are not range checked, so callers stay inside the texture. On a
// little-endian machine the B8G8R8A8 bytes come out as 0xAARRGGBB, the form in which the expected
// values are written.
uint32_t texel(const video::ITexture* texture, u32 x, u32 y) {
    const auto* data = static_cast<const uint8_t*>(texture->getClientData());
    uint32_t v = 0;
    if (data) std::memcpy(&v, data + (static_cast<size_t>(y) * texture->getWidth() + x) * 4, 4);
    return v;
}

// The same read for a loaded image, so that a texture and its source image can be compared word
// for word. It takes rows as tightly packed at four bytes a pixel and needs an image that holds
// data.
uint32_t pixelOf(const video::CImage& image, u32 x, u32 y) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(image.getData()) + (static_cast<size_t>(y) * image.Width + x) * 4, 4);
    return v;
}

// Returns a snapshot, not a view: later paints write into the same client memory, and tests
// compare the bytes from before with those after. No client copy gives an empty vector.
std::vector<uint8_t> clientBytes(const video::ITexture* texture) {
    const auto* data = static_cast<const uint8_t*>(texture->getClientData());
    const size_t size = static_cast<size_t>(texture->getWidth()) * texture->getHeight() * 4;
    return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

// Each channel of the word clamp(a + b - 128); alpha of a.
uint32_t shaded(uint32_t a, uint32_t b) {
    uint32_t out = a & 0xFF000000u;
    // The three low channels sit at shifts 0, 8 and 16. A value of 128 on one side leaves the
    // other unchanged (200 + 128 - 128 = 200), while dark pairs stop at 0 (10 + 40 - 128 = -78
    // gives 0). The sum is made in signed int so that it can go below zero before the clamp.
    for (int s = 0; s < 24; s += 8)
        out |= static_cast<uint32_t>(std::clamp(int(a >> s & 0xFF) + int(b >> s & 0xFF) - 128, 0, 255)) << s;
    return out;
}

// Fixes the pixel rule with worked values. The strongest mask channel picks one of three colours
// (green 0, red 1, blue 2), its strength scales that colour, and the result is shaded by the base.
// The base survives when the mask's transparency, 255 - alpha, is at least as large as every
// channel.
TEST(RaceCarPaintPixel, GoldenTableOnBothDrivers) {
    const uint8_t colours[9] = {200, 0, 0, 10, 20, 30, 40, 50, 60};
    // Three different components, so that a swapped channel shows. At mask strength 128 they
    // become 200 * 128 / 255 = 100, 50 and 25, which is 0x643219; at 240 they become 188, 94 and
    // 47, which is 0xBC5E2F.
    const uint8_t weighted[9] = {200, 100, 50, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* what;
        uint32_t base, mask;
        const uint8_t* colours;
        uint32_t fixed, shader;
    };
    // In the row with base 0x102030, red gives 200 + 0x30 - 128 = 120 (0x78), green 100 + 0x20 -
    // 128 = 4, and blue 50 + 0x10 - 128 clamps to 0. In the last row the shader path also scales
    // by the base's alpha: 200 * 128 / 255 = 100 (0x64). An unpainted pixel is not scaled, as the
    // opaque black row shows with its alpha of 0x80.
    const Case cases[] = {
        {"pure c2 on mid-grey: colour 0", 0xFF808080, 0xFF00FF00, colours, 0xFFC80000, 0xFFC80000},
        {"opaque black mask keeps the base", 0x80102030, 0xFF000000, colours, 0x80102030, 0x80102030},
        {"transparent mask keeps the base", 0xFF304050, 0x0000FF00, colours, 0xFF304050, 0xFF304050},
        {"transparency above every channel keeps the base", 0xFF304050, 0x1000C000, colours, 0xFF304050, 0xFF304050},
        {"a half transparent mask under its channel paints", 0xFF808080, 0x7F00F000, weighted, 0xFFBC5E2F, 0xFFBC5E2F},
        {"weight below 1", 0xFF808080, 0xFF008000, weighted, 0xFF643219, 0xFF643219},
        {"red meets the base's low byte, blue its third", 0xFF102030, 0xFF00FF00, weighted, 0xFF780400, 0xFF780400},
        {"c1 picks colour 1", 0xFF808080, 0xFFFF0000, colours, 0xFF0A141E, 0xFF0A141E},
        {"c3 picks colour 2", 0xFF808080, 0xFF0000FF, colours, 0xFF28323C, 0xFF28323C},
        {"c3 wins a tie with c2", 0xFF808080, 0xFF00FFFF, colours, 0xFF28323C, 0xFF28323C},
        {"premultiplied on the shader driver only", 0x80808080, 0xFF00FF00, colours, 0x80C80000, 0x80640000},
    };
    for (const Case& c : cases) {
        // The last argument selects the driver kind: 0 is the fixed-function path, 1 the shader
        // path with premultiplied colour.
        EXPECT_EQ(RaceCar::PaintPixel(c.base, c.mask, c.colours, 0), c.fixed) << c.what;
        EXPECT_EQ(RaceCar::PaintPixel(c.base, c.mask, c.colours, 1), c.shader) << c.what;
    }
}

// PaintPixels can reuse the last result when a pair repeats. Both settings run over the same input
// and must agree byte for byte, so a reuse that missed a change of base or mask would show.
TEST(RaceCarPaintPixel, ReusingRepeatedPairsChangesNoPixel) {
    const uint32_t seed = 20261219;
    std::mt19937 random(seed);
    constexpr size_t kCount = 4096;
    std::vector<uint8_t> base(kCount * 4), mask(kCount * 4), cached(kCount * 4), plain(kCount * 4);
    const uint32_t masks[] = {0xFF00FF00, 0xFFFF0000, 0xFF0000FF, 0xFF000000, 0x80008000};
    // The index advances in the inner loop alone; its second condition cuts the final run off at
    // the end of the buffers.
    for (size_t i = 0; i < kCount;) {
        // Runs of one (base, mask) pair, broken now and then by a single other pixel.
        const uint32_t b = random(), m = masks[random() % 5];
        for (size_t n = 1 + random() % 40; n-- && i < kCount; ++i) {
            // About one pixel in nine gets another base under the same mask, which catches a reuse
            // test that looks at the mask alone.
            const uint32_t bb = random() % 9 == 0 ? random() : b;
            std::memcpy(&base[i * 4], &bb, 4);
            std::memcpy(&mask[i * 4], &m, 4);
        }
    }
    const uint8_t colours[9] = {12, 200, 99, 250, 1, 128, 64, 64, 255};
    // The shader path is used here, so the random base alphas also take part in the result.
    RaceCar::PaintPixels(base.data(), mask.data(), cached.data(), kCount, colours, 1, true);
    RaceCar::PaintPixels(base.data(), mask.data(), plain.data(), kCount, colours, 1, false);
    EXPECT_EQ(cached, plain) << "seed " << seed;
}

// Base of the paint fixtures: it writes test images into the car folder and can hold one car
// across several builds within a test.
class RaceCarPaint : public RaceCarFixture {
protected:
    void TearDown() override {
        // The car has to go before the base fixture tears down what it was built on. Left to the
        // member's own destructor, it would outlive that teardown.
        FirstCar.reset();
        RaceCarFixture::TearDown();
    }
    // The lookups by name below go through this manager, so textures added here are found under
    // the names given.
    video::CTextureManager* textures() { return Driver->getTextureManager(); }
    // An image written into the car folder as a 32-bit TGA.
    void writeImage(const std::string& name, u32 w, u32 h, uint32_t (*f)(u32 x, u32 y)) {
        // The generator is a plain function pointer, so the lambdas passed in cannot capture
        // anything; they compute each word from x and y alone.
        video::CImage image(video::EPF_B8G8R8A8, core::dimension2d<u32>(w, h));
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x) {
                const uint32_t v = f(x, y);
                std::memcpy(static_cast<uint8_t*>(image.getData()) + (y * w + x) * 4, &v, 4);
            }
        // The false argument adopts the reference that the create function returns. The file is
        // released when this method ends, before a test loads the image.
        boost::intrusive_ptr<video::IImageWriter> writer(video::createTGAWriter(), false);
        boost::intrusive_ptr<io::IWriteFile> out(io::createWriteFile(file(name).c_str(), false), false);
        // A fatal assertion leaves this helper only; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(out && writer->writeImage(out.get(), &image)) << name;
    }
    std::unique_ptr<RaceCar> FirstCar;
};

// Reads single texels at places known to lie in each mask area and recomputes them from the base
// image and the catalogue colours, independently of PaintPixel.
TEST_F(RaceCarPaint, BodyIsPaintedFromItsBaseMaskAndColours) {
    inMenu();
    auto car = showroomCar(1);
    video::ITexture* body = car->m_pPaintTextures[0];
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getWidth(), 512u);
    EXPECT_NE(std::string(car->m_paintTextureNames[0].c_str()).find("_Body.tga"), std::string::npos);
    EXPECT_NE(std::string(car->m_paintTextureNames[1].c_str()).find("_mask.tga"), std::string::npos);
    // The image is loaded again because the car has already let go of its paint buffers by the
    // time it is built.
    const auto base = car->LoadPaintImage(car->m_paintTextureNames[0].c_str());
    ASSERT_TRUE(base);
    // Colours 0, 1 and 2 of preset 0 in the mask's green, red and blue areas; the trim is the base.
    auto colour = [&](int k) { return static_cast<uint32_t>(Cars->GetCarParam(1, carfiles::kParamPaintPresets + k)); };
    auto swapped = [](uint32_t rgb, uint32_t b) {
        // The colour's red meets the base's low byte: on a grey base the crossing does not show.
        return shaded(0xFF000000u | rgb, b);
    };
    // Row 5 lies in the trim, where the mask keeps the base. The literal below also guards against
    // a base that loaded as something else yet matched itself.
    EXPECT_EQ(texel(body, 256, 5), pixelOf(*base, 256, 5));
    EXPECT_EQ(texel(body, 256, 5), 0xFF28282Cu);
    // Two rows of the same colour area, each shaded by its own base pixel.
    for (u32 y : {60u, 200u}) EXPECT_EQ(texel(body, 256, y), swapped(colour(0), pixelOf(*base, 256, y))) << y;
    EXPECT_EQ(texel(body, 256, 388), swapped(colour(1), pixelOf(*base, 256, 388)));
    EXPECT_EQ(texel(body, 256, 270), swapped(colour(2), pixelOf(*base, 256, 270)));
    // The buffers are gone and the upload was not deferred.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(car->m_pPaintBuffers[k], nullptr) << k;
    EXPECT_FALSE(car->m_bPaintDirty);
    EXPECT_FALSE(body->getDirtyBits() & video::ETDB_DATA);
}

// With a preset count of 0 the three built-in colours are used. The third, 0x808080, is neutral in
// the shading: 128 + base - 128 is the base, so that area looks unpainted.
TEST_F(RaceCarPaint, ACarWithoutPaintSetsTakesTheDefaultColours) {
    inMenu();
    // The count has to be cleared before the car is built, because the body is painted during the
    // build.
    Cars->SetCarParam(1, carfiles::kParamPaintPresetCount, 0);
    auto car = showroomCar(1);
    const auto base = car->LoadPaintImage(car->m_paintTextureNames[0].c_str());
    ASSERT_TRUE(base);
    EXPECT_EQ(texel(car->m_pPaintTextures[0], 256, 200), shaded(0xFF9B1616u, pixelOf(*base, 256, 200)));
    EXPECT_EQ(texel(car->m_pPaintTextures[0], 256, 388), shaded(0xFFF5F5F5u, pixelOf(*base, 256, 388)));
    EXPECT_EQ(texel(car->m_pPaintTextures[0], 256, 270), shaded(0xFF808080u, pixelOf(*base, 256, 270)));
}

// An opponent must not paint into the player's texture, even for the same car model, since both
// are on screen with different colours.
TEST_F(RaceCarPaint, AnOpponentPaintsAHalfSizeTextureOfItsOwn) {
    inRace();
    auto player = raceCar(1, 0);
    auto opponent = raceCar(1, 2);
    video::ITexture* own = opponent->m_pPaintTextures[0];
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, player->m_pPaintTextures[0]);
    EXPECT_EQ(own->getWidth(), 256u);
    EXPECT_EQ(own->getHeight(), 256u);
    const std::string low = opponent->m_paintTextureNames[0].c_str();
    EXPECT_NE(low.find("_Body_low.tga"), std::string::npos);
    EXPECT_NE(std::string(opponent->m_paintTextureNames[1].c_str()).find("_mask_low.tga"), std::string::npos);
    const auto base = opponent->LoadPaintImage(low.c_str());
    ASSERT_TRUE(base);
    EXPECT_EQ(texel(own, 128, 2), pixelOf(*base, 128, 2));
    // The colours are taken from the car itself and not from the catalogue, so the check holds
    // whichever set the opponent was given. The three bytes are packed as 0xRRGGBB.
    const uint32_t rgb = opponent->m_paintColors[0] << 16 | opponent->m_paintColors[1] << 8 | opponent->m_paintColors[2];
    EXPECT_EQ(texel(own, 128, 100), shaded(0xFF000000u | rgb, pixelOf(*base, 128, 100)));
    // The opponent's model shows its own texture; the texture leaves the manager with the car.
    const std::string ownName = own->getName().c_str();
    // The name has to be found while the car lives; otherwise the failed lookup after the reset
    // would prove nothing.
    EXPECT_NE(textures()->getTextureID(ownName.c_str()), video::CTextureManager::InvalidId);
    // From here on the raw texture pointer must not be read, which is why the name was copied
    // beforehand.
    opponent.reset();
    EXPECT_EQ(textures()->getTextureID(ownName.c_str()), video::CTextureManager::InvalidId);
}

// Runs the naming rule on made-up body textures. A trailing _low is not added twice, while one at
// the start of the name does not count as a suffix. The mask name follows from the body name, and
// a resident model gets a texture with the race index appended: index 3 gives Car_Body_low.tga3.
TEST_F(RaceCarPaint, LowDetailNamesAndSizes) {
    inRace();
    struct Case {
        const char* body;
        u32 width, height;
        bool resident;
        const char* low, *mask, *ownName;
        u32 ownWidth, ownHeight;
    };
    // The ownName column is compared on the resident row alone; the other rows check the names
    // asked for and the size. A 512 body goes with a 256 texture, a 128 body with one of 128.
    const Case cases[] = {
        {"Car_Body.tga", 512, 512, false, "Car_Body_low.tga", "Car_mask_low.tga", "Car_Body_low.tga", 256, 256},
        {"Car_Body_low.tga", 512, 512, false, "Car_Body_low.tga", "Car_mask_low.tga", "Car_Body_low.tga", 256, 256},
        {"_lowCar_Body.tga", 512, 512, false, "_lowCar_Body_low.tga", "_lowCar_mask_low.tga", "_lowCar_Body_low.tga", 256, 256},
        {"Car_Body.tga", 512, 512, true, "Car_Body_low.tga", "Car_mask_low.tga", "Car_Body_low.tga3", 256, 256},
        {"Van_Body.tga", 128, 128, false, "Van_Body_low.tga", "Van_mask_low.tga", "Van_Body_low.tga", 128, 128},
    };
    for (const Case& c : cases) {
        auto car = showroomCar(1);
        boost::intrusive_ptr<video::ITexture> fake = textures()->addTexture2D({c.width, c.height}, c.body, video::EPF_B8G8R8A8);
        ASSERT_TRUE(fake) << c.body;
        // SetupPaintTextures derives its names from the texture the model shows, so the made-up
        // one has to be put into the materials first.
        ReplaceNodeTexture(car->m_pRootNode, car->m_pPaintTextures[0], fake);
        std::string asked;
        // Stands in for loading the low-detail file and records which name was requested. It
        // refers to locals of this iteration, so it is cleared at the end of the loop body.
        GetRaceCarHooks().findTexture = [&](const char* name) {
            asked = name;
            return textures()->addTexture2D({c.ownWidth, c.ownHeight}, name, video::EPF_B8G8R8A8, true);
        };
        // The flags are set by hand to send a showroom car, built with its full-size body, down
        // the opponent's path.
        car->m_bOpponent = true;
        car->m_bModelResident = c.resident;
        car->SetupPaintTextures(3);
        EXPECT_EQ(asked, c.low) << c.body;
        EXPECT_STREQ(car->m_paintTextureNames[0].c_str(), c.low) << c.body;
        EXPECT_STREQ(car->m_paintTextureNames[1].c_str(), c.mask) << c.body;
        video::ITexture* own = car->m_pPaintTextures[0];
        ASSERT_NE(own, nullptr) << c.body;
        EXPECT_NE(own, fake.get());
        EXPECT_EQ(own->getWidth(), c.ownWidth) << c.body;
        EXPECT_EQ(own->getHeight(), c.ownHeight) << c.body;
        EXPECT_EQ(own->getPixelFormat(), fake->getPixelFormat());
        if (c.resident) EXPECT_STREQ(own->getName().c_str(), c.ownName);
        // The body mesh now draws the new texture.
        auto* mesh = dynamic_cast<scene::IMeshSceneNode*>(FindMeshSceneNode(car->m_pNodes[RaceCar::kFullRes]));
        ASSERT_NE(mesh, nullptr);
        boost::intrusive_ptr<video::ITexture> shown;
        const boost::intrusive_ptr<video::CMaterial> material = mesh->getMesh()->getMaterial(0);
        material->getParameter(material->getRenderer()->getParameterIDBySemantic(video::ESPT_TEXTURE), 0, shown);
        EXPECT_EQ(shown.get(), own) << c.body;
        GetRaceCarHooks().findTexture = nullptr;
    }
}

// The rim texture is the first one in material order whose name does not begin with _wheel.
// R_wheel.tga has the word further in and _whe.tga is too short, so both are taken; when every
// name begins that way the slot stays null.
TEST_F(RaceCarPaint, RimTextureIsTheFirstNotNamedWheel) {
    inMenu();
    struct Case {
        std::vector<const char*> names;
        bool resident;
        const char* taken;
    };
    const Case cases[] = {
        {{"_wheelA.tga", "Rim2.tga"}, false, "Rim2.tga"},
        {{"R_wheel.tga", "Rim2.tga"}, false, "R_wheel.tga"},
        {{"_whe.tga", "Rim2.tga"}, false, "_whe.tga"},
        {{"_wheelA.tga", "_wheelB.tga"}, false, ""},
        {{"_wheelA.tga", "Rim2.tga"}, true, "Rim2.tga"},
    };
    for (const Case& c : cases) {
        auto car = showroomCar(1);
        auto* rimMesh = dynamic_cast<scene::IMeshSceneNode*>(FindMeshSceneNode(car->m_pNodes[RaceCar::kRimFL]));
        ASSERT_NE(rimMesh, nullptr);
        const boost::intrusive_ptr<scene::IMeshBuffer> buffer = rimMesh->getMesh()->getMeshBuffer(0);
        const boost::intrusive_ptr<video::CMaterial> material = rimMesh->getMesh()->getMaterial(0);
        const u16 id = material->getRenderer()->getParameterIDBySemantic(video::ESPT_TEXTURE);
        // Builds a rim mesh with one material per name over the real rim's geometry. Each material
        // is a clone, because setting the texture on a shared one would change the name seen for
        // the earlier entries.
        boost::intrusive_ptr<scene::CMesh> mesh(new scene::CMesh(), false);
        for (const char* name : c.names) {
            boost::intrusive_ptr<video::CMaterial> m = material->clone();
            m->setParameter(id, 0, textures()->addTexture2D({8, 8}, name, video::EPF_B8G8R8A8, true));
            mesh->addMeshBuffer(buffer, m);
        }
        auto* node = new scene::CMeshSceneNode(mesh, -1, core::vector3df(), core::quaternion(), core::vector3df(1.f, 1.f, 1.f));
        car->m_pRootNode->addChild(node);
        // The parent holds its own reference after addChild, so dropping the creator's reference
        // keeps the node alive and leaves the car's tree to free it.
        node->drop();
        // PaintWheels starts from this table entry, so adding the node to the tree alone would not
        // be enough.
        car->m_pNodes[RaceCar::kRimFL] = node;
        car->m_bModelResident = c.resident;
        car->PaintWheels(3);
        EXPECT_STREQ(car->m_paintTextureNames[2].c_str(), c.taken);
        video::ITexture* rim = car->m_pPaintTextures[1];
        if (!*c.taken) {
            EXPECT_EQ(rim, nullptr);
            continue;
        }
        ASSERT_NE(rim, nullptr);
        boost::intrusive_ptr<video::ITexture> shown;
        // Material 1 carries Rim2.tga, the name taken on the resident row, and it is on that row
        // that the replacement is checked.
        mesh->getMaterial(1)->getParameter(id, 0, shown);
        if (c.resident) {
            // A texture of its own, named with the race index, of the same size.
            EXPECT_EQ(std::string(rim->getName().c_str()), std::string(c.taken) + "3");
            EXPECT_EQ(rim->getWidth(), 8u);
            EXPECT_EQ(rim->getPixelFormat(), video::EPF_B8G8R8A8);
            EXPECT_NE(rim->getClientData(), nullptr);
            EXPECT_EQ(shown.get(), rim);
        } else {
            EXPECT_STREQ(rim->getName().c_str(), c.taken);
        }
    }
}

// Painting and uploading are separate steps. While the application is inactive the paint still
// lands in the client copy, but the data stays marked as pending until RepaintIfDirty runs in the
// active state.
TEST_F(RaceCarPaint, AnInactiveApplicationDefersTheUploadUntilTheRepaint) {
    inRace();
    bool active = false;
    // The hook reads the local by reference, so changing it later also changes the answer for cars
    // already built.
    GetRaceCarHooks().appActive = [&] { return active; };
    auto player = raceCar(1, 0);
    auto car = raceCar(1, 3);
    video::ITexture* body = car->m_pPaintTextures[0];
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(car->m_bPaintDirty);
    EXPECT_TRUE(body->getDirtyBits() & video::ETDB_DATA);
    // Taken before the repaint, so that the last check can tell a faithful repaint from one that
    // changed colours.
    const std::vector<uint8_t> painted = clientBytes(body);
    // Nothing happens without the flag, nor while still inactive (the flag stays).
    car->RepaintIfDirty();
    EXPECT_TRUE(car->m_bPaintDirty);
    active = true;
    car->RepaintIfDirty();
    EXPECT_FALSE(car->m_bPaintDirty);
    EXPECT_FALSE(body->getDirtyBits() & video::ETDB_DATA);
    // The opponent keeps the colours it was given, not the player's chosen set.
    EXPECT_EQ(clientBytes(body), painted);
}

// Two ways a paint can be refused: LoneCar has no mask file at all, and OddCar has a 32 x 32 mask
// for a 64 x 64 body. In both cases the paint calls still run through, the texture keeps its
// bytes, and a message is logged.
TEST_F(RaceCarPaint, MissingOrMisfitImagesLeaveTheBodyUnpainted) {
    inMenu();
    writeImage("LoneCar_Body.tga", 64, 64, [](u32 x, u32 y) { return 0xFF000000u | x << 16 | y << 8 | 0x40; });
    writeImage("OddCar_Body.tga", 64, 64, [](u32 x, u32 y) { return 0xFF000000u | x << 16 | y; });
    writeImage("OddCar_mask.tga", 32, 32, [](u32, u32) { return 0xFF00FF00u; });
    struct Case {
        const char* body;
        const char* logged;
    };
    for (const Case& c : {Case{"LoneCar_Body.tga", "LoneCar_mask.tga"}, Case{"OddCar_Body.tga", "is 32x32"}}) {
        // One recorder per case, created before the images are looked up, so a message from the
        // first case cannot satisfy the second.
        qxtest::RecordingLogger log;
        auto car = showroomCar(1);
        boost::intrusive_ptr<video::ITexture> own = textures()->getTexture(c.body);
        ASSERT_TRUE(own) << c.body;
        ReplaceNodeTexture(car->m_pRootNode, car->m_pPaintTextures[0], own);
        const std::vector<uint8_t> before = clientBytes(own.get());
        car->SetupPaintTextures(0);
        ASSERT_EQ(car->m_pPaintTextures[0], own.get());
        // The three calls belong together in this order: begin loads what the paint needs, apply
        // composes the colours, and end finishes the texture.
        car->BeginPaint();
        car->ApplyPaintColors(car->m_paintColors);
        car->EndPaint();
        EXPECT_EQ(clientBytes(own.get()), before) << c.body;
        bool found = false;
        for (const auto& line : log.lines())
            found = found || (line.text + " " + line.hint).find(c.logged) != std::string::npos;
        EXPECT_TRUE(found) << c.logged;
    }
}

// Preset 2 is painted first, so that the return to set 0 is a real change of the body and not just
// bytes left as they were. Index 12 lies past the custom index 10, and -1 lies below the first
// preset.
TEST_F(RaceCarPaint, PaintSetIndexOutsideTheCatalogueTakesSetZero) {
    inMenu();
    auto car = showroomCar(1);
    const std::vector<uint8_t> first = clientBytes(car->m_pPaintTextures[0]);
    car->SetPaintColor(2, true);
    EXPECT_EQ(car->m_paintIndex, 2);
    EXPECT_NE(clientBytes(car->m_pPaintTextures[0]), first);
    car->SetPaintColor(12, true);
    EXPECT_EQ(car->m_paintIndex, 0);
    EXPECT_EQ(clientBytes(car->m_pPaintTextures[0]), first);
    car->SetPaintColor(-1, true);
    EXPECT_EQ(car->m_paintIndex, 0);
}

// Copies preset 2 into the player's own colours and expects index 10 to give the identical body,
// which ties the custom index to its own parameters.
TEST_F(RaceCarPaint, TheCustomColourIndexPaintsThePlayersOwnColours) {
    inMenu();
    auto car = showroomCar(1);
    CarManager* cars = CarManager::FindInstance();
    ASSERT_NE(cars, nullptr);
    const int index = cars->GetCarIndexById(car->CarModel::m_carId);
    ASSERT_GE(index, 0);
    car->SetPaintColor(2, true);
    const std::vector<uint8_t> presetTwo = clientBytes(car->m_pPaintTextures[0]);
    // The custom colours set to preset 2's: index 10 paints the same body.
    for (int k = 0; k < 3; ++k)
        cars->SetCarParam(index, carfiles::kParamCustomColour + k, cars->GetCarParam(index, carfiles::kParamPaintPresets + 6 + k));
    // Going back to preset 0 makes the body differ from preset 2 again; without this step the
    // final comparison would hold even if index 10 painted nothing.
    car->SetPaintColor(0, true);
    ASSERT_NE(clientBytes(car->m_pPaintTextures[0]), presetTwo);
    car->SetPaintColor(carfiles::kCustomPaintIndex, true);
    EXPECT_EQ(car->m_paintIndex, carfiles::kCustomPaintIndex);
    EXPECT_EQ(clientBytes(car->m_pPaintTextures[0]), presetTwo);
}

// The first parameter is 59 + 3 * index: index 9 gives 59 + 27 = 86, and the custom index 10
// follows at 89. Anything outside 0 to 10 falls back to preset 0 at 59.
TEST(RaceCarPaintIndex, EachIndexReadsItsThreeColours) {
    struct Case {
        int index, first;
    };
    for (const Case& c : {Case{0, 59}, Case{9, 86}, Case{10, 89}, Case{11, 59}, Case{-1, 59}})
        EXPECT_EQ(carfiles::PaintColourParam(c.index), c.first) << c.index;
}

// Six slots to a page, counted from 1: frame = page * 6 + slot - 1, so page 1 slot 3 gives 6 + 3 -
// 1 = 8 and page 3 slot 6 gives 23. Slot 0 means no decal, and negative input also ends at -1.
TEST(RaceCarDecalIndex, GarageGridToFrame) {
    struct Case {
        int page, slot, frame;
    };
    for (const Case& c : {Case{1, 3, 8}, Case{0, 0, -1}, Case{2, 0, -1}, Case{0, 1, 0}, Case{3, 6, 23}, Case{-1, 2, -1},
                          Case{0, -4, -1}})
        EXPECT_EQ(RaceCar::DecalIndexOf(c.page, c.slot), c.frame) << c.page << "/" << c.slot;
}

// Decals from a paint part the tool writes, over a test atlas of four uniform blocks.
class RaceCarDecals : public RaceCarPaint {
protected:
    // Each block is strong in a different channel (250 against 10), so a texel tells which module
    // was drawn there.
    static constexpr uint32_t kA = 0xFFFA0A0A, kB = 0xFF0AFA0A, kC = 0xFF0A0AFA;
    void SetUp() override {
        RaceCarPaint::SetUp();
        writeImage("PaintTestDecals.tga", 128, 64, [](u32 x, u32 y) { return y >= 32 ? kC : x < 64 ? kA : kB; });
        qxtools::cars::DecalSetDescription set;
        // The modules refer to image 1, so a reader that took the first image regardless of the
        // index would not find the test atlas.
        set.images = {"Unused.tga", "PaintTestDecals.tga"};
        // Modules: A, B, one leaving its atlas, C.
        set.modules = {{1, 0, 0, 64, 32}, {1, 64, 0, 64, 32}, {1, 100, 40, 64, 32}, {1, 0, 32, 64, 32}};
        // Each placement is a module, x, y and a last field left at 0. Each frame opens with an
        // entry at (0, 0); frame 0 has nothing more and draws nothing, while frame 3 repeats the
        // entry to get a drawing at the origin.
        set.frames = {
            {{0, 0, 0, 0}},
            {{0, 0, 0, 0}, {0, 100, 40, 0}, {1, -10, 200, 0}},
            {{0, 0, 0, 0}, {1, 200, 100, 0}, {2, 300, 100, 0}, {3, 400, 100, 0}},
            {{0, 0, 0, 0}, {0, 0, 0, 0}},
        };
        std::string error;
        qxtools::CarCatalogue catalogue;
        ASSERT_TRUE(qxtools::expandCarsDescription(qxtest::sourceDir() + "/content/cars/Cars.json", catalogue, &error)) << error;
        // Everything but the paint part stays as in the catalogue, so the car still builds with
        // its usual model and parameters.
        qxtools::CarFileContents contents = catalogue.cars[1];
        contents.paint = qxtools::cars::buildDecalData(set);
        const std::string pack = qxtools::buildCarFile(contents);
        io::IFileSystem* files = Files;
        // The opener runs after SetUp has returned, so it holds the pack by value. Car 1's file is
        // served from that pack and other names from the file system; a name that cannot be opened
        // gives null.
        Cars->SetFileOpener([files, pack](const char* name) -> io::IReadFile* {
            if (std::string(name) == carfiles::kCarFileNames[1]) {
                // A new buffer for every open, since the reader takes it over and frees it when
                // dropped.
                void* bytes = std::malloc(pack.size());
                std::memcpy(bytes, pack.data(), pack.size());
                return io::createMemoryReadFile(bytes, static_cast<s32>(pack.size()), name, true);
            }
            boost::intrusive_ptr<io::IReadFile> file(files->createAndOpenFile(name), false);
            if (!file) return nullptr;
            const s32 size = file->getSize();
            void* bytes = std::malloc(static_cast<size_t>(size));
            file->read(bytes, static_cast<u32>(size));
            return io::createMemoryReadFile(bytes, size, name, true);
        });
    }
    // A car 1 with decal frame d: a showroom car, or a remote opponent in a race (256 x 256).
    std::unique_ptr<RaceCar> car(int d, bool opponent = false) {
        // The decal is read while the car is built, so it has to be in the catalogue first; -1
        // means none.
        Cars->SetCarParam(1, carfiles::kParamDecal, d);
        RaceCarRandom::SetSeed(7);
        if (!opponent) return showroomCar(1);
        inRace();
        // The local player's car is built once and kept for the test, so a second opponent is
        // added beside the same player.
        if (!FirstCar) FirstCar = raceCar(1, 0);
        // Seeded again because building the first car may draw numbers. The plain and the decalled
        // opponent then start from the same sequence and can be compared texel by texel.
        RaceCarRandom::SetSeed(7);
        return raceCar(1, 2, 2);
    }
    // Loads the base under the name the car itself uses, so an opponent is compared with its
    // low-detail image. An image that does not load gives 0.
    uint32_t baseAt(RaceCar& c, u32 x, u32 y) {
        const auto base = c.LoadPaintImage(c.m_paintTextureNames[0].c_str());
        return base ? pixelOf(*base, x, y) : 0;
    }
};

TEST_F(RaceCarDecals, AOnePlacementFrameDrawsNothing) {
    // The temporary car lives to the end of this statement, long enough for its bytes to be
    // copied.
    const std::vector<uint8_t> plain = clientBytes(car(-1)->m_pPaintTextures[0]);
    auto decalled = car(0);
    EXPECT_EQ(decalled->m_decalIndex, 0);
    EXPECT_EQ(clientBytes(decalled->m_pPaintTextures[0]), plain);
}

TEST_F(RaceCarDecals, PlacementsAreShadedByTheBaseAndClippedAtTheEdge) {
    auto plainCar = car(-1);
    auto c = car(1);
    video::ITexture* body = c->m_pPaintTextures[0];
    // Module A, 64 x 32 at (100, 40), covers columns 100 to 163 and rows 40 to 71. The checks take
    // a texel inside, the last corner (163, 71), and column 164 just past the edge.
    EXPECT_EQ(texel(body, 105, 45), shaded(kA, baseAt(*c, 105, 45)));
    EXPECT_EQ(texel(body, 163, 71), shaded(kA, baseAt(*c, 163, 71)));
    EXPECT_EQ(texel(body, 164, 45), texel(plainCar->m_pPaintTextures[0], 164, 45));
    // A placement at x = -10 ends at column 53; its first columns fall on the unpainted trim
    // border, where no decal is drawn.
    EXPECT_EQ(texel(body, 5, 205), texel(plainCar->m_pPaintTextures[0], 5, 205));
    EXPECT_EQ(texel(body, 16, 205), shaded(kB, baseAt(*c, 16, 205)));
    EXPECT_EQ(texel(body, 53, 205), shaded(kB, baseAt(*c, 53, 205)));
    EXPECT_EQ(texel(body, 54, 205), texel(plainCar->m_pPaintTextures[0], 54, 205));
}

TEST_F(RaceCarDecals, AHalfSizeBodyHalvesPlacementsAndSprites) {
    // The plain car has to be an opponent too, so that both bodies have the same size and the same
    // texels can be compared.
    auto plainCar = car(-1, true);
    auto c = car(1, true);
    video::ITexture* body = c->m_pPaintTextures[0];
    ASSERT_EQ(body->getWidth(), 256u);
    // (100, 40) with 64 x 32 lands at (50, 20) with 32 x 16.
    for (auto [x, y] : {std::pair{50u, 20u}, std::pair{81u, 35u}}) EXPECT_EQ(texel(body, x, y), shaded(kA, baseAt(*c, x, y))) << x;
    // One texel just outside each side of the sprite: left, right, above and below. Any rounding
    // that grew or moved it would show in one of them.
    for (auto [x, y] : {std::pair{49u, 25u}, std::pair{82u, 25u}, std::pair{60u, 19u}, std::pair{60u, 36u}})
        EXPECT_EQ(texel(body, x, y), texel(plainCar->m_pPaintTextures[0], x, y)) << x << "," << y;
}

TEST_F(RaceCarDecals, NothingIsDrawnOutsideTheFirstTwoPaintAreas) {
    auto plainCar = car(-1);
    auto c = car(3);
    video::ITexture* body = c->m_pPaintTextures[0];
    // The placement at (0, 0) covers the trim border (mask opaque black) and then colour 0's area.
    EXPECT_EQ(texel(body, 20, 10), texel(plainCar->m_pPaintTextures[0], 20, 10));
    EXPECT_EQ(texel(body, 10, 20), texel(plainCar->m_pPaintTextures[0], 10, 20));
    // Same placement, but inside the painted area, which shows that the decal was drawn and that
    // the mask held it back at the other two points.
    EXPECT_EQ(texel(body, 20, 20), shaded(kA, baseAt(*c, 20, 20)));
}

// Frame 2 places a good module, one that reaches outside its atlas (100 + 64 = 164 against a width
// of 128), and another good one. The first is drawn and the third is not, yet the body and the rim
// still reach their finished state.
TEST_F(RaceCarDecals, AnInvalidModuleStopsTheDrawingButBothTexturesAreCommitted) {
    auto plainCar = car(-1);
    auto c = car(2);
    video::ITexture* body = c->m_pPaintTextures[0];
    EXPECT_EQ(texel(body, 210, 110), shaded(kB, baseAt(*c, 210, 110)));
    EXPECT_EQ(texel(body, 410, 110), texel(plainCar->m_pPaintTextures[0], 410, 110));
    for (video::ITexture* texture : c->m_pPaintTextures) {
        ASSERT_NE(texture, nullptr);
        EXPECT_FALSE(texture->getDirtyBits() & video::ETDB_DATA);
    }
    // The two tables are numbered differently: name 2 belongs to the rim, whose texture is entry
    // 1, because name 1 is the mask.
    const auto rim = c->LoadPaintImage(c->m_paintTextureNames[2].c_str());
    ASSERT_TRUE(rim);
    EXPECT_EQ(texel(c->m_pPaintTextures[1], 3, 5), pixelOf(*rim, 3, 5));
}

TEST_F(RaceCarDecals, TheGarageChoosesFramesByPageAndSlot) {
    auto c = car(-1);
    const std::vector<uint8_t> plain = clientBytes(c->m_pPaintTextures[0]);
    // Page 0 slot 2 gives 0 * 6 + 2 - 1 = frame 1, the one with module A at (100, 40).
    c->SetDecal(0, 2, true);
    EXPECT_EQ(c->m_decalIndex, 1);
    EXPECT_EQ(texel(c->m_pPaintTextures[0], 105, 45), shaded(kA, baseAt(*c, 105, 45)));
    // Past the four frames: frame 0, which draws nothing.
    c->SetDecal(1, 3, true);
    EXPECT_EQ(c->m_decalIndex, 0);
    // Equal to the undecorated body, so the earlier decal is gone: a change of decal composes the
    // body afresh and does not draw over the last result.
    EXPECT_EQ(clientBytes(c->m_pPaintTextures[0]), plain);
    // Slot 0 removes the decal, and the frames loaded for it are let go as well.
    c->SetDecal(1, 0, true);
    EXPECT_EQ(c->m_decalIndex, -1);
    EXPECT_TRUE(c->m_decalFrames.empty());
}

} // namespace race_car_paint_test
