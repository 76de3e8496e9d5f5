// Material set-up shared by the benchmarks that draw on the null driver.
#pragma once

#include "video/CMaterialRendererManager.h"
#include "video/IShader.h"
#include "video/IVideoDriver.h"

#include <boost/intrusive_ptr.hpp>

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

} // namespace benchsupport
