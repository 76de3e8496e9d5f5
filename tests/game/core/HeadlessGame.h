// A game on a small off-screen OpenGL ES 2.0 device over the sample content, for tests that run
// the game object.
#pragma once

#include "core/Game.h"
#include "core/GameAccessors.h"

#include "support/TestSupport.h"

#include "zorvikTask.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

class HeadlessGame {
public:
    // Sets the screen, the driver and the resource path a following Game::Create uses.
    void Prepare() {
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
        m_startDir = std::filesystem::current_path();
        sScreenWidth = m_width;
        sScreenHeight = m_height;
        sDriverType = 1;
        SetResourcePath(qxtest::binaryDir() + "/content");
    }
    // Destroys the game and puts back the task queue, the working folder and the resource path.
    void Release() {
        Game::Destroy();
        zorvik::task::CTaskQueue::instance().reset();
        std::filesystem::current_path(m_startDir);
        SetResourcePath("");
    }

    // The screen of the next Prepare (64 × 48 unless set).
    void SetScreenSize(int width, int height) {
        m_width = width;
        m_height = height;
    }

private:
    std::filesystem::path m_startDir;
    int m_width = 64;
    int m_height = 48;
};

// A fixture with a headless game prepared and the engine's log recorded.
class HeadlessGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_logger.install();
        m_game.Prepare();
    }
    void TearDown() override {
        m_game.Release();
        m_logger.uninstall();
    }

    qxtest::RecordingLogger m_logger;
    HeadlessGame m_game;
};
