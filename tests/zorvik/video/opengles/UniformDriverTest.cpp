// Uniform upload inside the OpenGL ES 2.0 driver's own draw path, on the shared Mesa context of
// the GLSL tests: samplers without a texture draw the texture manager's not-found fallback of
// their type.
#include "zorvik/video/opengles/GLSLTestSupport.h"

#include "video/CVertexStreams.h"
#include "video/IBuffer.h"
#include "video/ITexture.h"
#include "video/opengles/COpenGLES2Driver.h"

#include <cstring>

// Everything below stays inside this file when unity builds join test files.
namespace uniform_driver_test {

using namespace glsltest;

namespace {

// Draws through a real COpenGLES2Driver made on the fixture's context and reads the middle pixel
// back. SetUp gives the driver's shader manager a file system over the test folder, material()
// writes a shader pair there and builds a one-pass material from it, and drawScreen() sends a quad
// through the driver's own draw calls. The test never sets the sampler's texture, so the pixel
// shows what the driver bound in its place, and the texture manager is then asked for that same
// texture.
class UniformDriver : public GLSLFixture {
protected:
    void SetUp() override {
        GLSLFixture::SetUp();
        Real = COpenGLES2Driver::create(nullptr, core::dimension2di(ScreenWidth, ScreenHeight), Context, &GL);
        ASSERT_TRUE(Real);
        io::IFileSystem* fs = nullptr;
        CEngineObjectFactory::getActive()->createFileSystem(fs);
        ASSERT_TRUE(fs);
        fs->addFolderFileArchive(Folder.path().string().c_str());
        static_cast<CGLSLShaderManager*>(Real->getShaderManager())->setFileSystem(fs);
        fs->drop();
        writeFile("glsl.config", "");
    }
    void TearDown() override {
        // The fixture's material reference goes before the driver is dropped. Real may still be
        // null here, because gtest runs TearDown even after a failed assertion in SetUp.
        Material = nullptr;
        if (Real) Real->drop();
        Real = nullptr;
        setCurrentGLDispatch(&GL);
        GLSLFixture::TearDown();
    }

    boost::intrusive_ptr<CMaterial> material(const std::string& name, const std::string& fragment) {
        writeFile(name + ".vsh", passThroughVertex());
        writeFile(name + ".fsh", fragment);
        auto* glsl = static_cast<CGLSLShaderManager*>(Real->getShaderManager());
        boost::intrusive_ptr<IShader> program =
            glsl->createShaderProgram(name.c_str(), (name + ".vsh").c_str(), nullptr, (name + ".fsh").c_str(), nullptr);
        EXPECT_TRUE(program);
        if (!program) return nullptr;
        CMaterialRendererManager& m = *Real->getMaterialRendererManager();
        SRenderState state;
        state.setCullEnable(false);
        state.setDepthTestEnable(false);
        // The renderer is registered under the same name as the program, so a test that builds
        // several materials has to pass a different name for each one.
        m.beginMaterialRenderer(name.c_str(), true);
        m.beginTechnique(nullptr, false);
        m.addRenderPass(program, state);
        m.endTechnique(true, 0);
        auto renderer = m.getMaterialRenderer(m.endMaterialRenderer());
        EXPECT_TRUE(renderer);
        return renderer ? CMaterial::allocate(renderer, name.c_str()) : nullptr;
    }

    // Clears, draws a full-screen strip of positions with the material and returns the centre.
    Pixel drawScreen(const boost::intrusive_ptr<CMaterial>& m) {
        // Strip order is top left, bottom left, top right, bottom right, with z 0: four vertices
        // of three floats, which gives the stride of 12 bytes used below.
        static const f32 corners[12] = {-1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0};
        void* data = IBuffer::allocateClientData(sizeof(corners));
        std::memcpy(data, corners, sizeof(corners));
        boost::intrusive_ptr<IBuffer> buffer;
        Real->createBuffer(buffer, EBT_VERTEX, EBU_STATIC, sizeof(corners), data, true);
        const u32 mask = getVertexAttributeMask(EVA_POSITION);
        auto streams = CVertexStreams::allocate(mask);
        SVertexStreamDescription description = {buffer.get(), 0, EVAVT_FLOAT, 3, 12};
        streams->setStreams(&description, mask, false);
        streams->setVertexCount(4);
        Real->setClearColor(SColor(0, 0, 0, 255));
        Real->clearBuffers(ECB_ALL);
        // This second reference keeps the material alive after the caller's loop variable is gone,
        // until the next draw or TearDown.
        Material = m;
        Real->setMaterial(m, 0, nullptr);
        Real->drawMeshBuffer(streams, SPrimitiveStream(nullptr, 0, 4, 0, 4, EIT_NONE, EPT_TRIANGLE_STRIP));
        // A draw may still be waiting in the driver's batch, so it is flushed before the pixel is
        // read.
        Real->flushBatch();
        return centrePixel();
    }

    COpenGLES2Driver* Real = nullptr;
    boost::intrusive_ptr<CMaterial> Material;
};

TEST_F(UniformDriver, SamplerWithoutTextureDrawsTheNotFoundFallbackOfItsType) {
    const struct {
        const char* what;
        const char* declaration;
        const char* lookup;
        E_TEXTURE_TYPE type;
    } cases[] = {
        {"2D", "uniform sampler2D uMap;", "texture2D(uMap, vec2(0.5))", ETT_2D},
        {"cube map", "uniform samplerCube uMap;", "textureCube(uMap, vec3(0.0, 0.0, 1.0))", ETT_CUBE_MAP},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = material("Fallback" + std::to_string(n++), fragmentWriting(c.declaration, c.lookup));
        ASSERT_TRUE(m);
        // Both rows expect the same colour, so it is the getType() check below that tells a cube
        // map fallback from a 2D one.
        EXPECT_TRUE(pixelNear(drawScreen(m), {255, 0, 128, 255}));
        // Made once per type and reason, kept by the texture manager.
        boost::intrusive_ptr<ITexture> fallback = Real->getFallbackTexture(c.type, false);
        ASSERT_TRUE(fallback);
        EXPECT_EQ(fallback->getType(), c.type);
        EXPECT_EQ(fallback, Real->getFallbackTexture(c.type, false));
        // The second argument is the reason for the fallback: the same type with another reason
        // must give a different texture object.
        EXPECT_NE(fallback, Real->getFallbackTexture(c.type, true));
    }
}

} // namespace

}  // namespace uniform_driver_test
