// A generated race car drawn for real on OpenGL ES 2.0 (Mesa, headless): placed by its node
// placement and seen from a fixed camera, it shows its body paint where its body projects, and
// the clear colour around it.
#include "game/race/RaceCarGLSupport.h"

#include "scene/CCameraSceneNode.h"

#include <array>
#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace race_car_draw_gl_test {

using namespace gles2test;
using namespace racecartest;

constexpr int kWidth = 96;
constexpr int kHeight = 64;

class RaceCarDrawGL : public RaceCarGLFixture<kWidth, kHeight> {};

TEST_F(RaceCarDrawGL, PlacedCarShowsItsBodyPaintWhereItProjects) {
    inMenu();
    HighDetail = true;
    auto car = raceCar(1, 0, 0);
    ASSERT_NE(car->m_pRootNode, nullptr);
    ASSERT_NE(car->m_pReflectionTextures[0], nullptr);
    // Driven to (1500, 0, -800) facing along +x, then placed.
    car->m_position = core::vector3df(1500.f, 0.f, -800.f);
    car->m_angles.Y = 1.5707964f;
    car->PlaceNode();
    EXPECT_EQ(car->m_pRootNode->getPosition(), car->m_position);
    Smgr->Root->addChild(car->m_pRootNode);

    // The camera beside the car, level with the middle of its body side.
    const float bodyMiddle = 16.f + 62.f * 0.5f;
    auto* camera = new scene::CCameraSceneNode(-1, core::vector3df(1500.f, bodyMiddle, -1400.f),
                                               core::vector3df(1500.f, bodyMiddle, -800.f));
    camera->setAspectRatio(static_cast<f32>(kWidth) / kHeight);
    camera->setNearValue(10.f);
    camera->setFarValue(10000.f);
    Smgr->Root->addChild(camera);
    camera->drop();
    Smgr->setActiveCamera(camera);
    Smgr->animate(0.f);
    Driver->beginScene();
    clear(SColor(255, 0, 40, 255)); // red 255, green 0, blue 40
    Smgr->drawAll(nullptr, false, false, true);
    Driver->endScene();

    // The body paint of car 1 (its first paint preset): colour 0 over most of the side, plus the
    // base image's highlight and a little of the reflection image, and below it the thin stripe
    // of colour 1 (110, 30, 160), which this far away blends with its neighbours: a row whose
    // red and blue stand well above colour 0's (20, 20, 20).
    auto paintOf = [&](int layer) {
        const uint32_t rgb = static_cast<uint32_t>(Cars->GetCarParam(1, carfiles::kParamPaintPresets + layer));
        return std::array<int, 3>{int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
    };
    auto shows = [](const Pixel& p, const std::array<int, 3>& paint) {
        for (int c = 0; c < 3; ++c)
            if (p[c] < paint[c] - 3 || p[c] > std::min(255, paint[c] + 45)) return false;
        return true;
    };
    int firstRow = -1, stripeRow = -1;
    for (int y = 0; y < kHeight; ++y) {
        const Pixel p = pixel(kWidth / 2, y);
        if (firstRow < 0 && shows(p, paintOf(0))) firstRow = y;
        if (firstRow >= 0 && stripeRow < 0 && p[0] > paintOf(0)[0] + 50 && p[2] > paintOf(0)[2] + 50 &&
            p[1] < p[0] && p[1] < p[2])
            stripeRow = y;
    }
    EXPECT_GE(firstRow, 0);
    EXPECT_GT(stripeRow, firstRow);
    // Without the placement the body would stand at the origin, off the view: the clear colour
    // above the roof and beside the car.
    EXPECT_TRUE(pixelNear(pixel(kWidth / 2, kHeight - 2), Pixel{255, 0, 40, 255}));
    EXPECT_TRUE(pixelNear(pixel(1, kHeight / 2 + 20), Pixel{255, 0, 40, 255}));
    car->m_pRootNode->remove();
}

} // namespace race_car_draw_gl_test
