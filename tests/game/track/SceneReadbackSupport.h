#pragma once
// One frame of a scene manager drawn off-screen and read back, for the camera and menu-scene GL
// tests (the frame's size is the camera fixture's screen).
#include "render/GameSceneManager.h"

#include "scene/CSceneManager.h"
#include "video/IVideoDriver.h"

#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace scenecamtest {

using Rgb = std::array<int, 3>;

class FrameReadback {
public:
    FrameReadback(int width, int height) : m_width(width), m_height(height) {}

    // Clears to `clear`, draws the scene from its active camera (the game's draw when the manager
    // is the game's) and reads the frame back.
    void draw(zorvik::video::IVideoDriver* driver, zorvik::scene::CSceneManager* manager, const Rgb& clear) {
        driver->beginScene();
        driver->setClearColor(zorvik::video::SColor(clear[0], clear[1], clear[2], 255));
        driver->clearBuffers(zorvik::video::ECB_ALL);
        if (auto* game3d = dynamic_cast<GameSceneManager*>(manager))
            game3d->drawAll(nullptr, false, false, true);
        else
            manager->drawAll();
        m_pixels.assign(static_cast<size_t>(m_width) * m_height * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
        driver->endScene();
    }

    // The pixel at (x, y), y from the top.
    Rgb at(int x, int y) const {
        const unsigned char* p = &m_pixels[(static_cast<size_t>(m_height - 1 - y) * m_width + x) * 4];
        return {p[0], p[1], p[2]};
    }

private:
    int m_width, m_height;
    std::vector<unsigned char> m_pixels;
};

inline ::testing::AssertionResult NearRgb(const Rgb& a, const Rgb& e, int tolerance) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - e[c]) > tolerance)
            return ::testing::AssertionFailure() << "(" << a[0] << ", " << a[1] << ", " << a[2] << ") expected ("
                                                 << e[0] << ", " << e[1] << ", " << e[2] << ")";
    return ::testing::AssertionSuccess();
}

} // namespace scenecamtest
