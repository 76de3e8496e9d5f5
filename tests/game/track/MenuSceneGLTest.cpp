// The sample garage drawn for real on OpenGL ES 2.0 (Mesa, off-screen) through its menu scene:
// preset 2's camera sees the dark console in front of the lit panels of the back wall over the
// tiled floor, and after the move to preset 4 the camera looks at the red tool chest in front of
// the warm side wall. The colours are the scene's lit vertex colours.
#include "game/track/MenuSceneSupport.h"
#include "game/track/SceneReadbackSupport.h"

#include "render/GameSceneManager.h"

#include "IDevice.h"
#include "video/IVideoDriver.h"

#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace menu_scene_gl_test {

namespace {

using namespace menuscenetest;
using namespace scenecamtest;

// The 4:3 view widens the cameras' vertical field of view (the garage keeps its 16:10 width), so the
// top rows see the walls' brighter upper panels.
const Rgb kConsole{44, 46, 54}, kBackWall{231, 237, 255}, kChest{156, 24, 24}, kSideWall{250, 220, 184},
    kFloor{113, 114, 128};

class GarageGL : public MenuSceneFixture {
protected:
    void frameAndRead() { readback.draw(game->GetDevice()->getVideoDriver(), manager, {0, 0, 0}); }
    Rgb at(int x, int y) const { return readback.at(x, y); }
    static ::testing::AssertionResult near(const Rgb& a, const Rgb& e) { return NearRgb(a, e, 6); }
    FrameReadback readback{kWidth, kHeight};
};

TEST_F(GarageGL, PresetTwoSeesTheConsoleAndPresetFourTheChestAfterTheMove) {
    ASSERT_EQ(game->GetDevice()->getVideoDriver()->getDriverType(), zorvik::video::EDT_OGLES2);
    ASSERT_NE(loadState(kStatePreset2), nullptr);
    run(200);
    frameAndRead();
    // From (0, 150, 500) down -z: the console in the middle, the back wall above it, the floor below.
    EXPECT_TRUE(near(at(kWidth / 2, kHeight / 2), kConsole));
    EXPECT_TRUE(near(at(kWidth / 2, 2), kBackWall));
    EXPECT_TRUE(near(at(kWidth / 2, kHeight - 2), kFloor));

    enter(kStatePreset4);
    game->GetScene()->ApplyStateCamera(false, 0);
    run(1300);
    ASSERT_EQ(camera0()->m_pPreset, GetMenuCameraPreset(4));
    frameAndRead();
    // From (500, 100, 0) down -x: the tool chest in the middle, the side wall behind it.
    EXPECT_TRUE(near(at(kWidth / 2, kHeight / 2), kChest));
    EXPECT_TRUE(near(at(kWidth / 2, 2), kSideWall));
}

} // namespace

} // namespace menu_scene_gl_test
