/*
 * The tests check how logical screen coordinates relate to the physical surface in the four
 * orientations, numbered 0 to 3. The static mapping functions come first, with explicit size,
 * origin and margin. The driver tests then push a screen, turn it, resize it or restrict it to an
 * area, and check the stored size, origin, margin and viewport together. Those values depend on
 * each other: size plus margin spans the surface, the origin places the visible part in it, and
 * viewports are kept in logical coordinates.
 */
#include "zorvik/video/DriverTestSupport.h"

#include <gtest/gtest.h>

#include <random>

// Everything below stays inside this file when unity builds join test files.
namespace driver_orientation_test {

using namespace drivertest;

namespace {

// The arguments are two corners, not a corner and a size: R(10, 20, 110, 70) is 100 wide and 50
// high.
core::recti R(s32 x0, s32 y0, s32 x1, s32 y1) { return core::recti(x0, y0, x1, y1); }
core::dimension2di D(s32 w, s32 h) { return core::dimension2di(w, h); }
core::position2di P(s32 x, s32 y) { return core::position2di(x, y); }

void expectScreen(const IFramebuffer* s, core::dimension2di size, core::position2di origin, core::dimension2di margin,
                  core::recti viewport) {
    // A failed ASSERT leaves only this helper, not the calling test, so a caller that goes on to
    // use the pointer is not protected by it.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getSize(), size);
    EXPECT_EQ(s->getOrigin(), origin);
    EXPECT_EQ(s->getMargin(), margin);
    EXPECT_EQ(s->getViewport(), viewport);
}

TEST(DriverOrientation, PointsMapToThePhysicalSurfaceAndBack) {
    const core::dimension2di size(300, 400);
    const core::position2di origin(10, 20);
    const core::dimension2di margin(20, 40); // physical extent 320 x 440
    const core::position2di p(5, 7);
    // The origin is added first, giving (15, 27), and the turn is then taken inside the physical
    // extent. Orientation 1 gives (27, 320 - 15), orientation 2 gives (320 - 15, 440 - 27) and
    // orientation 3 gives (440 - 27, 15).
    const core::position2di expected[4] = {P(15, 27), P(27, 305), P(305, 413), P(413, 15)};
    for (s32 o = 0; o < 4; ++o)
        EXPECT_EQ(IVideoDriver::mapPointToPhysical(p, o, size, origin, margin), expected[o]) << o;

    std::mt19937 rng(1234);
    // The range reaches well outside the 300 x 400 screen on purpose: the mapping does not clamp,
    // so the way back must be exact there too.
    std::uniform_int_distribution<s32> coord(-500, 500);
    for (int i = 0; i < 200; ++i) {
        const core::position2di q(coord(rng), coord(rng));
        for (s32 o = 0; o < 4; ++o) {
            const core::position2di phys = IVideoDriver::mapPointToPhysical(q, o, size, origin, margin);
            EXPECT_EQ(IVideoDriver::mapPointToLogical(phys, o, size, origin, margin), q)
                << "seed 1234, point " << q.X << "," << q.Y << ", orientation " << o;
        }
    }
}

TEST(DriverOrientation, RectanglesMapCornerByCornerAndReorder) {
    const core::dimension2di size(320, 480), none(0, 0);
    const core::position2di zero(0, 0);
    const core::recti r = R(10, 20, 110, 70);
    EXPECT_EQ(IVideoDriver::mapRectToPhysical(r, 0, size, zero, none), r);
    // The corner (10, 20) goes to (20, 310) and (110, 70) to (70, 210). The Y values come out
    // reversed, so they are swapped to keep the upper left corner first.
    EXPECT_EQ(IVideoDriver::mapRectToPhysical(r, 1, size, zero, none), R(20, 210, 70, 310));
    EXPECT_EQ(IVideoDriver::mapRectToPhysical(r, 2, size, zero, none), R(210, 410, 310, 460));
    EXPECT_EQ(IVideoDriver::mapRectToPhysical(r, 3, size, zero, none), R(410, 10, 460, 110));
    for (s32 o = 0; o < 4; ++o)
        EXPECT_EQ(IVideoDriver::mapRectToLogical(IVideoDriver::mapRectToPhysical(r, o, size, zero, none), o, size,
                                                 zero, none),
                  r)
            << o;
    // Upright with a margin, the origin still applies.
    EXPECT_EQ(IVideoDriver::mapRectToPhysical(r, 0, size, P(0, 40), D(0, 80)), R(10, 60, 110, 110));
}

TEST(DriverOrientation, SameOrientationChangesNothing) {
    CTestDriver driver;
    driver.pushScreen(D(320, 480));
    driver.getScreenRenderTarget()->setViewport(R(10, 20, 110, 70));
    // The count is taken after the setup, which may itself set viewports, so that only calls made
    // by setScreenOrientation would show.
    const int calls = driver.ViewportCalls;
    driver.setScreenOrientation(0);
    expectScreen(driver.getScreenRenderTarget(), D(320, 480), P(0, 0), D(0, 0), R(10, 20, 110, 70));
    EXPECT_EQ(driver.ViewportCalls, calls);
}

TEST(DriverOrientation, QuarterTurnSwapsTheScreenSizeAndMovesTheViewport) {
    CTestDriver driver;
    driver.pushScreen(D(320, 480));
    driver.setScreenOrientation(1);
    EXPECT_EQ(driver.getScreenOrientation(), 1);
    expectScreen(driver.getScreenRenderTarget(), D(480, 320), P(0, 0), D(0, 0), R(0, 0, 480, 320));
    // The driver's viewport hook also receives logical coordinates, already in the turned size.
    EXPECT_EQ(driver.LastViewport, R(0, 0, 480, 320));
    driver.setScreenOrientation(0);
    expectScreen(driver.getScreenRenderTarget(), D(320, 480), P(0, 0), D(0, 0), R(0, 0, 320, 480));
}

TEST(DriverOrientation, PartialViewportKeepsItsPhysicalPlace) {
    CTestDriver driver;
    driver.pushScreen(D(320, 480));
    IFramebuffer* screen = driver.getScreenRenderTarget();
    screen->setViewport(R(10, 20, 110, 70));
    // Taken while upright, where it equals the logical rectangle. The overload without an
    // orientation uses the driver's current state, so later calls map through the new turn.
    const core::recti physical = driver.mapRectToPhysical(screen->getViewport());

    driver.setScreenOrientation(1);
    // With a logical width of 480, X from 410 to 460 becomes physical Y from 70 down to 20, and Y
    // from 10 to 110 becomes physical X. That is the original rectangle again.
    expectScreen(screen, D(480, 320), P(0, 0), D(0, 0), R(410, 10, 460, 110));
    EXPECT_EQ(driver.mapRectToPhysical(screen->getViewport()), physical);

    driver.setScreenOrientation(2);
    expectScreen(screen, D(320, 480), P(0, 0), D(0, 0), R(210, 410, 310, 460));
    EXPECT_EQ(driver.mapRectToPhysical(screen->getViewport()), physical);

    // The logical viewport here is R(20, 210, 70, 310): physical X is 320 - Y, giving 10 to 110,
    // and physical Y is X.
    driver.setScreenOrientation(3);
    EXPECT_EQ(screen->getSize(), D(480, 320));
    EXPECT_EQ(driver.mapRectToPhysical(screen->getViewport()), physical);

    // After passing through all the orientations, the viewport returns to its starting numbers
    // without drift.
    driver.setScreenOrientation(0);
    expectScreen(screen, D(320, 480), P(0, 0), D(0, 0), R(10, 20, 110, 70));
}

TEST(DriverOrientation, LetterboxedScreenTurnsWithItsVisibleArea) {
    CTestDriver driver;
    driver.pushScreen(D(320, 480));
    IFramebuffer* screen = driver.getScreenRenderTarget();
    // A 320 x 400 logical screen 40 pixels down a 320 x 480 surface.
    screen->setOrigin(P(0, 40));
    // The margin is the whole unused extent, not one side: 480 - 400 = 80, of which the origin
    // puts 40 above the screen.
    screen->setMargin(D(0, 80));
    screen->setSize(D(320, 400));
    screen->setViewport(R(0, 0, 320, 400));

    driver.setScreenOrientation(1);
    // The unused 80 pixels move to the X axis with the long side, so 400 + 80 still spans the 480
    // of the surface. Logical X 0 lands on physical Y 480 - 40 = 440, and X 400 on 40.
    expectScreen(screen, D(400, 320), P(40, 0), D(80, 0), R(0, 0, 400, 320));
    EXPECT_EQ(driver.mapRectToPhysical(screen->getViewport()), R(0, 40, 320, 440));

    driver.setScreenOrientation(0);
    expectScreen(screen, D(320, 400), P(0, 40), D(0, 80), R(0, 0, 320, 400));
}

TEST(DriverOrientation, OutOfRangeOrientationIsIgnored) {
    CTestDriver driver;
    driver.pushScreen(D(320, 480));
    // Just past either end of the range 0 to 3. The screen size is checked too, since an odd value
    // taken as a quarter turn would swap it.
    driver.setScreenOrientation(4);
    driver.setScreenOrientation(-1);
    EXPECT_EQ(driver.getScreenOrientation(), 0);
    EXPECT_EQ(driver.getScreenRenderTarget()->getSize(), D(320, 480));
}

TEST(DriverOrientation, WithoutAScreenOnlyTheValueIsKept) {
    CTestDriver driver;
    driver.setScreenOrientation(3);
    EXPECT_EQ(driver.getScreenOrientation(), 3);
    // There is no surface to turn within, so rectangles pass through unchanged even though the
    // orientation is 3.
    EXPECT_EQ(driver.mapRectToPhysical(R(1, 2, 3, 4)), R(1, 2, 3, 4));
}

TEST(DriverOrientation, ResizeWithoutMarginFollowsTheSurface) {
    CTestDriver driver;
    driver.pushScreen(D(320, 480));
    IFramebuffer* screen = driver.getScreenRenderTarget();
    // The viewport covered the whole screen, so it grows with it instead of staying at 320 x 480.
    driver.resizeScreenRenderTarget(D(640, 960));
    expectScreen(screen, D(640, 960), P(0, 0), D(0, 0), R(0, 0, 640, 960));
    EXPECT_EQ(driver.LastViewport, R(0, 0, 640, 960));

    // A partial viewport is kept, clipped to the new size.
    screen->setViewport(R(0, 0, 100, 100));
    driver.resizeScreenRenderTarget(D(200, 50));
    expectScreen(screen, D(200, 50), P(0, 0), D(0, 0), R(0, 0, 100, 50));
}

TEST(DriverOrientation, ResizeOfATurnedScreenSwapsTheSurfaceSize) {
    CTestDriver driver;
    driver.pushScreen(D(320, 480));
    driver.setScreenOrientation(1);
    // The size is given as the surface has it, whatever the orientation. Under a quarter turn the
    // logical screen gets it with width and height exchanged.
    driver.resizeScreenRenderTarget(D(640, 960)); // physical, portrait
    expectScreen(driver.getScreenRenderTarget(), D(960, 640), P(0, 0), D(0, 0), R(0, 0, 960, 640));
}

TEST(DriverOrientation, ResizeWithMarginKeepsTheVisibleArea) {
    struct Case {
        core::dimension2di surface, size;
        core::position2di origin;
        core::dimension2di margin;
    };
    // The visible part runs from Y 40 to 440. A surface 460 high still holds it, leaving a margin
    // of 460 - 400 = 60. At 420 the bottom is cut and 380 remain. At 30 even the origin no longer
    // fits, so the height falls to 0 and the whole 30 is margin.
    const Case cases[] = {
        {D(320, 460), D(320, 400), P(0, 40), D(0, 60)},
        {D(300, 420), D(300, 380), P(0, 40), D(0, 40)},
        {D(320, 30), D(320, 0), P(0, 30), D(0, 30)}, // the origin is clamped to the new bottom
    };
    for (const Case& c : cases) {
        CTestDriver driver;
        driver.pushScreen(D(320, 480));
        IFramebuffer* screen = driver.getScreenRenderTarget();
        screen->setOrigin(P(0, 40));
        screen->setMargin(D(0, 80));
        screen->setSize(D(320, 400));
        screen->setViewport(R(0, 0, 320, 400));
        driver.resizeScreenRenderTarget(c.surface);
        expectScreen(screen, c.size, c.origin, c.margin, R(0, 0, c.size.Width, c.size.Height));
    }
}

TEST(DriverOrientation, AScreenAreaPlacesTheLogicalScreenOnTheSurface) {
    struct Case {
        const char* what;
        core::recti area;
        core::dimension2di size;
        core::position2di origin;
        core::dimension2di margin;
    };
    // A 1000 x 1000 surface.
    const Case cases[] = {
        {"a band across the middle", R(0, 125, 1000, 875), D(1000, 750), P(0, 125), D(0, 250)},
        {"the whole surface", R(0, 0, 1000, 1000), D(1000, 1000), P(0, 0), D(0, 0)},
        {"clipped to the surface", R(-20, 900, 1200, 1100), D(1000, 100), P(0, 900), D(0, 900)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestDriver driver;
        driver.pushScreen(D(1000, 1000));
        // A small viewport is set first to show that choosing an area resets it to the full
        // logical screen.
        driver.getScreenRenderTarget()->setViewport(R(10, 10, 20, 20));
        driver.setScreenArea(c.area);
        IFramebuffer* screen = driver.getScreenRenderTarget();
        expectScreen(screen, c.size, c.origin, c.margin, R(0, 0, c.size.Width, c.size.Height));
        // The viewport lands on the area (clipped), a point of the area on the logical screen.
        EXPECT_EQ(driver.mapRectToPhysical(screen->getViewport()),
                  R(c.origin.X, c.origin.Y, c.origin.X + c.size.Width, c.origin.Y + c.size.Height));
        // Going back to logical subtracts the origin, so a point 5 right and 7 down from the
        // area's corner becomes (5, 7).
        EXPECT_EQ(IVideoDriver::mapPointToLogical(P(c.origin.X + 5, c.origin.Y + 7), 0, screen->getSize(),
                                                  screen->getOrigin(), screen->getMargin()),
                  P(5, 7));
        // The next area is placed on the same surface.
        driver.setScreenArea(R(0, 0, 1000, 1000));
        // Areas are not relative to the previous one. Size plus margin still gives 1000 x 1000, so
        // even a narrow area can be widened to the full surface again.
        expectScreen(screen, D(1000, 1000), P(0, 0), D(0, 0), R(0, 0, 1000, 1000));
        // An area off the surface changes nothing.
        driver.setScreenArea(R(1000, 0, 1200, 500));
        // The area starts at X 1000, the surface's right edge, so clipping leaves no width and the
        // previous placement is kept.
        expectScreen(screen, D(1000, 1000), P(0, 0), D(0, 0), R(0, 0, 1000, 1000));
    }
    // A resize keeps the area where the surface still has it; a new area is placed on the new one.
    CTestDriver driver;
    driver.pushScreen(D(1000, 1000));
    driver.setScreenArea(R(0, 125, 1000, 875));
    driver.resizeScreenRenderTarget(D(900, 1200));
    driver.setScreenArea(R(0, 262, 900, 937));
    // The margin 1200 - 675 = 525 comes from the resized surface; the old height of 1000 would
    // have given 325.
    expectScreen(driver.getScreenRenderTarget(), D(900, 675), P(0, 262), D(0, 525), R(0, 0, 900, 675));
    // Without a screen nothing happens.
    CTestDriver bare;
    bare.setScreenArea(R(0, 0, 10, 10));
    EXPECT_EQ(bare.getScreenRenderTarget(), nullptr);
}

} // namespace

}  // namespace driver_orientation_test
