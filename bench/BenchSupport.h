// Material set-up shared by the benchmarks that draw on the null driver.
#pragma once

#include "video/CMaterialRendererManager.h"
#include "video/IShader.h"
#include "video/IVideoDriver.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace benchsupport {

using namespace zorvik;
using namespace zorvik::video;

// A shader reading positions, with one constant "Tint".
class CBenchShader : public IShader {
public:
    CBenchShader(IVideoDriver* driver, const c8* name) : IShader(0, name, driver) {
        allocateBlock(1, 1, 0);
        m_vertexAttributes[0].Attribute = EVA_POSITION;
        m_vertexAttributes[0].Location = 0;
        setVertexAttributeMask(1u << EVA_POSITION);
        SShaderParameter& tint = *getParameter(0, 0);
        tint.Name = core::SSharedString("Tint");
        tint.Semantic = ESPT_CONSTANT;
        tint.ValueType = ESPVT_FLOAT4;
    }
    void releaseResources() override {}
};

// A one-pass renderer of that shader under name, blending or not.
inline boost::intrusive_ptr<CMaterialRenderer> makeBenchRenderer(IVideoDriver* driver, const c8* name, bool blend) {
    boost::intrusive_ptr<IShader> shader(new CBenchShader(driver, name), false);
    driver->getShaderManager()->addShader(shader);
    CMaterialRendererManager& renderers = *driver->getMaterialRendererManager();
    renderers.beginMaterialRenderer(name, true);
    renderers.beginTechnique(nullptr, false);
    SRenderState state;
    state.setBlendEnable(blend);
    renderers.addRenderPass(shader, state);
    renderers.endTechnique(true, 0);
    return renderers.getMaterialRenderer(renderers.endMaterialRenderer());
}

// The render-list benchmarks' sixteen materials: twelve solid (0 to 11) and four blending (12 to
// 15), each with its own tint.
inline std::vector<boost::intrusive_ptr<CMaterial>> makeBenchMaterials(IVideoDriver* driver) {
    const auto solid = makeBenchRenderer(driver, "BenchSolid", false);
    const auto blend = makeBenchRenderer(driver, "BenchBlend", true);
    std::vector<boost::intrusive_ptr<CMaterial>> materials;
    for (u32 i = 0; i < 16; ++i) {
        materials.push_back(CMaterial::allocate(i < 12 ? solid : blend, "bench"));
        materials.back()->setParameter(0, 0, core::vector4df(f32(i) / 16.f, 0.f, 0.f, 1.f));
    }
    return materials;
}

} // namespace benchsupport
