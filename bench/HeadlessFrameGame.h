// The headless application of the benchmarks that draw whole frames: made on the sample content
// of the build with a new documents folder, a fixed frame step and the graphics detail's step,
// in an off-screen target of the given size; on the desktop OpenGL context of the fragment counts
// when counting (the game's OpenGL ES shaders on it), else on OpenGL ES.
#pragma once

#include "app/GameApp.h"
#include "core/Game.h"
#include "core/GameAccessors.h"
#include "core/GameEffects.h"
#include "core/StateStack.h"

#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"
#include "platform/gl/GLContext.h"
#include "zorvikTask.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace benchsupport {

struct HeadlessFrameGame {
    int step, width, height;
    bool counting;
    // Empty when the game runs on the step.
    std::string error;
    std::filesystem::path startDir = std::filesystem::current_path();
    std::filesystem::path documents;

    HeadlessFrameGame(const char* name, int detailStep, int w, int h, bool count, int frameMs)
        : step(detailStep), width(w), height(h), counting(count) {
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
        platform::gl::setHeadlessDesktopGL(counting);
        if (counting)
            setenv("force_glsl_version", "130", 1);
        else
            unsetenv("force_glsl_version");
        documents = std::filesystem::temp_directory_path() /
                    (std::string(name) + "-" + std::to_string(static_cast<long>(getpid())));
        std::error_code ec;
        std::filesystem::remove_all(documents, ec);
        std::filesystem::create_directories(documents, ec);
        platform::device::setDocumentsPath(documents.string());
        platform::device::setBundlePath(QX_CONTENT_DIR);
        SetResourcePath(QX_CONTENT_DIR);
        SetFixedFrameMs(frameMs);
        CreateGameApp("bench", QX_CONTENT_DIR, 1, 0, width, height);
        Game* game = Game::GetInstance();
        if (!game || !game->GetDevice() || !GetGameApp()) {
            error = "no headless game";
            return;
        }
        if (!ApplyGraphicsDetail(step)) error = "no graphics detail step " + std::to_string(step);
    }
    ~HeadlessFrameGame() {
        DestroyGameApp();
        Game::Destroy();
        zorvik::task::CTaskQueue::instance().reset();
        std::filesystem::current_path(startDir);
        SetResourcePath("");
        SetFixedFrameMs(0);
        platform::gl::setHeadlessDesktopGL(false);
        unsetenv("force_glsl_version");
        platform::device::setDocumentsPath("");
        platform::device::setBundlePath("");
        std::error_code ec;
        std::filesystem::remove_all(documents, ec);
    }
    HeadlessFrameGame(const HeadlessFrameGame&) = delete;
    HeadlessFrameGame& operator=(const HeadlessFrameGame&) = delete;

    int Id() {
        Game* game = Game::GetInstance();
        return game && game->GetStateStack() ? game->GetStateStack()->GetCurrentId() : -1;
    }
    // The application's whole frame, its drawing finished.
    void Frame() {
        GetGameApp()->Update();
        glFinish();
    }
};

} // namespace benchsupport
