// Fixtures for the material and renderer tests: a test driver with a generic shader manager and
// the driver's global parameters, shaders reflected from uniform names the way the GLSL reflection
// does it, and small renderer builds.
#pragma once

#include "zorvik/video/DriverTestSupport.h"
#include "support/TestSupport.h"
#include "video/CGenericShaderManager.h"
#include "video/CGlobalMaterialParameterManager.h"
#include "video/CMaterial.h"
#include "video/CMaterialRendererManager.h"
#include "video/IShader.h"
#include "video/ShaderNameMaps.h"
#include "zorvikCleanup.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace materialtest {

using namespace zorvik;
using namespace zorvik::video;

// The test driver with a generic shader manager, a chosen driver type and the global parameters
// a driver's initialisation adds (8 dynamic lights).
class CMaterialTestDriver : public drivertest::CTestDriver {
public:
    explicit CMaterialTestDriver(E_DRIVER_TYPE type = EDT_NULL, u32 dynamicLights = 8)
        : drivertest::CTestDriver(new CGenericShaderManager()), m_type(type) {
        initGlobalParameters(dynamicLights, dynamicLights, 8);
    }
    E_DRIVER_TYPE getDriverType() const override { return m_type; }
    void onMaterialReleased(CMaterial* material) override {
        ++MaterialsReleased;
        IVideoDriver::onMaterialReleased(material);
    }

    // The driver's technique remapping arrays, one per technique map id.
    void setTechniqueMaps(u8** maps) { m_techniqueMap.TechniqueMaps = maps; }

    CMaterialRendererManager& renderers() { return *getMaterialRendererManager(); }
    CGlobalMaterialParameterManager& globals() { return *getGlobalMaterialParameterManager(); }
    int MaterialsReleased = 0;

private:
    E_DRIVER_TYPE m_type;
};

class CTestShader : public IShader {
public:
    CTestShader(u16 id, const c8* name, IVideoDriver* driver) : IShader(id, name, driver) {}
    void releaseResources() override {}
};

struct SParam {
    const c8* Name;
    u8 ValueType;
    u32 ArraySize = 1;
};

// A shader whose stage-0 parameters are typed from their names as a linked GLSL program's are
// (unknown names: texture for samplers, constant otherwise), with the automatic ones moved first;
// stage 1 takes the second list. Registered in the driver's shader manager.
inline boost::intrusive_ptr<IShader> makeShader(IVideoDriver* driver, const c8* name, std::initializer_list<SParam> stage0,
                                                std::initializer_list<SParam> stage1 = {}) {
    boost::intrusive_ptr<IShader> shader(new CTestShader(0, name, driver), false);
    shader->allocateBlock(0, static_cast<u16>(stage0.size()), static_cast<u16>(stage1.size()));
    const std::initializer_list<SParam>* lists[2] = {&stage0, &stage1};
    for (u32 stage = 0; stage < 2; ++stage) {
        u16 i = 0;
        for (const SParam& p : *lists[stage]) {
            SShaderParameter& record = *shader->getParameter(stage, i++);
            record.Name = core::SSharedString(p.Name);
            u16 type = getShaderParameterTypeFromName(p.Name);
            if (type == ESPT_NONE) type = isSamplerValueType(p.ValueType) ? ESPT_TEXTURE : ESPT_CONSTANT;
            record.Semantic = type;
            record.ValueType = p.ValueType;
            record.SubID = getShaderParameterSubIDFromName(p.Name, type);
            record.ArraySize = p.ArraySize;
        }
        if (shader->getParameterCount(stage))
            shader->setAutomaticParameterCount(
                stage, partitionAutomaticShaderParameters(shader->getParameters(stage), shader->getParameterCount(stage)));
    }
    shader->updateLowestLightIndex();
    driver->getShaderManager()->addShader(shader);
    return shader;
}

// Index of the named parameter in the stage, failing the test when absent.
inline u16 paramIndex(const boost::intrusive_ptr<IShader>& shader, const c8* name, u32 stage = 0) {
    for (u16 i = 0; i < shader->getParameterCount(stage); ++i)
        if (std::string(shader->getParameter(stage, i)->Name.c_str()) == name) return i;
    ADD_FAILURE() << "no shader parameter " << name;
    return 0xFFFF;
}

// Builds a renderer of one technique with one pass per shader, bound automatically.
inline u16 buildSimple(CMaterialRendererManager& m, const c8* name,
                       std::initializer_list<boost::intrusive_ptr<IShader>> passes, u16 materialLights = 0) {
    if (!m.beginMaterialRenderer(name, true)) return m.endMaterialRenderer();
    m.beginTechnique(nullptr, false);
    for (const auto& shader : passes) m.addRenderPass(shader, SRenderState());
    m.endTechnique(true, materialLights);
    return m.endMaterialRenderer();
}

// Every test runs with the engine's shared-string table and a recording logger.
class MaterialFixture : public ::testing::Test {
protected:
    void SetUp() override {
        initCleanupCallbacks();
        Driver = new CMaterialTestDriver();
    }
    void TearDown() override {
        Driver->drop();
        Driver = nullptr;
    }

    CMaterialRendererManager& renderers() { return Driver->renderers(); }

    qxtest::RecordingLogger Log;
    CMaterialTestDriver* Driver = nullptr;
};

} // namespace materialtest
