// The menu layer drawing on Mesa (OpenGL ES 2.0, off-screen) for the read-back tests: a context and
// its driver of the test's size, the Flash player's effect in the driver's folder, the layer
// started on the driver, and a folder for the test's movies. TearDown shuts the layer down before
// the driver goes; a fixture that keeps menus or scenes of its own lets them go first.
#pragma once

#include "Externals/SwfPlayer/RenderHandlerTestSupport.h"
#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "menufx/RenderFX.h"

#include "swfplayer/render_handler.h"

#include <gtest/gtest.h>

#include <memory>

namespace menutest {

class MenuGLFixture : public gles2test::GLES2Fixture {
protected:
    // Makes all of it for a screen of width x height; a fatal failure when a step fails.
    void startMenuLayer(int width, int height) {
        m_screen = {width, height};
        ASSERT_NO_FATAL_FAILURE(makeContext(width, height));
        ASSERT_TRUE(makeDriver(m_screen));
        Effects = rendertest::installEffects(Folder);
        RenderFX::InitRecord init;
        init.videoDriver = Driver;
        ASSERT_NE(RenderFX::Initialize(init), nullptr);
        ASSERT_NE(swfplayer::get_render_handler(), nullptr);
    }

    void TearDown() override {
        RenderFX::Shutdown();
        Effects.reset();
        GLES2Fixture::TearDown();
    }

    // One frame of the menu over the whole screen, cleared black first.
    void draw(RenderFX& menu) {
        menu.SetViewport(0, 0, m_screen.Width, m_screen.Height);
        Driver->beginScene();
        Driver->setClearColor(zorvik::video::SColor(0, 0, 0, 255));
        Driver->clearBuffers(zorvik::video::ECB_ALL);
        menu.Render();
        Driver->endScene();
    }

    std::unique_ptr<scenetest::CContentEffects> Effects;
    qxtest::TempDir Movies;

private:
    zorvik::core::dimension2di m_screen;
};

} // namespace menutest
