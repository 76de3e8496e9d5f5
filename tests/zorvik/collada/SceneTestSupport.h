// Fixtures of the scene-file tests: scene files compiled by the content tool's writer library
// (from content/effects or from inline sources), and an engine set-up with a resource-file
// manager, a null driver and a recording logger.
#pragma once

#include "collada/CResFileManager.h"
#include "scene/EffectCompiler.h"
#include "scene/SceneCompiler.h"
#include "scene/SceneFileWriter.h"
#include "support/TestSupport.h"
#include "video/CNullDriver.h"
#include "zorvikCleanup.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace scenetest {

using namespace zorvik;

// The scene file of content/effects/<name>.json.
inline std::string compileContentEffects(const std::string& name) {
    qxtools::scene::SceneFileWriter writer;
    std::string error;
    const std::string path = qxtest::sourceDir() + "/content/effects/" + name + ".json";
    EXPECT_TRUE(qxtools::scene::compileEffectFile(path, writer, &error)) << error;
    return writer.finish();
}

// A JSON text parsed (a failure fails the test).
inline Json::Value parseJson(const std::string& json) {
    Json::Value source;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(json);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &source, &errors)) << errors;
    return source;
}

// The scene file of an inline source (GLSL given inline as {"name", "source"} stages).
inline std::string compileEffects(const std::string& json) {
    const Json::Value source = parseJson(json);
    qxtools::scene::SceneFileWriter writer;
    std::string error;
    EXPECT_TRUE(qxtools::scene::compileEffectSource(source, ".", writer, &error)) << error;
    return writer.finish();
}

// The scene file of an inline scene description (meshes, nodes, animation, effects).
inline std::string compileScene(const std::string& json) {
    const Json::Value source = parseJson(json);
    qxtools::scene::SceneFileWriter writer;
    std::string error;
    EXPECT_TRUE(qxtools::scene::compileSceneSource(source, ".", writer, &error)) << error;
    return writer.finish();
}

// Engine set-up every scene-file test runs in.
class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        initCleanupCallbacks();
        Manager = new collada::CResFileManager(nullptr);
        Driver = new video::CNullDriver(nullptr, core::dimension2di(64, 64));
    }
    void TearDown() override {
        Driver->drop();
        Manager->drop();
        const size_t before = Log.lines().size();
        runCleanupCallbacks();
        // Nothing the test made may outlive the engine's stop (shared strings, arena blocks).
        for (size_t i = before; i < Log.lines().size(); ++i)
            ADD_FAILURE() << "at engine stop: " << Log.lines()[i].text << " " << Log.lines()[i].hint;
    }

    // Writes the bytes into the temporary folder and returns the path.
    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::string path = Temp.file(name);
        qxtest::writeFileBytes(path, bytes);
        return path;
    }

    qxtest::RecordingLogger Log;
    qxtest::TempDir Temp;
    collada::CResFileManager* Manager = nullptr;
    video::CNullDriver* Driver = nullptr;
};

} // namespace scenetest
