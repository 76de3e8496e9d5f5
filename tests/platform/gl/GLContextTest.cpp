/*
 * Opens real GL contexts through createContext, draws into them with plain GL calls and checks the
 * pixels that readPixels returns, along with driver choice and the reasons kept when a window
 * fails. GL calls act on whichever context is current, so the tests count on createContext leaving
 * the new one current and call makeCurrent when they go back to an older one. The desktop GL
 * switch and the environment variables belong to the whole process, so each is set just around one
 * createContext call and undone before the result is asserted.
 */
#include "platform/gl/GLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace gl_context_test {

namespace {

// One clear colour as glClearColor takes it, with the bytes expected back. A channel becomes its
// value times 255, rounded: 0.25 gives 63.75, so 64, and 0.75 gives 191.25, so 191.
struct ClearCase {
    platform::gl::Api api;
    float r, g, b;
    unsigned char er, eg, eb;
};

// Each ClearCase runs as a test of its own with its own context, so a failed ASSERT ends that
// colour's run and not the others.
class ClearsAndReadsBack : public testing::TestWithParam<ClearCase> {};

TEST_P(ClearsAndReadsBack, HeadlessContextClearsToColour) {
    const ClearCase& c = GetParam();
    platform::gl::ContextConfig cfg;
    cfg.api = c.api;
    cfg.width = 32;
    cfg.height = 16;
    std::string error;
    auto ctx = platform::gl::createContext(cfg, error);
    ASSERT_TRUE(ctx) << error;
    EXPECT_STREQ(ctx->backendName(), "egl_headless");
    EXPECT_EQ(ctx->api(), c.api);
    EXPECT_FALSE(ctx->isWindowed());

    // No makeCurrent comes first: the clear reaches the right surface because createContext has
    // left its context current.
    glClearColor(c.r, c.g, c.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> px;
    ASSERT_TRUE(ctx->readPixels(px));
    // Four bytes a pixel make 2048. This has to be an ASSERT, since the loop below indexes by the
    // size.
    ASSERT_EQ(px.size(), 32u * 16u * 4u);
    // The samples are the first pixel, the start of row 8 (byte 1024 is pixel 256, at 32 a row)
    // and the last pixel at byte 2044, so a surface cleared only in part is likely to show.
    for (size_t i : {size_t(0), px.size() / 2, px.size() - 4}) {
        // One step of tolerance, because 0.5 is 127.5 in bytes and may round either way. Alpha 1.0
        // maps to 255 exactly and gets none.
        EXPECT_NEAR(px[i], c.er, 1);
        EXPECT_NEAR(px[i + 1], c.eg, 1);
        EXPECT_NEAR(px[i + 2], c.eb, 1);
        EXPECT_EQ(px[i + 3], 255);
    }
}

INSTANTIATE_TEST_SUITE_P(BothVersions, ClearsAndReadsBack,
                         testing::Values(ClearCase{platform::gl::Api::ES2, 1.f, 0.f, 0.f, 255, 0, 0},
                                         ClearCase{platform::gl::Api::ES2, 0.f, 0.5f, 1.f, 0, 128, 255},
                                         ClearCase{platform::gl::Api::ES1, 0.f, 1.f, 0.f, 0, 255, 0},
                                         ClearCase{platform::gl::Api::ES1, 0.25f, 0.f, 0.75f, 64, 0, 191}));

TEST(GLContext, ReportsItsVersionThroughGL) {
    // Each context ends with its turn of the loop, so the ES 2.0 one is made after the ES 1.1 one
    // has gone.
    for (auto api : {platform::gl::Api::ES1, platform::gl::Api::ES2}) {
        platform::gl::ContextConfig cfg;
        cfg.api = api;
        std::string error;
        auto ctx = platform::gl::createContext(cfg, error);
        ASSERT_TRUE(ctx) << error;
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        ASSERT_NE(version, nullptr);
        // ES 1.x version strings say "OpenGL ES-CM 1.", later ones "OpenGL ES " with a space, so
        // neither pattern matches the other's string. The second leaves the number open because a
        // driver may answer a request for 2.0 with a higher version.
        EXPECT_NE(std::string(version).find(api == platform::gl::Api::ES1 ? "OpenGL ES-CM 1." : "OpenGL ES "),
                  std::string::npos)
            << version;
    }
}

// The measurements' desktop context stands in for OpenGL ES 2.0: a desktop OpenGL context on the
// same renderer whose pipeline statistics count the fragments a full-screen draw shades
// (one a pixel of the 32 x 16 surface, and some on the blocks the diagonal crosses twice). Only
// while asked for; ES 1.1 and the next ES 2.0 context are OpenGL ES again.
TEST(GLContext, AMeasurementsDesktopContextCountsTheShadedFragments) {
    platform::gl::setHeadlessDesktopGL(true);
    platform::gl::ContextConfig cfg;
    cfg.api = platform::gl::Api::ES2;
    cfg.width = 32;
    cfg.height = 16;
    std::string error;
    auto desktop = platform::gl::createContext(cfg, error);
    // Switched off before the ASSERT, so that a failed creation cannot leave later tests on
    // desktop GL.
    platform::gl::setHeadlessDesktopGL(false);
    ASSERT_TRUE(desktop) << error;
    // The context still calls itself ES2, the version asked for; only the GL strings show that it
    // is a desktop one.
    EXPECT_EQ(desktop->api(), platform::gl::Api::ES2);
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(version.find("OpenGL ES"), std::string::npos) << version;
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Without this extension the query target used below is an invalid enum and nothing would be
    // counted.
    ASSERT_NE(extensions.find("GL_ARB_pipeline_statistics_query"), std::string::npos);
    using GenQueries = void (*)(GLsizei, GLuint*);
    using BeginQuery = void (*)(GLenum, GLuint);
    using EndQuery = void (*)(GLenum);
    using GetQueryObjectui64v = void (*)(GLuint, GLenum, unsigned long long*);
    // The ES 2.0 header does not declare query functions, so they are looked up through the
    // context, and all four are checked before the first call.
    auto gen = reinterpret_cast<GenQueries>(desktop->getProcAddress("glGenQueries"));
    auto begin = reinterpret_cast<BeginQuery>(desktop->getProcAddress("glBeginQuery"));
    auto end = reinterpret_cast<EndQuery>(desktop->getProcAddress("glEndQuery"));
    auto result = reinterpret_cast<GetQueryObjectui64v>(desktop->getProcAddress("glGetQueryObjectui64v"));
    ASSERT_TRUE(gen && begin && end && result);
    constexpr GLenum kFragmentShaderInvocations = 0x82F4, kQueryResult = 0x8866;
    GLuint query = 0;
    gen(1, &query);
    // A strip of four corners covers all of clip space with two triangles. With no buffer bound,
    // GL reads this array at the draw itself, so it must live until glDrawArrays returns.
    const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glEnableVertexAttribArray(0);
    begin(kFragmentShaderInvocations, query);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    end(kFragmentShaderInvocations);
    unsigned long long fragments = 0;
    // Asking for the query result waits until the GPU has finished counting, so no glFinish is
    // needed.
    result(query, kQueryResult, &fragments);
    // From 512, each pixel shaded once, to 1024, each shaded twice. The range leaves room for the
    // extra work along the diagonal, which differs between renderers.
    EXPECT_GE(fragments, 32u * 16u);
    EXPECT_LE(fragments, 2u * 32u * 16u);

    // The desktop context is still alive here, which shows that the switch affects creation and
    // not the contexts that follow.
    for (auto api : {platform::gl::Api::ES1, platform::gl::Api::ES2}) {
        cfg.api = api;
        auto es = platform::gl::createContext(cfg, error);
        ASSERT_TRUE(es) << error;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).find("OpenGL ES"), 0u);
    }
}

