// The second screen's overlay on Mesa (OpenGL ES 2.0), read back: the panel ornament in the four
// corners of each panel, the external minimap turned half a turn with each car's marker at its map
// point and its badge above it, a finished car gone from it, the device minimap turned by car 0's
// heading and centred ahead of it, and nothing while an in-game menu is up. The track map is made
// by the content tool's minimap writer.
#include "core/AirplayManager.h"

#include "zorvik/scene/ContentEffectsTestSupport.h"
#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "track/TrackTextures.h"

#include "support/TestSupport.h"

#include "collada/CColladaFactory.h"
#include "video/CImage.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CTextureManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace airplay_draw_gl_test {
namespace {

using namespace gles2test;

constexpr SColor kGold(240, 196, 40, 255);
constexpr SColor kBlue(40, 120, 255, 255);
constexpr SColor kRed(230, 40, 40, 255);
constexpr SColor kGreen(40, 200, 70, 255);
constexpr SColor kGrey(170, 170, 170, 255);
constexpr SColor kBadge1(250, 0, 250, 255);
constexpr SColor kBadge2(0, 250, 250, 255);
constexpr SColor kOwn(255, 255, 0, 255);
constexpr SColor kOther(255, 120, 0, 255);

boost::intrusive_ptr<ITexture> filled(IVideoDriver* driver, const char* name, u32 side,
                                      const std::function<SColor(u32, u32)>& texel) {
    auto image = qxtest::adopt(new CImage(EPF_R8G8B8A8, core::dimension2d<u32>(side, side)));
    u8* p = static_cast<u8*>(image->getData());
    for (u32 y = 0; y < side; ++y)
        for (u32 x = 0; x < side; ++x) {
            const SColor c = texel(x, y);
            u8* t = p + (y * side + x) * 4;
            t[0] = static_cast<u8>(c.getRed());
            t[1] = static_cast<u8>(c.getGreen());
            t[2] = static_cast<u8>(c.getBlue());
            t[3] = static_cast<u8>(c.getAlpha());
        }
    return driver->getTextureManager()->addTextureFromImage(name, image.get());
}

// A disc of one colour on transparent black, filling the image.
std::function<SColor(u32, u32)> disc(SColor colour, u32 side) {
    return [colour, side](u32 x, u32 y) {
        const float dx = (x + 0.5f) / side - 0.5f, dy = (y + 0.5f) / side - 0.5f;
        return dx * dx + dy * dy < 0.2f ? colour : SColor(0, 0, 0, 0);
    };
}

bool near(const Pixel& p, SColor c, int tolerance = 12) {
    return std::abs(p[0] - int(c.getRed())) <= tolerance && std::abs(p[1] - int(c.getGreen())) <= tolerance &&
           std::abs(p[2] - int(c.getBlue())) <= tolerance;
}

::testing::AssertionResult looks(const Pixel& p, SColor c) {
    if (near(p, c)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p[0] << ", " << p[1] << ", " << p[2] << ") expected (" << c.getRed()
                                         << ", " << c.getGreen() << ", " << c.getBlue() << ")";
}

class AirplayDrawGL : public GLES2Fixture {
protected:
    static constexpr int kW = 240;
    static constexpr int kH = 160;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(makeContext(kW, kH));
        ASSERT_TRUE(makeDriver({kW, kH}));
        Effects = std::make_unique<scenetest::CContentEffects>(Folder, std::initializer_list<const char*>{"Minimap"});
        std::filesystem::create_directories(Folder.file("glsl"));
        for (const char* f : {"Minimap.vsh", "Minimap.fsh"})
            std::filesystem::copy_file(qxtest::sourceDir() + "/content/effects/glsl/" + f, Folder.file(std::string("glsl/") + f),
                                       std::filesystem::copy_options::overwrite_existing);

        // The overlay images, without mipmaps as the manager loads its own: a corner ornament (gold in the image's top left quarter, the last
        // row and column transparent), a white mask disc, markers and badges of their own colours.
        const bool mipmaps = Driver->getOption(EDO_TEXTURE_MIPMAPS);
        Driver->setOption(EDO_TEXTURE_MIPMAPS, false);
        filled(Driver, "APBackground.tga", 16, [](u32 x, u32 y) {
            return x < 4 && y < 4 ? kGold : SColor(0, 0, 0, 0);
        });
        filled(Driver, "minimapmask.tga", 32, disc(SColor(255, 255, 255, 255), 32));
        filled(Driver, "minimapcar0.tga", 16, disc(kOwn, 16));
        filled(Driver, "minimapcar1.tga", 16, disc(kOther, 16));
        const SColor players[5] = {kBlue, kRed, kGreen, kGreen, kGrey};
        const char* const playerNames[5] = {"minimapcar_0.tga", "minimapcar_1.tga", "minimapcar_2.tga",
                                            "minimapcar_3.tga", "minimapcar_4.tga"};
        for (int i = 0; i < 5; ++i) filled(Driver, playerNames[i], 16, disc(players[i], 16));
        const char* const badges[6] = {"playerpos_1.tga", "playerpos_2.tga", "playerpos_3.tga",
                                       "playerpos_4.tga", "playerpos_5.tga", "playerpos_6.tga"};
        for (int i = 0; i < 6; ++i)
            filled(Driver, badges[i], 8, [i](u32 x, u32 y) {
                const bool inside = x > 0 && y > 0 && x < 7 && y < 7;
                return inside ? (i == 0 ? kBadge1 : kBadge2) : SColor(0, 0, 0, 0);
            });
        Driver->setOption(EDO_TEXTURE_MIPMAPS, mipmaps);
        // The track map of a circle of radius 40000 around the origin, by the content tool.
        std::vector<std::pair<double, double>> circle;
        for (int k = 0; k < 256; ++k)
            circle.emplace_back(40000.0 * std::cos(k * 6.2831853 / 256), 40000.0 * std::sin(k * 6.2831853 / 256));
        qxtest::writeFileBytes(Folder.file("minimap01_bahamas.tga"),
                               qxtools::track::makeMinimapTexture(circle, 310000.0, 0.0, 0.0, 128));

        ResetAirplayHooks();
        CAirplayManager::ResetFeedState();
        AirplayHooks& h = GetAirplayHooks();
        h.driver = [this] { return static_cast<IVideoDriver*>(Driver); };
        h.carCount = [this] { return static_cast<int32_t>(Cars.size()); };
        h.car = [this](int32_t i, AirplayCar& out) {
            if (i < 0 || i >= static_cast<int32_t>(Cars.size())) return false;
            out = Cars[i];
            return true;
        };
        h.sessionPlayers = [this] { return Session; };
        h.raceLaps = [] { return 3; };
        h.menuMode = [this] { return MenuMode; };
        h.externalPass = [this] { return ExternalPass; };
        h.minimapOption = [] { return true; };
        h.trackLocation = [] { return 1; };
        h.lowResolution = [] { return true; };
        h.movieLoaded = [] { return true; };
        Manager = std::make_unique<CAirplayManager>();
        Manager->LoadRaceResources(0);
        ASSERT_TRUE(Manager->HasMinimapMaterial());
        ASSERT_EQ(Manager->CountLoadedTextures(), 16);
    }

    void TearDown() override {
        Manager.reset();
        ResetAirplayHooks();
        Effects.reset();
        releaseDriver();
        GLES2Fixture::TearDown();
    }

    void frame(const std::function<void()>& draw) {
        Driver->beginScene();
        clear(SColor(0, 0, 0, 255));
        draw();
        Driver->endScene();
        Frame.clear();
        ASSERT_TRUE(Context->readPixels(Frame));
        if (const char* dump = std::getenv("AIRPLAY_DUMP")) {
            static int n = 0;
            FILE* f = std::fopen((std::string(dump) + std::to_string(n++) + ".ppm").c_str(), "wb");
            std::fprintf(f, "P6 %d %d 255\n", kW, kH);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const Pixel p = at(x, y);
                    std::fputc(p[0], f), std::fputc(p[1], f), std::fputc(p[2], f);
                }
            std::fclose(f);
        }
    }
    Pixel at(int x, int y) const {
        if (x < 0 || y < 0 || x >= kW || y >= kH || Frame.size() < static_cast<std::size_t>(kW) * kH * 4)
            return {-1, -1, -1, -1};
        const std::size_t i = (static_cast<std::size_t>(kH - 1 - y) * kW + x) * 4;
        return {Frame[i], Frame[i + 1], Frame[i + 2], Frame[i + 3]};
    }
    // The screen point of a car's map point in a minimap quad turned half a turn.
    static void externalPoint(const AirplayRect& r, float mapX, float mapZ, int& x, int& y) {
        x = static_cast<int>(std::lround(r.left + (0.5f - mapX) * (r.right - r.left)));
        y = static_cast<int>(std::lround(r.top + (0.5f - mapZ) * (r.bottom - r.top)));
    }

