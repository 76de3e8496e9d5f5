// Shared by the GUI tests that draw on the OpenGL ES 2.0 driver (Mesa, headless) and read back:
// an engine device on the fixture's driver and context, a fixture that makes one, and colour
// helpers for blended fills and for finding a colour in the frame.
#pragma once

#include "GUITestSupport.h"

#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "video/CGLSLShaderManager.h"
#include "os.h"

namespace guitest {

// A device whose driver is the OpenGL ES 2.0 driver on the given context and dispatch table; its
// working folder holds the built-in effects and an empty GLSL configuration. Texture mipmaps stay
// on only when asked for.
class CGLDevice : public CTestDevice {
public:
    CGLDevice(platform::gl::IGLContext* context, const video::SGLDispatch* gl, const std::string& folder,
              const core::dimension2di& size, bool mipmaps) {
        qxtest::writeFileBytes(folder + "/DefaultEffects.bdae", scenetest::compileContentEffects("DefaultEffects"));
        qxtest::writeFileBytes(folder + "/glsl.config", "");
        getFileSystem()->changeWorkingDirectoryTo(folder.c_str());
        getFileSystem()->addFolderFileArchive(folder.c_str());
        video::COpenGLES2Driver* driver = video::COpenGLES2Driver::create(this, size, context, gl);
        if (driver) {
            if (!mipmaps) driver->setOption(video::EDO_TEXTURE_MIPMAPS, false);
            static_cast<video::CGLSLShaderManager*>(driver->getShaderManager())->setFileSystem(getFileSystem());
        }
        setVideoDriver(driver);
        createGuiAndScene();
    }
};

// The colour as a read-back pixel; alpha is not compared.
inline gles2test::Pixel rgb(video::SColor c) { return {c.r, c.g, c.b, 0}; }

// Source-over blending of a fill onto what the pixel held, colour channels only.
inline gles2test::Pixel over(const gles2test::Pixel& below, video::SColor c) {
    const double a = c.a / 255.0;
    return {static_cast<int>(c.r * a + below[0] * (1 - a) + 0.5), static_cast<int>(c.g * a + below[1] * (1 - a) + 0.5),
            static_cast<int>(c.b * a + below[2] * (1 - a) + 0.5), 0};
}

// Red, green and blue within the tolerance; alpha is not compared.
inline ::testing::AssertionResult rgbNear(const gles2test::Pixel& actual, const gles2test::Pixel& expected,
                                          int tolerance = 2) {
    return gles2test::pixelNear(actual, gles2test::Pixel{expected[0], expected[1], expected[2], actual[3]}, tolerance);
}

// A context and a device on it; the device goes before the context does, and the virtual clock
// is reset after it.
class GUIGLFixture : public gles2test::GLES2Fixture {
protected:
    void startDevice(int width, int height, bool mipmaps = false) {
        ASSERT_NO_FATAL_FAILURE(makeContext(width, height));
        Device = qxtest::adopt(
            new CGLDevice(Context.get(), &Recorder->dispatch(), Folder.path().string(), {width, height}, mipmaps));
        ASSERT_NE(Device->getVideoDriver(), nullptr);
        Env = Device->getGUIEnvironment();
        ASSERT_NE(Env, nullptr);
    }
    void TearDown() override {
        Device.reset();
        os::Timer::resetForTesting();
        GLES2Fixture::TearDown();
    }
    // Stops the virtual clock at the time.
    static void at(u32 ms) {
        os::Timer::setVirtualTime(ms);
        os::Timer::pauseVirtual();
    }
    // Clears to the colour and runs the drawing inside one 2D pass.
    template <typename F>
    void frame(F&& draw, video::SColor clear = video::SColor(0, 0, 0, 255)) {
        video::IVideoDriver* driver = Device->getVideoDriver();
        driver->setClearColor(clear);
        driver->clearBuffers(video::ECB_ALL);
        driver->begin2D();
        draw();
        driver->end2D();
    }
    // The whole GUI drawn on black.
    void drawAll() {
        frame([this] { Env->getRootGUIElement()->draw(); });
    }
    // The pixel where the drawing alone puts it, on black.
    template <typename F>
    gles2test::Pixel alone(F&& draw, int x, int y) {
        frame(draw);
        return pixel(x, y);
    }
    // Whether some pixel of the rectangle shows the colour (glyph pixels of a text).
    bool shows(const core::recti& r, video::SColor c) {
        for (int y = r.UpperLeftCorner.Y; y < r.LowerRightCorner.Y; ++y)
            for (int x = r.UpperLeftCorner.X; x < r.LowerRightCorner.X; ++x)
                if (rgbNear(pixel(x, y), rgb(c), 8)) return true;
        return false;
    }

    qxtest::io::ProcessStateGuard Guard;
    boost::intrusive_ptr<CGLDevice> Device;
    IGUIEnvironment* Env = nullptr;
};

} // namespace guitest
