// The engine view's choices (capabilities, depth and stencil, samples, colour format), the view
// on headless Mesa, and the system information.
#include "platform/device/GLView.h"
#include "platform/device/SystemInfo.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace gl_view_test {

using namespace platform::device;

// The most samples the current context's driver offers for a renderbuffer (0: none, as on a
// context held to OpenGL ES 2.0).
int offeredSamples() {
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint major = 0, most = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    if (glGetError() != GL_NO_ERROR || major < 3) return 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    return glGetError() == GL_NO_ERROR ? most : 0;
}

TEST(GLViewChoice, ReadsCapabilitiesFromWholeExtensionNames) {
    struct Case {
        const char* extensions;
        bool es2;
        bool stencil8, packed, depth24;
    };
    const std::vector<Case> cases = {
        {"", false, false, false, false},
        {nullptr, true, true, false, false},
        {"GL_OES_stencil8", false, true, false, false},
        {"GL_OES_depth24 GL_OES_packed_depth_stencil", false, false, true, true},
        {"GL_OES_depth24x GL_OES_stencil8_extra XGL_OES_packed_depth_stencil", false, false, false, false},
        {"GL_EXT_a GL_OES_depth24", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions ? c.extensions : "(null)");
        const SurfaceCapabilities caps = capabilitiesFromExtensions(c.extensions, c.es2);
        EXPECT_EQ(caps.stencil8, c.stencil8);
        EXPECT_EQ(caps.packedDepth24Stencil8, c.packed);
        EXPECT_EQ(caps.depth24, c.depth24);
        EXPECT_FALSE(caps.stencil1 || caps.stencil4 || caps.depth32);
    }
}

TEST(GLViewChoice, ChoosesDepthAndStencilBuffers) {
    struct Case {
        bool stencil8, packed, depth24;
        int depth, stencil;
        DepthStencilChoice expected;
    };
    const std::vector<Case> cases = {
        // Packed when supported and exactly 24/8 are asked for.
        {true, true, true, 24, 8, {true, 24, 8}},
        {false, true, false, 24, 8, {true, 24, 8}},
        // Stencil wanted without packed support: a depth buffer plus a separate stencil buffer.
        {true, false, true, 24, 8, {false, 24, 8}},
        {true, false, false, 24, 8, {false, 16, 8}},
        // No stencil asked for with packed support: depth only.
        {true, true, true, 24, 0, {false, 24, 0}},
        {true, true, false, 24, 0, {false, 16, 0}},
        // 16 depth bits asked for.
        {true, true, true, 16, 8, {false, 16, 8}},
        // Stencil without any stencil support.
        {false, false, true, 24, 8, {false, 24, 0}},
        // More than 8 stencil bits still get 8.
        {true, false, true, 24, 16, {false, 24, 8}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        SurfaceCapabilities caps;
        caps.stencil8 = c.stencil8;
        caps.packedDepth24Stencil8 = c.packed;
        caps.depth24 = c.depth24;
        const DepthStencilChoice got = chooseDepthStencil(caps, c.depth, c.stencil);
        EXPECT_EQ(got.packed, c.expected.packed);
        EXPECT_EQ(got.depthBits, c.expected.depthBits);
        EXPECT_EQ(got.stencilBits, c.expected.stencilBits);
    }
}

TEST(GLViewChoice, SamplesAndColourFormat) {
    const std::pair<unsigned, int> levels[] = {{0, 0}, {1, 2}, {2, 4}, {3, 0}, {100, 0}};
    for (auto [level, samples] : levels) EXPECT_EQ(desiredSamplesForLevel(level), samples) << level;
    EXPECT_EQ(colorFormatForBits(16), ColorFormat::RGB565);
    EXPECT_EQ(colorFormatForBits(17), ColorFormat::RGBA8);
    EXPECT_EQ(colorFormatForBits(32), ColorFormat::RGBA8);
}

TEST(GLViewMesa, MakesTheChosenFramebufferAndPresents) {
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    EXPECT_FALSE(GLView::wasInitialised());
    {
        GLView view;
        EXPECT_EQ(view.requestedScreenBits, 32);
        EXPECT_EQ(view.requestedDepthBits, 24);
        EXPECT_EQ(view.requestedStencilBits, 8);
        std::string error;
        ASSERT_TRUE(view.init(32, 16, false, error)) << error;
        EXPECT_TRUE(GLView::wasInitialised());
        EXPECT_EQ(GLView::instance(), &view);
        EXPECT_TRUE(view.isES2());
        EXPECT_TRUE(view.capabilities().stencil8);

        struct Case {
            int depth, stencil;
        };
        for (const Case& c : {Case{24, 8}, Case{16, 0}, Case{24, 0}}) {
            SCOPED_TRACE(c.depth * 100 + c.stencil);
            view.requestedDepthBits = c.depth;
            view.requestedStencilBits = c.stencil;
            // Multisampling asked for: as many samples as the driver offers, up to 4.
            view.activateMSAA = true;
            view.desiredMSAA = 4;
            ASSERT_TRUE(view.createFrameBuffer());
            EXPECT_EQ(view.samples() > 0, offeredSamples() > 0);
            EXPECT_GE(view.samples(), std::min(offeredSamples(), 4));
            EXPECT_EQ(view.depthStencil(), chooseDepthStencil(view.capabilities(), c.depth, c.stencil));
            EXPECT_GE(view.actualDepthBits(), view.depthStencil().depthBits);
            EXPECT_GE(view.actualStencilBits(), view.depthStencil().stencilBits);
            EXPECT_EQ(view.backingWidth(), 32);
            EXPECT_EQ(view.backingHeight(), 16);
        }
        view.flush();
        std::vector<unsigned char> px;
        EXPECT_TRUE(view.readPixels(px));

        view.setAnimationFrameInterval(0);
        EXPECT_EQ(view.animationFrameInterval(), 0);
        view.setAnimationFrameInterval(2);
        view.startAnimation();
        view.setAnimationFrameInterval(3);
        EXPECT_TRUE(view.isAnimating());
        EXPECT_EQ(view.animationFrameInterval(), 3);
    }
    EXPECT_FALSE(GLView::wasInitialised());
}

namespace {

GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE);
    return shader;
}