    std::unique_ptr<scenetest::CContentEffects> Effects;
    std::unique_ptr<CAirplayManager> Manager;
    std::vector<AirplayCar> Cars;
    std::vector<unsigned char> Frame;
    int32_t Session = 0;
    int32_t MenuMode = 0;
    bool ExternalPass = true;
};

TEST_F(AirplayDrawGL, BackgroundPutsTheOrnamentInTheFourCornersOfEachPanel) {
    Manager->SetLayoutMode(2);
    frame([this] { Manager->DrawBackground(); });
    // Panels (120, 0)-(240, 80) and (0, 80)-(120, 160); t shifts the image 0.039 inwards, so the
    // ornament starts 2 pixels in and spans 1/1.875 x 1/4 of the panel's width and 1/1.25 x 1/4 of
    // its height.
    const AirplayLayout layout = ComputeAirplayLayout(2, kW, kH, true);
    for (const AirplayRect& r : layout.background) {
        const int w = static_cast<int>(r.right - r.left), h = static_cast<int>(r.bottom - r.top);
        const int l = static_cast<int>(r.left), t = static_cast<int>(r.top);
        const int cx[2] = {l + 6, l + w - 7}, cy[2] = {t + 6, t + h - 7};
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) EXPECT_TRUE(looks(at(cx[i], cy[j]), kGold)) << cx[i] << ", " << cy[j];
        // The panel's middle stays clear.
        EXPECT_TRUE(looks(at(l + w / 2, t + h / 2), SColor(0, 0, 0, 255)));
    }
    // Outside the panels nothing is drawn.
    EXPECT_TRUE(looks(at(30, 30), SColor(0, 0, 0, 255)));
    EXPECT_TRUE(looks(at(200, 130), SColor(0, 0, 0, 255)));
}

