// The render handler's use of the depth buffer: only masks draw into it, so a movie frame clears
// the depth once, when its first mask is submitted and before the mask's geometry, and a frame
// without masks leaves the depth the screen has to the movies drawn after it.
#include "Externals/SwfPlayer/RenderHandlerTestSupport.h"
#include "zorvik/video/BatchingTestSupport.h"

#include "swfplayer/render_handler_zorvik.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace render_handler_depth_test {

using namespace swfplayer;
using rendertest::beginFrame;
using rendertest::fillRect;

// The recording driver with its clears in the same log as its draws.
class ClearLoggingDriver : public batchtest::CRecordingDriver {
public:
    // The batch is flushed first so that draws submitted before the clear are also logged before
    // it. The mask is logged as a number, so a clear of other buffers gives a different entry.
    void clearBuffers(zorvik::u32 mask) override {
        flushBatch();
        Log.push_back("clear " + std::to_string(mask));
    }
    // Draws and clears share one list, so an entry's index tells what came before it.
    std::vector<std::string> Log;
};

class RenderHandlerDepth : public ::testing::Test {
public:
    void SetUp() override {
        zorvik::initCleanupCallbacks();
        Driver = new ClearLoggingDriver();
        // The hook writes "draw" into the log that clearBuffers writes to. It captures this, so it
        // relies on the fixture outliving the driver's draws.
        Driver->OnDraw = [this](const batchtest::SDrawRecord&) { Driver->Log.push_back("draw"); };
        // The effects are in place before the handler is created, and is_ready() then stops the
        // test early if the handler could not be set up.
        Effects = rendertest::installEffects(Folder);
        Handler = std::make_unique<render_handler_zorvik>(Driver);
        ASSERT_TRUE(Handler->is_ready());
    }
    // The handler is freed while its effects and driver still exist. The driver came from new, so
    // the fixture gives back its own reference last.
    void TearDown() override {
        Handler.reset();
        Effects.reset();
        Driver->drop();
    }

    // The depth is cleared at most once between one beginFrame and its end_display, so each call
    // of this starts the count afresh.
    void movieFrame(const std::function<void()>& draw) {
        beginFrame(*Handler, 64, 32);
        draw();
        Handler->end_display();
    }
    // Adds one mask level over the full height of the frame. It stays in force until the caller
    // calls disable_mask, once for each level.
    void mask(float x0, float x1) {
        Handler->begin_submit_mask();
        fillRect(*Handler, x0, 0, x1, 32, rgba(255, 255, 255, 255));
        Handler->end_submit_mask();
    }
    void content() { fillRect(*Handler, 0, 0, 64, 32, rgba(255, 0, 0, 255)); }

    qxtest::TempDir Folder;
    ClearLoggingDriver* Driver = nullptr;
    std::unique_ptr<scenetest::CContentEffects> Effects;
    std::unique_ptr<render_handler_zorvik> Handler;
};

TEST_F(RenderHandlerDepth, AFrameClearsTheDepthOnlyBeforeItsFirstMask) {
    struct Case {
        const char* name;
        std::function<void(RenderHandlerDepth&)> frames;
        int clears;
        // Draws before the first clear (-1: no clear).
        int drawsBefore;
    };
    const Case cases[] = {
        {"no mask: no clear", [](RenderHandlerDepth& t) { t.movieFrame([&] { t.content(); }); }, 0, -1},
        {"one mask: cleared after the content before it, before the mask is drawn",
         [](RenderHandlerDepth& t) {
             // The log begins "draw", "clear 2", then the mask's own draw. The first clear is at
             // index 1, which is the one draw of the content before it.
             t.movieFrame([&] {
                 t.content();
                 t.mask(8, 24);
                 t.content();
                 t.Handler->disable_mask();
             });
         },
         1, 1},
        {"two masks after each other and one inside: one clear",
         [](RenderHandlerDepth& t) {
             // The second mask begins after the first was left and the third lies inside the
             // second, yet both use the depth cleared for the first. That clear comes before any
             // draw, hence index 0.
             t.movieFrame([&] {
                 t.mask(8, 24);
                 t.content();
                 t.Handler->disable_mask();
                 t.mask(30, 60);
                 t.mask(40, 50);
                 t.content();
                 t.Handler->disable_mask();
                 t.Handler->disable_mask();
             });
         },
         1, 0},
        {"two movies of a screen, the second with a mask: the second clears once",
         [](RenderHandlerDepth& t) {
             // The first movie logs one draw and no clear, so the second movie's clear is at index
             // 1.
             t.movieFrame([&] { t.content(); });
             t.movieFrame([&] {
                 t.mask(8, 24);
                 t.content();
                 t.Handler->disable_mask();
             });
         },
         1, 1},
        {"two movies with masks: each frame clears for its own",
         [](RenderHandlerDepth& t) {
             // The clear belongs to the frame, not to the handler's lifetime: two frames with
             // masks give two clears, the first at index 0.
             for (int i = 0; i < 2; ++i)
                 t.movieFrame([&] {
                     t.mask(8, 24);
                     t.content();
                     t.Handler->disable_mask();
                 });
         },
         2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one driver and handler, so the entries of the case before are removed.
        Driver->Log.clear();
        c.frames(*this);
        const std::vector<std::string>& log = Driver->Log;
        EXPECT_EQ(std::count(log.begin(), log.end(), "clear 2"), c.clears);
        // Counts the clears of any mask. If it equals the count of "clear 2", no other buffer was
        // cleared along with the depth or on its own.
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("clear", 0) == 0; }),
                  c.clears)
            << "depth only";
        const auto first = std::find(log.begin(), log.end(), "clear 2");
        // The index equals the number of draws before the clear, because a draw is the only other
        // kind of entry that can precede it.
        EXPECT_EQ(first == log.end() ? -1 : static_cast<int>(first - log.begin()), c.drawsBefore);
        // Without this the case that expects no clear would also pass if nothing had been drawn at
        // all.
        EXPECT_GT(std::count(log.begin(), log.end(), "draw"), 0);
    }
}

} // namespace render_handler_depth_test