// Contexts share the process's display: ending one leaves the others drawing, whichever is current.
TEST(GLContext, EndingOneContextKeepsTheOthersWorking) {
    platform::gl::ContextConfig cfg;
    cfg.width = 4;
    cfg.height = 4;
    std::string error;
    auto kept = platform::gl::createContext(cfg, error);
    ASSERT_TRUE(kept) << error;
    for (bool endWhileCurrent : {true, false}) {
        SCOPED_TRACE(endWhileCurrent ? "ended while current" : "ended while the kept one is current");
        auto ended = platform::gl::createContext(cfg, error);
        ASSERT_TRUE(ended) << error;
        // Creating the second context made it current, so the kept one must take over first for
        // the other to be ended while not current.
        if (!endWhileCurrent) ASSERT_TRUE(kept->makeCurrent());
        ended.reset();
        // Ending the current context leaves none current, and the clear below needs one.
        if (endWhileCurrent) ASSERT_TRUE(kept->makeCurrent());
        glClearColor(0.f, 1.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        std::vector<unsigned char> px;
        ASSERT_TRUE(kept->readPixels(px));
        ASSERT_EQ(px.size(), 4u * 4u * 4u);
        EXPECT_EQ(px[0], 0);
        EXPECT_EQ(px[1], 255);
        EXPECT_EQ(px[3], 255);
    }
    // The last one gone, a new context starts the display again.
    kept.reset();
    auto again = platform::gl::createContext(cfg, error);
    ASSERT_TRUE(again) << error;
    glClearColor(1.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> px;
    ASSERT_TRUE(again->readPixels(px));
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(px[0], 255);
}

// Asks the window backend itself whether it supports a config that wants no window; a build that
// lists no such backend has nothing to check here.
TEST(GLContext, WindowIsNotChosenWithoutADisplay) {
    // The window backend is only tried when asked for and a display exists.
    platform::gl::ContextConfig cfg;
    cfg.wantWindow = false;
    for (const auto& b : platform::gl::backends())
        if (std::string(b.name) == "sdl_window") EXPECT_FALSE(b.supported(cfg));
}

TEST(GLContext, AWindowIsTriedOnTheNamedDriverThenOnTheSessionsOwn) {
    // A fixed list in place of what SDL reports, so the outcome does not depend on the machine's
    // own SDL build.
    const std::vector<std::string> sdl = {"x11", "wayland", "KMSDRM", "offscreen", "dummy", "evdev"};
    struct Case {
        const char* named;
        bool x11, wayland;
        std::vector<std::string> drivers;
    };
    // With both sessions present x11 goes before wayland. A named driver moves to the front and is
    // not listed twice: "wayland" with both gives wayland, then x11. No name and no session give
    // an empty list, so there is nothing to try.
    const Case cases[] = {
        {"", true, false, {"x11"}},
        {"", true, true, {"x11", "wayland"}},
        {"", false, true, {"wayland"}},
        {"", false, false, {}},
        // A driver the environment names goes first, even one that shows nothing.
        {"dummy", true, false, {"dummy", "x11"}},
        {"wayland", true, true, {"wayland", "x11"}},
        {"x11", true, false, {"x11"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.named) + (c.x11 ? " x11" : "") + (c.wayland ? " wayland" : ""));
        EXPECT_EQ(platform::gl::windowVideoDrivers(c.named, c.x11, c.wayland, sdl), c.drivers);
    }
    // A driver this SDL lacks is not tried.
    EXPECT_EQ(platform::gl::windowVideoDrivers("", true, true, {"x11", "dummy"}), (std::vector<std::string>{"x11"}));
}

// A window asked for where none can open (a driver without OpenGL named, a display that is not
// there): each driver is tried in turn and the run draws off-screen, the reasons kept.
TEST(GLContext, AWindowThatNoDriverOpensFallsBackOffScreenWithEachDriversReason) {
    const char* display = std::getenv("DISPLAY");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards the pointer only
    // tells whether the variable was set at all.
    const std::string savedDisplay = display ? display : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("DISPLAY", ":none-such", 1);
    platform::gl::ContextConfig cfg;
    cfg.wantWindow = true;
    cfg.width = 16;
    cfg.height = 8;
    std::string error;
    auto ctx = platform::gl::createContext(cfg, error);
    unsetenv("SDL_VIDEODRIVER");
    if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
    else unsetenv("DISPLAY");
    ASSERT_TRUE(ctx) << error;
    EXPECT_STREQ(ctx->backendName(), "egl_headless");
    EXPECT_STREQ(ctx->videoDriver(), "");
    EXPECT_EQ(ctx->width(), 16);
    // The error text is filled although a context was made: it is how the caller learns why there
    // is no window.
    EXPECT_NE(error.find("sdl dummy: window: "), std::string::npos) << error;
    EXPECT_NE(error.find("sdl x11: "), std::string::npos) << error;
}

TEST(GLContext, WritesReadBackAsPNG) {
    platform::gl::ContextConfig cfg;
    cfg.width = 8;
    cfg.height = 4;
    std::string error;
    auto ctx = platform::gl::createContext(cfg, error);
    ASSERT_TRUE(ctx) << error;
    glClearColor(0.f, 0.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> px;
    ASSERT_TRUE(ctx->readPixels(px));
    const std::string path = testing::TempDir() + "/qx_gl_readback.png";
    ASSERT_TRUE(platform::gl::writePNG(path, 8, 4, px));
    // The buffer holds 8 x 4 x 4 = 128 bytes and 8 x 5 would need 160, so the writer must refuse
    // instead of reading past the end.
    EXPECT_FALSE(platform::gl::writePNG(path, 8, 5, px)) << "too few pixels for the size";
}

} // namespace

}  // namespace gl_context_test