TEST_F(AirplayDrawGL, BackgroundAndMinimapsDrawNothingWhileAnInGameMenuIsUp) {
    Cars = {AirplayCar{}};
    Cars[0].place = 1;
    Manager->SetLayoutMode(2);
    MenuMode = 1;
    ExternalPass = false;
    frame([this] {
        Manager->DrawBackground();
        Manager->DrawExternalMinimap();
    });
    int lit = 0;
    for (std::size_t i = 0; i < Frame.size(); i += 4) lit += Frame[i] + Frame[i + 1] + Frame[i + 2] > 0;
    EXPECT_EQ(lit, 0);
    Manager->SetLayoutMode(5);
    frame([this] { Manager->DrawDeviceMinimap(); });
    lit = 0;
    for (std::size_t i = 0; i < Frame.size(); i += 4) lit += Frame[i] + Frame[i + 1] + Frame[i + 2] > 0;
    EXPECT_EQ(lit, 0);
    // The external screen's minimap still draws under a menu.
    ExternalPass = true;
    Manager->SetLayoutMode(2);
    frame([this] { Manager->DrawExternalMinimap(); });
    lit = 0;
    for (std::size_t i = 0; i < Frame.size(); i += 4) lit += Frame[i] + Frame[i + 1] + Frame[i + 2] > 0;
    EXPECT_GT(lit, 0);
}

TEST_F(AirplayDrawGL, ExternalMinimapTurnsTheMapAndMarksEachCarWithItsBadgeAbove) {
    Session = 2;
    // Two cars on the map circle (radius 40000 / 310000 = 0.129 of the map) and a third inside.
    Cars.resize(3);
    Cars[0].x = 40000.f, Cars[0].z = 0.f, Cars[0].place = 1, Cars[0].lap = 1;
    Cars[1].x = 0.f, Cars[1].z = -40000.f, Cars[1].place = 2, Cars[1].lap = 1;
    Cars[2].x = -20000.f, Cars[2].z = 20000.f, Cars[2].place = 3, Cars[2].lap = 2;
    Manager->SetLayoutMode(1);
    Manager->UpdateHud(); // the feed needs the movie; here it only counts the session players
    frame([this] { Manager->DrawExternalMinimap(); });
    const AirplayRect quad = ComputeAirplayLayout(1, kW, kH, true).minimap;
    struct Mark {
        int car;
        SColor marker, badge;
    };
    // Car 0 is player 0 (blue), car 1 player 1 (red), car 2 beyond the two session players (grey).
    const Mark marks[3] = {{0, kBlue, kBadge1}, {1, kRed, kBadge2}, {2, kGrey, kBadge2}};
    for (const Mark& m : marks) {
        const float* p = Manager->GetMapPosition(m.car);
        int x = 0, y = 0;
        externalPoint(quad, p[0], p[2], x, y);
        EXPECT_TRUE(looks(at(x, y), m.marker)) << "car " << m.car << " at " << x << ", " << y;
        // The badge is centred 1/25 of the quad above the marker.
        const int by = static_cast<int>(std::lround(y - (quad.bottom - quad.top) / 25.f));
        EXPECT_TRUE(looks(at(x, by), m.badge)) << "badge of car " << m.car << " at " << x << ", " << by;
    }
    // The map: the circle's point on the far side of car 0 (map x -0.129) turned to the right of
    // the centre, where the track line is light.
    int x = 0, y = 0;
    externalPoint(quad, -40000.f / 310000.f, 0.f, x, y);
    EXPECT_GT(at(x, y)[0], 200) << x << ", " << y;
    // Between the track and the markers the map is transparent.
    externalPoint(quad, 0.f, 0.f, x, y);
    EXPECT_TRUE(looks(at(x, y), SColor(0, 0, 0, 255)));
}

