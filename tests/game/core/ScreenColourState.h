// The game's video driver, and a menu state that fills its whole target with one colour per screen.
#pragma once

#include "core/Game.h"
#include "core/ScreenFader.h"

#include "IDevice.h"
#include "video/IVideoDriver.h"

namespace app_gl_test {

inline zorvik::video::IVideoDriver* gameDriver() {
    Game* game = Game::GetInstance();
    return game && game->GetDevice() ? game->GetDevice()->getVideoDriver() : nullptr;
}

// Draws its frame over the whole current target: green on the external display, blue on the device.
class ScreenColourState : public BaseState {
public:
    const char* GetName() override { return "BaseState"; }
    void Enter() override {}
    void Exit(bool) override {}
    void Render() override {
        const bool external = Game::GetInstance()->m_bExternalScreenPass;
        DrawFullScreenColourQuad(gameDriver(), external ? 0xFF00FF00u : 0xFF0000FFu);
    }
};

} // namespace app_gl_test
