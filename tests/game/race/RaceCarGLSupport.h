// The race car's world over a real OpenGL ES 2.0 driver (Mesa, headless) of a small frame.
#pragma once

#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "game/race/RaceCarTestSupport.h"

#include "collada/CResFileManager.h"

namespace racecartest {

template <int FrameWidth, int FrameHeight>
class RaceCarGLFixture : public gles2test::GLES2Fixture, public RaceCarWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(makeContext(FrameWidth, FrameHeight));
        ASSERT_TRUE(makeDriver({FrameWidth, FrameHeight}));
        Manager = new collada::CResFileManager(nullptr);
        ASSERT_NO_FATAL_FAILURE(RaceCarWorld::SetUp(Driver, Manager));
    }
    void TearDown() override {
        RaceCarWorld::TearDown();
        if (Manager) Manager->drop();
        Manager = nullptr;
        GLES2Fixture::TearDown();
        runCleanupCallbacks();
    }

    collada::CResFileManager* Manager = nullptr;
};

} // namespace racecartest