TEST_F(AirplayDrawGL, AFinishedCarLeavesTheExternalMinimap) {
    Session = 1;
    Cars.resize(2);
    Cars[0].x = 40000.f, Cars[0].place = 2, Cars[0].lap = 4; // beyond the race's three laps
    Cars[1].z = 40000.f, Cars[1].place = 1, Cars[1].lap = 3;
    Manager->SetLayoutMode(1);
    frame([this] { Manager->DrawExternalMinimap(); });
    const AirplayRect quad = ComputeAirplayLayout(1, kW, kH, true).minimap;
    int x = 0, y = 0;
    externalPoint(quad, Manager->GetMapPosition(0)[0], Manager->GetMapPosition(0)[2], x, y);
    EXPECT_FALSE(near(at(x, y), kBlue));
    EXPECT_FALSE(near(at(x, y), kGrey));
    externalPoint(quad, Manager->GetMapPosition(1)[0], Manager->GetMapPosition(1)[2], x, y);
    EXPECT_TRUE(looks(at(x, y), kGrey)); // car 1 beyond the one session player
}

TEST_F(AirplayDrawGL, DeviceMinimapTurnsWithCarZeroAndCentresAheadOfIt) {
    // Car 1 is 6000 units ahead of car 0, car 2 6000 to its side, at headings and places of a
    // race (car 0 near the origin, or out on the track).
    struct Case {
        float heading, x, z;
    };
    const Case cases[] = {{1.5707964f, 0.f, 0.f}, {1.13f, -6000.f, 34000.f}, {-2.5f, 20000.f, -15000.f}};
    for (const Case& c0 : cases) {
        SCOPED_TRACE(c0.heading);
        const float sh = std::sin(c0.heading), ch = std::cos(c0.heading);
        Cars.assign(3, AirplayCar{});
        Cars[0].heading = c0.heading;
        Cars[0].x = c0.x, Cars[0].z = c0.z;
        Cars[1].x = c0.x + 6000.f * sh, Cars[1].z = c0.z + 6000.f * ch;
        Cars[2].x = c0.x + 6000.f * ch, Cars[2].z = c0.z - 6000.f * sh;
        Manager->SetLayoutMode(5);
        // Later frames draw the same (the quad stays as the layout left it).
        frame([this] { Manager->DrawDeviceMinimap(); });
        frame([this] { Manager->DrawDeviceMinimap(); });
        const AirplayRect r = ComputeAirplayLayout(5, kW, kH, true).minimap;
        const float size = r.right - r.left; // 105 pixels
        const float cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        // One map unit is size / k pixels; the view centre lies 1/14 of the map ahead of car 0,
        // so car 0 is drawn below the centre (the heading points up).
        const float k = 0.23809525f, c = 0.07142858f;
        const float perUnit = size / k;
        auto screen = [&](float forward, float side, int& x, int& y) {
            x = static_cast<int>(std::lround(cx + side * perUnit));
            y = static_cast<int>(std::lround(cy - forward * perUnit));
        };
        int x = 0, y = 0;
        screen(-c, 0.f, x, y);
        EXPECT_TRUE(looks(at(x, y), kOwn)) << "car 0 at " << x << ", " << y;
        screen(6000.f / 310000.f - c, 0.f, x, y);
        EXPECT_TRUE(looks(at(x, y), kOther)) << "car 1 ahead at " << x << ", " << y;
        // Car 2 is beside car 0, on exactly one side.
        int xl = 0, yl = 0, xr = 0, yr = 0;
        screen(-c, -6000.f / 310000.f, xl, yl);
        screen(-c, 6000.f / 310000.f, xr, yr);
        const bool left = near(at(xl, yl), kOther), right = near(at(xr, yr), kOther);
        EXPECT_TRUE(left != right) << "car 2 on exactly one side";
    }
}

