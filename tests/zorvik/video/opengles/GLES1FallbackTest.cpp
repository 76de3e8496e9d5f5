// A context on which the OpenGL ES 2.0 driver cannot run makes the device fall back to the
// OpenGL ES 1.1 driver on a new 1.1 context, which then draws.
#include "CLinuxDevice.h"
#include "platform/device/GLView.h"
#include "support/TestSupport.h"
#include "video/IVideoDriver.h"
#include "video/OpenGLESDriver.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace gles1_fallback_test {

using namespace zorvik;

namespace {

// No GLSL ES: the 2.0 driver refuses the context.
const char* withoutGLSL(u32 name, const char* value, void*) {
    return name == GL_SHADING_LANGUAGE_VERSION ? nullptr : value;
}

} // namespace

TEST(GLES1Fallback, DeviceFallsBackToES11DriverAndDraws) {
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    qxtest::RecordingLogger log;
    log.install();
    video::setGLStringFilter(&withoutGLSL, nullptr);
    SDeviceCreationParameters p;
    p.driverType = 1;
    p.windowWidth = 32;
    p.windowHeight = 16;
    p.stencil = true;
    p.depthBits = 24;
    IDevice* device = createLinuxDevice(p);
    video::setGLStringFilter(nullptr, nullptr);
    ASSERT_NE(device, nullptr);
    video::IVideoDriver* driver = device->getVideoDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->getDriverType(), video::EDT_OGLES1);
    auto* view = static_cast<CLinuxDevice*>(device)->getView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isES2());

    driver->beginScene();
    driver->setClearColor(video::SColor(0, 255, 0, 255));
    driver->clearBuffers(video::ECB_COLOR | video::ECB_DEPTH);
    driver->endScene();
    std::vector<unsigned char> px;
    ASSERT_TRUE(view->context()->readPixels(px));
    ASSERT_EQ(px.size(), 32u * 16u * 4u);
    EXPECT_EQ(px[px.size() / 2], 0);
    EXPECT_EQ(px[px.size() / 2 + 1], 255);
    device->drop();
    log.uninstall();
}

}  // namespace gles1_fallback_test
