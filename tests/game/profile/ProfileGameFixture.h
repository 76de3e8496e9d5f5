// A game object on a small off-screen device with its documents in a temporary folder, for the
// profile tests that run the unlocks and trophies inside the game.
#pragma once

#include "core/Game.h"
#include "platform/device/Documents.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

class ProfileGameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
        platform::device::setDocumentsPath(Documents.path().string());
        sScreenWidth = 64;
        sScreenHeight = 48;
        Game::Create();
        game = Game::GetInstance();
        ASSERT_NE(game, nullptr);
    }
    void TearDown() override {
        Game::Destroy();
        platform::device::setDocumentsPath("");
    }

    qxtest::TempDir Documents;
    Game* game = nullptr;
};
