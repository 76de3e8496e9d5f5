// Scripts drawing on Mesa, read back: a clip's canvas filled and stroked by the drawing methods,
// and a shape tinted through Color.setRGB.
#include "Externals/SwfPlayer/PlayTestSupport.h"
#include "Externals/SwfPlayer/RenderHandlerTestSupport.h"
#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "swfplayer/as_native.h"
#include "swfplayer/global_object.h"
#include "swfplayer/render_handler_zorvik.h"
#include "swfplayer/root.h"

#include "swf/SwfDescription.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace clip_drawing_gl_test {

using namespace gles2test;

// Plays a movie through the real render handler on the GLES2 driver, so that what a script draws
// can be read back as pixels. The handler lives as long as one test and is installed globally for
// that time.
class ClipDrawingGL : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Drawing = std::make_unique<rendertest::HandlerOnDriver>(Folder, Driver);
        ASSERT_TRUE(Drawing->Handler->is_ready());
        swfplayer::set_render_handler(Drawing->Handler.get());
        // The natives outlive a single test, so finding "play" means that an earlier fixture in
        // this process has registered the methods already.
        if (!swfplayer::get_registered_native(swfplayer::BUILTIN_SPRITE_METHOD, swfplayer::rt_string("play"), nullptr))
            swfplayer::register_builtin_methods();
    }
    void TearDown() override {
        // The global pointer is cleared before the handler it points to is destroyed, and the
        // handler goes before the base fixture that set up its driver.
        swfplayer::set_render_handler(nullptr);
        Drawing.reset();
        GLES2Fixture::TearDown();
    }

    // Plays the description's first frame and draws it over black.
    void play(const std::string& description) {
        qxtools::swf::MovieDescription d;
        std::string error;
        ASSERT_TRUE(qxtools::swf::parseMovieDescription(description, "", &d, &error)) << error;
        playtest::PlayedMovie movie(d.movie);
        // The viewport covers the whole target.
        movie.root()->set_display_viewport(0, 0, Width, Height);
        Driver->beginScene();
        Driver->setClearColor(SColor(0, 0, 0, 255));
        Driver->clearBuffers(ECB_ALL);
        movie.root()->display();
        Driver->endScene();
    }

    std::unique_ptr<rendertest::HandlerOnDriver> Drawing;
};

// A screen position and the colour expected there.
struct Probe {
    int x, y;
    Pixel expected;
};

// A red triangle filled by the canvas, a 3-pixel blue line, and a white square tinted green.
TEST_F(ClipDrawingGL, CanvasFillsStrokesAndATintShowOnScreen) {
    // Arguments are pushed last first, then their count: "Push 2 26 2 r:1" with lineTo is
    // lineTo(26, 2). Register 1 keeps the new clip for the later calls. Colours are plain numbers,
    // such as 16711680 for 0xFF0000 and 65280 for 0x00FF00.
    play("movie version=8 width=64 height=32 rate=30\n"
         "shape id=2 w=10 h=10 fill=ffffff\n"
         "sprite id=1 frames=1\nplace depth=1 id=2\nframe\nendsprite\n"
         "place depth=1 id=1 name=s x=40 y=18\n"
         "actions\n"
         "Push 1 \"d\" 2 \"_root\"\nGetVariable\nPush \"createEmptyMovieClip\"\nCallMethod\nStoreRegister 1\nPop\n"
         "Push 16711680 1 r:1 \"beginFill\"\nCallMethod\nPop\n"
         "Push 2 2 2 r:1 \"moveTo\"\nCallMethod\nPop\n"
         "Push 2 26 2 r:1 \"lineTo\"\nCallMethod\nPop\n"
         "Push 26 2 2 r:1 \"lineTo\"\nCallMethod\nPop\n"
         "Push 2 2 2 r:1 \"lineTo\"\nCallMethod\nPop\n"
         "Push 0 r:1 \"endFill\"\nCallMethod\nPop\n"
         "Push 100 255 3 3 r:1 \"lineStyle\"\nCallMethod\nPop\n"
         "Push 8 30 2 r:1 \"moveTo\"\nCallMethod\nPop\n"
         "Push 8 60 2 r:1 \"lineTo\"\nCallMethod\nPop\n"
         "Push 65280 1 \"s\"\nGetVariable\nPush 1 \"Color\"\nNewObject\nPush \"setRGB\"\nCallMethod\nPop\n"
         "endactions\n"
         "frame\n");
    // The long side of the triangle is x + y = 28, so (12, 8) is inside and (20, 20) outside. The
    // line is centred on y = 8 and covers about 6.5 to 9.5, which leaves y = 4 and y = 12 black.
    // The square spans x 40 to 50 and y 18 to 28, so x = 52 misses it.
    const Probe probes[] = {
        {5, 5, {255, 0, 0, 255}},   {12, 8, {255, 0, 0, 255}},  {20, 20, {0, 0, 0, 255}}, // triangle
        {40, 8, {0, 0, 255, 255}},  {55, 7, {0, 0, 255, 255}},  {40, 12, {0, 0, 0, 255}}, // line
        {40, 4, {0, 0, 0, 255}},                                                           //
        {44, 22, {0, 255, 0, 255}}, {49, 27, {0, 255, 0, 255}}, {52, 22, {0, 0, 0, 255}}, // tinted square
    };
    for (const Probe& p : probes) EXPECT_TRUE(pixelNear(pixel(p.x, p.y), p.expected)) << p.x << ", " << p.y;
}

} // namespace clip_drawing_gl_test
