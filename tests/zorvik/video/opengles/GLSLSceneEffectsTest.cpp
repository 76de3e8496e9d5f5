// The built-in effects of content/effects built for the OpenGL ES 2.0 driver family: every pass
// program is compiled, linked and reflected by the GLSL shader manager on Mesa, and a textured
// effect draws its texture through the uniform uploader.
#include "zorvik/video/opengles/GLSLTestSupport.h"

#include "zorvik/collada/SceneTestSupport.h"

#include "collada/CColladaDatabase.h"
#include "video/CMaterialRenderer.h"
#include "video/EVertexAttributes.h"

// Everything below stays inside this file when unity builds join test files.
namespace glsl_scene_effects_test {

using namespace glsltest;

namespace {

class GLSLSceneEffects : public GLSLFixture {
protected:
    void SetUp() override {
        GLSLFixture::SetUp();
        Files = new collada::CResFileManager(nullptr);
    }
    void TearDown() override {
        if (Files) Files->drop();
        GLSLFixture::TearDown();
    }
    collada::CResFileManager* Files = nullptr;
};

} // namespace

TEST_F(GLSLSceneEffects, EveryBuiltInPassCompilesThroughTheManagerAndATexturedEffectDraws) {
    writeFile("glsl.config", "");
    writeFile("DefaultEffects.bdae", scenetest::compileContentEffects("DefaultEffects"));
    collada::CColladaDatabase database(Folder.file("DefaultEffects.bdae").c_str());
    ASSERT_GT(database.getEffectCount(), 0u);

    for (u32 e = 0; e < database.getEffectCount(); ++e) {
        const collada::SEffect* effect = database.getEffect(e);
        SCOPED_TRACE(effect->Name);
        boost::intrusive_ptr<CMaterialRenderer> renderer = database.constructEffect(Driver, effect->Name.c_str());
        ASSERT_TRUE(renderer);
        for (u8 t = 0; t < renderer->getTechniqueCount(); ++t)
            for (u8 p = 0; p < renderer->getTechniques()[t].PassCount; ++p) {
                const SRenderPass* pass = renderer->getPass(t, p);
                ASSERT_NE(pass, nullptr);
                const auto* program = dynamic_cast<const CGLSLShader*>(pass->Shader.get());
                ASSERT_NE(program, nullptr);
                EXPECT_STRNE(program->getName().c_str(), "Pink Bad Shader");
                EXPECT_NE(program->getGLProgram(), 0u);
                EXPECT_TRUE(program->isReflected());
            }
    }
    for (const auto& line : Log.lines()) EXPECT_LT(line.level, 3) << line.text;

    // Texture times the vertex colour (white), its texture matrix the identity by default.
    boost::intrusive_ptr<CMaterialRenderer> renderer = database.constructEffect(Driver, "Unlit Textured No Depth");
    ASSERT_TRUE(renderer);
    auto material = CMaterial::allocate(renderer, "textured");
    boost::intrusive_ptr<CGLTestTexture> texture(new CGLTestTexture(GL, "t", ETT_2D, SColor(51, 102, 153, 255)), false);
    ASSERT_TRUE(material->setParameter(renderer->getParameterID("texture0"), 0, boost::intrusive_ptr<ITexture>(texture)));
    const SRenderPass& pass = *renderer->getPass(0, 0);
    const auto& program = static_cast<const CGLSLShader&>(*pass.Shader);
    GL.UseProgram(program.getGLProgram());
    u32 unit = 0;
    Driver->Uploader.uploadPassParameters(pass, material.get(), unit);
    unit = 0;
    Driver->Uploader.uploadDrawParameters(pass, material.get(), unit);
    Driver->Uploader.uploadAutomatic(pass.Shader.get(), nullptr, nullptr);
    for (u8 i = 0; i < program.getVertexAttributeCount(); ++i)
        if (program.getVertexAttributes()[i].Attribute == EVA_COLOR0)
            GL.VertexAttrib4f(program.getVertexAttributes()[i].Location, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(pixelNear(drawQuad(program), {51, 102, 153, 255}));
    ASSERT_EQ(Driver->Bound.size(), 1u);
    EXPECT_EQ(Driver->Bound[0].Texture, texture.get());
}

}  // namespace glsl_scene_effects_test
