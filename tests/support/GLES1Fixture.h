// A headless Mesa OpenGL ES 1.1 context of Width x Height and the fixed-function driver made on
// it, for the drawing tests of every suite. SetUp makes both (a fatal failure when Mesa cannot);
// TearDown drops the driver before the context, so a fixture that made engine objects on the
// driver releases them first and then calls GLES1Fixture::TearDown.
#pragma once

#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "video/opengles/COpenGLES1Driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qxtest {

template <int W, int H>
class GLES1Fixture : public ::testing::Test {
protected:
    static constexpr int Width = W;
    static constexpr int Height = H;

    void SetUp() override {
        std::string error;
        Context = gles2test::makeGLES1Context(Width, Height, error);
        ASSERT_TRUE(Context) << error;
        Driver = zorvik::video::COpenGLES1Driver::create(nullptr, {Width, Height}, Context.get());
        ASSERT_TRUE(Driver);
    }
    void TearDown() override {
        releaseDriver();
        Context.reset();
    }
    // The driver dropped ahead of TearDown (for fixtures that release more after it).
    void releaseDriver() {
        if (Driver) Driver->drop();
        Driver = nullptr;
    }
    // The pixel at (x, y), y counted from the top.
    gles2test::Pixel pixel(int x, int y) { return gles2test::readPixel(*Context, x, y); }

    std::unique_ptr<platform::gl::IGLContext> Context;
    zorvik::video::COpenGLES1Driver* Driver = nullptr;
};

} // namespace qxtest
