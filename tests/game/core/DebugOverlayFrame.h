// An off-screen game frame for the 2D overlay tests: the headless game's driver, released however
// the test ends, and the frame read back in screen coordinates.
#pragma once

#include "game/core/HeadlessGame.h"

#include "IDevice.h"
#include "video/C2DRenderer.h"
#include "video/IVideoDriver.h"

#include <GLES2/gl2.h>

#include <array>
#include <vector>

class OverlayFrame {
public:
    OverlayFrame() {
        m_headless.Prepare();
        Game::Create();
        Game* game = Game::GetInstance();
        zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
        driver = device ? device->getVideoDriver() : nullptr;
        if (driver && driver->get2DRenderer()) {
            // The built-in 2D materials come from the sample content's DefaultEffects.bdae, which
            // the game's file index names.
            game->Init();
            driver->get2DRenderer()->ensureMaterials();
            has2DMaterial = driver->get2DRenderer()->getSolidMaterial() != nullptr;
        }
    }
    ~OverlayFrame() { m_headless.Release(); }

    // Clears the frame (colour and depth) and starts 2D drawing, as the game's frame does before
    // its overlays.
    void clear(float r, float g, float b) {
        GLboolean depthMask = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        glClearColor(r, g, b, 1.f);
        glClearDepthf(1.f);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The mask goes back to what the driver last set.
        glDepthMask(depthMask);
        driver->begin2D();
    }
    // Ends 2D drawing and reads the frame.
    void read() {
        driver->end2D();
        glFinish();
        width = sScreenWidth;
        height = sScreenHeight;
        m_pixels.assign(static_cast<size_t>(width * height * 4), 0);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    }
    // RGB at a screen point (y down).
    std::array<int, 3> at(int x, int y) const {
        const unsigned char* p = &m_pixels[static_cast<size_t>(((height - 1 - y) * width + x) * 4)];
        return {p[0], p[1], p[2]};
    }

    zorvik::video::IVideoDriver* driver = nullptr;
    bool has2DMaterial = false;
    int width = 0, height = 0;

private:
    HeadlessGame m_headless;
    std::vector<unsigned char> m_pixels;
};