// A marker is drawn over its own square of the minimap quad: the whole disc shows, the rest of the
// frame is the frame without that car, and a car off the map changes nothing.
TEST_F(AirplayDrawGL, DeviceMinimapMarkerChangesOnlyItsOwnSquare) {
    Manager->SetLayoutMode(5);
    const AirplayRect r = ComputeAirplayLayout(5, kW, kH, true).minimap;
    const float size = r.right - r.left;
    const float k = 0.23809525f, c = 0.07142858f, perUnit = size / k;
    Cars.assign(1, AirplayCar{});
    Cars[0].heading = 0.f;
    frame([this] { Manager->DrawDeviceMinimap(); });
    const std::vector<unsigned char> alone = Frame;
    struct Case {
        float ahead;
        bool shown;
    };
    for (const Case& t : {Case{20000.f, true}, Case{400000.f, false}}) {
        SCOPED_TRACE(t.ahead);
        Cars.assign(2, AirplayCar{});
        Cars[1].z = t.ahead;
        frame([this] { Manager->DrawDeviceMinimap(); });
        // The marker's square: a sixth and a bit of the quad (scale 6.67), centred on the car.
        const float cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2 - (t.ahead / 310000.f - c) * perUnit;
        const float half = size / 6.6666665f / 2 + 1.f;
        int changed = 0, outside = 0, marked = 0;
        float minX = kW, maxX = 0, minY = kH, maxY = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::size_t i = (static_cast<std::size_t>(kH - 1 - y) * kW + x) * 4;
                if (std::equal(Frame.begin() + i, Frame.begin() + i + 3, alone.begin() + i)) continue;
                ++changed;
                if (std::fabs(x + 0.5f - cx) > half || std::fabs(y + 0.5f - cy) > half) ++outside;
                if (near(at(x, y), kOther)) ++marked;
                minX = std::min(minX, float(x)), maxX = std::max(maxX, x + 1.f);
                minY = std::min(minY, float(y)), maxY = std::max(maxY, y + 1.f);
            }
        EXPECT_EQ(outside, 0);
        if (t.shown) {
            // The disc's area, 0.2 pi of the square's (about 39 pixels of a 7.9 pixel square); its
            // filtered rim is changed but not the marker's colour.
            const float disc = 0.2f * 3.1415927f * (size / 6.6666665f) * (size / 6.6666665f);
            EXPECT_GT(marked, 0.5f * disc);
            EXPECT_LT(changed, 1.5f * disc);
            // The disc whole: as wide and as high as the image's disc on the square.
            const float across = 2.f * std::sqrt(0.2f) * size / 6.6666665f;
            EXPECT_NEAR(maxX - minX, across, 1.5f);
            EXPECT_NEAR(maxY - minY, across, 1.5f);
        } else {
            EXPECT_EQ(changed, 0);
        }
    }
}

// The minimap effect is built by the game's object factory when the game gives one.
class CountingFactory : public zorvik::collada::CColladaFactory {
public:
    boost::intrusive_ptr<zorvik::video::CMaterialRenderer> createEffect(const zorvik::collada::CColladaDatabase& database,
                                                                       IVideoDriver* driver,
                                                                       const zorvik::collada::SEffect* effect,
                                                                       u16 lights) override {
        ++Effects;
        return CColladaFactory::createEffect(database, driver, effect, lights);
    }
    int Effects = 0;
};

TEST_F(AirplayDrawGL, TheMinimapEffectIsBuiltThroughTheGivenObjectFactory) {
    CountingFactory factory;
    GetAirplayHooks().colladaFactory = [&factory]() -> zorvik::collada::CColladaFactory* { return &factory; };
    Manager->LoadRaceResources(0);
    EXPECT_EQ(factory.Effects, 1);
    ASSERT_TRUE(Manager->HasMinimapMaterial());
    // Without one the engine's own factory builds it.
    GetAirplayHooks().colladaFactory = nullptr;
    Manager->LoadRaceResources(0);
    EXPECT_EQ(factory.Effects, 1);
    EXPECT_TRUE(Manager->HasMinimapMaterial());
}

} // namespace
} // namespace airplay_draw_gl_test
