/*
 * Tests render targets and the driver's target stack through CTestDriver, which records bind and
 * unbind events, viewport calls and the last viewport. A target clamps and stores its own
 * viewport; the driver hears of it when the target is bound or while it is on top of the stack.
 * Pushing binds the new target, popping unbinds the top and binds the one below, and a screen
 * target at the bottom stays. Reference counts show who still holds a target after these steps.
 */
#include "zorvik/video/DriverTestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace render_target_test {

using namespace drivertest;

namespace {

// The arguments are two corners, not a corner and a size.
core::recti R(s32 x0, s32 y0, s32 x1, s32 y1) { return core::recti(x0, y0, x1, y1); }

TEST(RenderTarget, StartsWithTheWholeSizeAsViewport) {
    CTestDriver driver;
    auto target = driver.makeTarget("a", core::dimension2di(480, 320));
    EXPECT_EQ(target->getReferenceCount(), 1);
    EXPECT_EQ(target->getVideoDriver(), &driver);
    EXPECT_EQ(target->getSize(), core::dimension2di(480, 320));
    EXPECT_EQ(target->getViewport(), R(0, 0, 480, 320));
}

TEST(RenderTarget, ViewportIsClampedIntoTheTargetWithoutInverting) {
    struct Case {
        core::recti in, out;
    };
    // Each corner is clamped to 0..480 and 0..320, and an upper left beyond the lower right is
    // pulled back to it. So 300,100 to 200,50 becomes an empty rectangle at 200,50.
    const Case cases[] = {
        {R(-10, -10, 5000, 5000), R(0, 0, 480, 320)},
        {R(300, 100, 200, 50), R(200, 50, 200, 50)},
        {R(10, 20, 110, 70), R(10, 20, 110, 70)},
        {R(500, 400, 600, 500), R(480, 320, 480, 320)},
        {R(-50, -40, -10, -5), R(0, 0, 0, 0)},
        {R(0, 0, 0, 0), R(0, 0, 0, 0)},
    };
    CTestDriver driver;
    auto target = driver.makeTarget("a", core::dimension2di(480, 320));
    for (const Case& c : cases) {
        target->setViewport(c.in);
        const core::recti& v = target->getViewport();
        EXPECT_EQ(v, c.out) << c.in.UpperLeftCorner.X << "," << c.in.UpperLeftCorner.Y << ","
                            << c.in.LowerRightCorner.X << "," << c.in.LowerRightCorner.Y;
        EXPECT_TRUE(0 <= v.UpperLeftCorner.X && v.UpperLeftCorner.X <= v.LowerRightCorner.X &&
                    v.LowerRightCorner.X <= 480);
        EXPECT_TRUE(0 <= v.UpperLeftCorner.Y && v.UpperLeftCorner.Y <= v.LowerRightCorner.Y &&
                    v.LowerRightCorner.Y <= 320);
    }
    // Not on the stack: the driver never heard of it.
    EXPECT_EQ(driver.ViewportCalls, 0);
}

TEST(RenderTarget, OnlyTheCurrentTargetPassesItsViewportToTheDriver) {
    CTestDriver driver;
    driver.pushScreen(core::dimension2di(320, 480));
    auto off = driver.makeTarget("off", core::dimension2di(128, 128));
    // Pushing the screen may already have set a viewport, so the test counts from here.
    const int calls = driver.ViewportCalls;

    off->setViewport(R(8, 8, 64, 300));
    EXPECT_EQ(driver.ViewportCalls, calls);

    driver.pushRenderTarget(off); // its bind applies the stored viewport
    EXPECT_EQ(driver.LastViewport, R(8, 8, 64, 128));
    off->setViewport(R(0, 0, 32, 32));
    EXPECT_EQ(driver.LastViewport, R(0, 0, 32, 32));
    // One call came from the bind and one from setViewport.
    EXPECT_EQ(driver.ViewportCalls, calls + 2);

    IFramebuffer* screen = driver.getScreenRenderTarget();
    ASSERT_NE(screen, nullptr);
    screen->setViewport(R(0, 0, 100, 100)); // below the top: stored only
    EXPECT_EQ(driver.ViewportCalls, calls + 2);
    driver.popRenderTarget();
    EXPECT_EQ(driver.LastViewport, R(0, 0, 100, 100));
}

TEST(RenderTarget, PopOnAnEmptyStackGivesNull) {
    CTestDriver driver;
    EXPECT_EQ(driver.popRenderTarget(), nullptr);
    EXPECT_EQ(driver.getScreenRenderTarget(), nullptr);
}

TEST(RenderTarget, TheScreenTargetIsNeverPopped) {
    CTestDriver driver;
    CTestFramebuffer* screen = driver.pushScreen(core::dimension2di(320, 480));
    EXPECT_EQ(driver.getScreenRenderTarget(), screen);
    // Drops the screen's own bind event, so an empty list at the end proves that neither pop
    // unbound or rebound anything.
    driver.Events.clear();
    for (int i = 0; i < 2; ++i) {
        boost::intrusive_ptr<IRenderTarget> popped = driver.popRenderTarget();
        EXPECT_EQ(popped.get(), screen);
        EXPECT_EQ(driver.getRenderTargetCount(), 1u);
        EXPECT_EQ(driver.getCurrentRenderTarget(), screen);
    }
    EXPECT_TRUE(driver.Events.empty());
}

TEST(RenderTarget, PushBindsWhileFlaggedAndPopRebindsTheNextTarget) {
    CTestDriver driver;
    driver.pushScreen(core::dimension2di(320, 480));
    auto a = driver.makeTarget("a", core::dimension2di(64, 64));
    auto b = driver.makeTarget("b", core::dimension2di(32, 32));

    driver.pushRenderTarget(a);
    driver.pushRenderTarget(b);
    // The flag is visible during the bind itself and cleared once the push returns.
    EXPECT_EQ(a->FlagsAtBind & EDIF_BINDING_RENDER_TARGET, static_cast<u32>(EDIF_BINDING_RENDER_TARGET));
    EXPECT_EQ(b->FlagsAtBind & EDIF_BINDING_RENDER_TARGET, static_cast<u32>(EDIF_BINDING_RENDER_TARGET));
    EXPECT_EQ(driver.getInternalFlags() & EDIF_BINDING_RENDER_TARGET, 0u);
    EXPECT_EQ(driver.getCurrentRenderTarget(), b.get());
    EXPECT_EQ(driver.getRenderTargetCount(), 3u);
    // The stack and the local b each hold one reference.
    EXPECT_EQ(b->getReferenceCount(), 2);

    boost::intrusive_ptr<IRenderTarget> popped = driver.popRenderTarget();
    EXPECT_EQ(popped.get(), b.get());
    EXPECT_EQ(driver.getCurrentRenderTarget(), a.get());
    EXPECT_EQ(driver.LastViewport, R(0, 0, 64, 64));
    popped = driver.popRenderTarget();
    EXPECT_EQ(popped.get(), a.get());
    // popped still shares ownership of a; the earlier assignment already let go of b.
    popped = nullptr;
    EXPECT_EQ(a->getReferenceCount(), 1);
    EXPECT_EQ(b->getReferenceCount(), 1);

    // Pushing b does not unbind a; the unbind of a comes when a itself is popped.
    const std::vector<std::string> expected = {"bind screen", "bind a", "bind b", "unbind b",
                                               "bind a",      "unbind a", "bind screen"};
    EXPECT_EQ(driver.Events, expected);
    EXPECT_EQ(driver.LastViewport, R(0, 0, 320, 480));
}

TEST(RenderTarget, PushingNullChangesNothing) {
    CTestDriver driver;
    driver.pushScreen(core::dimension2di(320, 480));
    driver.pushRenderTarget(nullptr);
    EXPECT_EQ(driver.getRenderTargetCount(), 1u);
    EXPECT_EQ(driver.getInternalFlags() & EDIF_BINDING_RENDER_TARGET, 0u);
}

TEST(RenderTarget, DriverReleasesItsTargets) {
    // Allocated with new because drop() releases the last reference and destroys the driver; the
    // count of a then falls from 2 to the test's own 1.
    auto* driver = new CTestDriver;
    driver->pushScreen(core::dimension2di(320, 480));
    auto a = driver->makeTarget("a", core::dimension2di(64, 64));
    driver->pushRenderTarget(a);
    EXPECT_EQ(a->getReferenceCount(), 2);
    driver->drop();
    EXPECT_EQ(a->getReferenceCount(), 1);
}

TEST(RenderTarget, OrdinaryTargetFirstIsNoScreen) {
    CTestDriver driver;
    // The temporary pointer is gone after this line, so the stack alone keeps the target alive.
    driver.pushRenderTarget(driver.makeTarget("a", core::dimension2di(64, 64)));
    EXPECT_EQ(driver.getScreenRenderTarget(), nullptr);
    // Nothing to resize or rotate, and nothing breaks.
    driver.resizeScreenRenderTarget(core::dimension2di(100, 100));
    driver.setScreenOrientation(1);
    // The orientation is stored even without a screen target, while the ordinary target keeps its
    // size.
    EXPECT_EQ(driver.getScreenOrientation(), 1);
    EXPECT_EQ(driver.getCurrentRenderTarget()->getSize(), core::dimension2di(64, 64));
}

} // namespace

}  // namespace render_target_test