// A white triangle with a slanted edge over black, read back: the pixels that are neither black
// nor white (the edge's smoothed ones).
int smoothedEdgePixels(GLView& view) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }"));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = vec4(1.0); }"));
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    glUseProgram(program);
    const GLfloat triangle[] = {-0.9f, -0.9f, 0.9f, -0.7f, -0.6f, 0.9f};
    glViewport(0, 0, view.backingWidth(), view.backingHeight());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, triangle);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisableVertexAttribArray(0);
    glUseProgram(0);
    glDeleteProgram(program);
    view.flush();
    std::vector<unsigned char> px;
    EXPECT_TRUE(view.readPixels(px));
    int between = 0, white = 0;
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        if (px[i] == 255) ++white;
        else if (px[i] > 0) ++between;
    }
    EXPECT_GT(white, 100) << "the triangle was drawn";
    return between;
}

} // namespace

// Its own suite (a process of its own under ctest): Mesa keeps the first version override it
// reads for the process, and multisampling needs the driver's own OpenGL ES 3 version.
TEST(GLViewMultisample, AMultisampledFramebufferSmoothsEdgesAndNoneKeepsThemHard) {
    unsetenv("MESA_GLES_VERSION_OVERRIDE");
    const struct {
        bool activate;
        unsigned level;
        int samples; // when the driver offers 4 (llvmpipe does)
    } cases[] = {{false, 2, 0}, {true, 0, 0}, {true, 3, 0}, {true, 1, 2}, {true, 2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.activate ? " on" : " off"));
        GLView view;
        std::string error;
        ASSERT_TRUE(view.init(64, 64, false, error)) << error;
        view.requestedDepthBits = 16;
        view.requestedStencilBits = 8;
        view.activateMSAA = c.activate;
        view.desiredMSAA = c.activate ? desiredSamplesForLevel(c.level) : 0;
        ASSERT_TRUE(view.createFrameBuffer());
        // A driver that offers fewer samples gives at most its own; one with none draws
        // single-sample.
        const int offered = offeredSamples();
        const int want = c.samples > 0 && offered >= 2 ? std::min(c.samples, offered) : 0;
        if (want > 0)
            EXPECT_GE(view.samples(), want) << "the driver may give more than asked";
        else
            EXPECT_EQ(view.samples(), 0);
        EXPECT_EQ(view.drawFramebuffer() != 0, want > 0) << "drawn into the multisampled framebuffer";
        EXPECT_GE(view.actualStencilBits(), 8) << "the depth and stencil asked for come with the samples";
        const int smoothed = smoothedEdgePixels(view);
        if (want > 0)
            EXPECT_GT(smoothed, 20) << "the slanted edges are smoothed";
        else
            EXPECT_EQ(smoothed, 0) << "single-sample edges are hard";
        // Made again (the same requests), the framebuffer keeps its samples, and a frame is
        // resolved again after presenting.
        const int samples = view.samples();
        ASSERT_TRUE(view.createFrameBuffer());
        EXPECT_EQ(view.samples(), samples);
        EXPECT_EQ(smoothedEdgePixels(view) > 20, want > 0);
    }
}

TEST(SystemInfo, ReadsKernelAndClockAndKeepsAValidModel) {
    KernelIdentification k;
    ASSERT_TRUE(readKernelIdentification(k));
    EXPECT_FALSE(k.version.empty());
    EXPECT_EQ(k.systemName, "Linux");
    unsigned rate = 0;
    EXPECT_TRUE(readClockTickRate(rate));
    EXPECT_GT(rate, 0u);

    EXPECT_EQ(deviceModelName(), "iPad3,1");
    setDeviceModelName("iPad2,1");
    EXPECT_EQ(deviceModelName(), "iPad2,1");
    setDeviceModelName("");
    EXPECT_EQ(deviceModelName(), "iPad3,1");
}

}  // namespace gl_view_test
