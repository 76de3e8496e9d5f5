// Fixtures for the GLSL program and uniform tests: a headless Mesa OpenGL ES 2.0 context with the
// engine's GL dispatch table, a test driver whose shader manager is the GLSL one and which owns a
// uniform uploader (textures bound on units through raw GL), a file system over a temporary
// folder, and helpers that draw a full-screen quad and read its pixel back.
#pragma once

#include "zorvik/video/DriverTestSupport.h"

#include "CEngineObjectFactory.h"
#include "IFileSystem.h"
#include "platform/gl/GLContext.h"
#include "support/TestSupport.h"
#include "video/CGLSLShader.h"
#include "video/CGLSLShaderManager.h"
#include "video/CGlobalMaterialParameterManager.h"
#include "video/CMaterial.h"
#include "video/CMaterialRendererManager.h"
#include "video/opengles/CGLSLUniformUploader.h"
#include "video/opengles/GLDispatch.h"
#include "video/opengles/GLRecordingDispatch.h"
#include "zorvikCleanup.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace glsltest {

using namespace zorvik;
using namespace zorvik::video;

// OES_texture_3D, which ES 2.0 headers may lack.
constexpr GLenum GLTexture3D = 0x806F;

// The OpenGL target of a texture type (2D, 3D or cube map).
inline GLenum glTargetOf(E_TEXTURE_TYPE type) {
    return type == ETT_CUBE_MAP ? GL_TEXTURE_CUBE_MAP : type == ETT_3D ? GLTexture3D : GL_TEXTURE_2D;
}

constexpr int ScreenWidth = 16;
constexpr int ScreenHeight = 16;

using Pixel = std::array<int, 4>;

// A 1x1(x1) RGBA texture that exists as an OpenGL texture made by the test (a 3D one needs
// OES_texture_3D).
class CGLTestTexture : public CNullTexture {
public:
    CGLTestTexture(const SGLDispatch& gl, const c8* name, E_TEXTURE_TYPE type, SColor color)
        : CNullTexture(name, nullptr, makeDesc(type)), m_gl(gl) {
        setDataLoaded(true);
        gl.GenTextures(1, &GLName);
        const GLenum target = glTargetOf(type);
        gl.BindTexture(target, GLName);
        const u8 texel[4] = {color.r, color.g, color.b, color.a};
        if (type == ETT_3D) {
            if (gl.TexImage3DOES) gl.TexImage3DOES(target, 0, GL_RGBA, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        } else if (type == ETT_CUBE_MAP) {
            for (GLenum face = 0; face < 6; ++face)
                gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        } else {
            gl.TexImage2D(target, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        }
        gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.TexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.BindTexture(target, 0);
    }
    ~CGLTestTexture() override { m_gl.DeleteTextures(1, &GLName); }
    void markCommitFailed() { setFlags(ETXF_COMMIT_FAILED, true); }
    void clearDataLoaded() { setDataLoaded(false); }

    GLuint GLName = 0;

private:
    static STextureDesc makeDesc(E_TEXTURE_TYPE type) {
        STextureDesc desc;
        desc.Type = type;
        desc.Format = EPF_R8G8B8A8;
        desc.Width = desc.Height = 1;
        return desc;
    }
    SGLDispatch m_gl;
};

// The test driver: the GLSL shader manager, the global parameters of a driver initialisation,
// a screen target, and the uploader with this driver as its host.
class CGLSLTestDriver : public drivertest::CTestDriver, public IGLSLUniformHost {
public:
    CGLSLTestDriver() : drivertest::CTestDriver(new CGLSLShaderManager()), Uploader(this, this) {
        initGlobalParameters(8, 8, 8);
        pushScreen(core::dimension2di(ScreenWidth, ScreenHeight));
    }
    ~CGLSLTestDriver() override { Fallbacks.clear(); }

    CGLSLShaderManager& glsl() { return static_cast<CGLSLShaderManager&>(*getShaderManager()); }
    CMaterialRendererManager& renderers() { return *getMaterialRendererManager(); }
    CGlobalMaterialParameterManager& globals() { return *getGlobalMaterialParameterManager(); }

    void setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& matrix) override {
        drivertest::CTestDriver::setTransform(state, matrix);
        Uploader.setTransform(state, matrix);
    }
    void setOptionWord(u32 options) { m_options = options; }
    E_DRIVER_TYPE getDriverType() const override { return Type; }

    void setTexture(u32 unit, ITexture* texture) override {
        Bound.push_back({unit, texture});
        const SGLDispatch& gl = *getCurrentGLDispatch();
        gl.ActiveTexture(GL_TEXTURE0 + unit);
        auto* glTexture = dynamic_cast<CGLTestTexture*>(texture);
        gl.BindTexture(glTargetOf(texture ? static_cast<E_TEXTURE_TYPE>(texture->getType()) : ETT_2D),
                       glTexture ? glTexture->GLName : 0);
        gl.ActiveTexture(GL_TEXTURE0);
    }
    boost::intrusive_ptr<ITexture> getFallbackTexture(E_TEXTURE_TYPE type, bool bindFailed) override {
        FallbackRequests.push_back({type, bindFailed});
        return type < Fallbacks.size() ? Fallbacks[type] : nullptr;
    }
    void convertProjection(const core::matrix4& in, core::matrix4& out) const override {
        out = in;
        ++Conversions;
    }

    struct SBinding {
        u32 Unit;
        ITexture* Texture;
    };
    struct SFallbackRequest {
        E_TEXTURE_TYPE Type;
        bool BindFailed;
    };
    std::vector<SBinding> Bound;
    std::vector<SFallbackRequest> FallbackRequests;
    std::vector<boost::intrusive_ptr<ITexture>> Fallbacks;
    mutable int Conversions = 0;
    E_DRIVER_TYPE Type = EDT_OGLES2;
    CGLSLUniformUploader Uploader;
};

inline void* procAddress(const char* name, void* user) {
    return static_cast<platform::gl::IGLContext*>(user)->getProcAddress(name);
}

// One headless ES 2.0 context for the whole test process, made current again for each test
// (other suites make their own contexts current). It is never destroyed: Mesa keeps per-draw
// memory that would be reported as leaked once its driver is unloaded.
inline platform::gl::IGLContext* sharedContext(std::string& error) {
    static platform::gl::IGLContext* context = [&]() -> platform::gl::IGLContext* {
        // Mesa hands out a 3.2 context for ES otherwise.
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
        platform::gl::ContextConfig config;
        config.api = platform::gl::Api::ES2;
        config.width = ScreenWidth;
        config.height = ScreenHeight;
        return platform::gl::createContext(config, error).release();
    }();
    if (context) context->makeCurrent();
    return context;
}

// Every test gets the ES 2.0 context with the real dispatch table made current, a test driver,
// a temporary folder mounted in a file system the shader manager reads through, and a
// recording logger.
class GLSLFixture : public ::testing::Test {
protected:
    void SetUp() override {
        initCleanupCallbacks();
        std::string error;
        Context = sharedContext(error);
        ASSERT_TRUE(Context) << error;
        loadGLDispatch(GL, &procAddress, Context);
        ASSERT_TRUE(GL.hasCoreFunctions());
        setCurrentGLDispatch(&GL);
        // A driver made on this context by an earlier test may have left its state behind.
        GL.UseProgram(0);
        GL.Viewport(0, 0, ScreenWidth, ScreenHeight);
        for (GLenum capability : {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                                  GL_POLYGON_OFFSET_FILL, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_COVERAGE})
            GL.Disable(capability);
        GL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        GL.ActiveTexture(GL_TEXTURE0);
        GL.BindBuffer(GL_ARRAY_BUFFER, 0);
        GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        GLint attributes = 0;
        GL.GetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
        for (GLint i = 0; i < attributes; ++i) GL.DisableVertexAttribArray(static_cast<GLuint>(i));

        Driver = new CGLSLTestDriver();
        io::IFileSystem* fs = nullptr;
        CEngineObjectFactory::getActive()->createFileSystem(fs);
        ASSERT_TRUE(fs);
        fs->addFolderFileArchive(Folder.path().string().c_str());
        Driver->glsl().setFileSystem(fs);
        fs->drop();
    }
    void TearDown() override {
        if (Driver) Driver->drop();
        Driver = nullptr;
        setCurrentGLDispatch(nullptr);
    }

    CGLSLShaderManager& glsl() { return Driver->glsl(); }
    void writeFile(const std::string& name, const std::string& text) { qxtest::writeFileBytes(Folder.file(name), text); }

    // A program from two sources written to files named after the program.
    boost::intrusive_ptr<IShader> build(const std::string& name, const std::string& vertex, const std::string& fragment,
                                        const c8* vertexDefines = nullptr, const c8* fragmentDefines = nullptr) {
        writeFile(name + ".vsh", vertex);
        writeFile(name + ".fsh", fragment);
        return glsl().createShaderProgram(name.c_str(), (name + ".vsh").c_str(), vertexDefines,
                                          (name + ".fsh").c_str(), fragmentDefines);
    }

    // Clears to black, draws a full-screen quad with the program (its position attribute fed from a
    // client array) and returns the centre pixel.
    Pixel drawQuad(const IShader& shader, bool clear = true) {
        const auto& program = static_cast<const CGLSLShader&>(shader);
        const SGLDispatch& gl = *getCurrentGLDispatch();
        if (clear) {
            gl.ClearColor(0.f, 0.f, 0.f, 0.f);
            gl.Clear(GL_COLOR_BUFFER_BIT);
        }
        gl.UseProgram(program.getGLProgram());
        static const f32 corners[8] = {-1.f, -1.f, 1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
        GLint position = -1;
        for (u8 i = 0; i < program.getVertexAttributeCount(); ++i)
            if (program.getVertexAttributes()[i].Attribute == EVA_POSITION) position = program.getVertexAttributes()[i].Location;
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        if (position >= 0) {
            gl.VertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0, corners);
            gl.EnableVertexAttribArray(static_cast<GLuint>(position));
        }
        gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        if (position >= 0) gl.DisableVertexAttribArray(static_cast<GLuint>(position));
        return centrePixel();
    }

    Pixel centrePixel() {
        std::vector<unsigned char> rgba;
        EXPECT_TRUE(Context->readPixels(rgba));
        const std::size_t i = (static_cast<std::size_t>(ScreenHeight / 2) * ScreenWidth + ScreenWidth / 2) * 4;
        if (rgba.size() < i + 4) return {-1, -1, -1, -1};
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    qxtest::RecordingLogger Log;
    qxtest::TempDir Folder;
    platform::gl::IGLContext* Context = nullptr;
    SGLDispatch GL;
    CGLSLTestDriver* Driver = nullptr;
};

// Pixels match within the rounding of an 8-bit target.
inline ::testing::AssertionResult pixelNear(const Pixel& actual, const Pixel& expected, int tolerance = 2) {
    for (int c = 0; c < 4; ++c)
        if (std::abs(actual[c] - expected[c]) > tolerance)
            return ::testing::AssertionFailure() << "pixel (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ", " << actual[3] << ") expected (" << expected[0] << ", "
                                                 << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
    return ::testing::AssertionSuccess();
}

// The vertex shader of most tests: the position passed through.
inline const char* passThroughVertex() {
    return "attribute highp vec4 Vertex;\n"
           "void main() { gl_Position = Vertex; }\n";
}

// A fragment shader that writes the expression as its colour after the declarations.
inline std::string fragmentWriting(const std::string& declarations, const std::string& colour) {
    return "precision mediump float;\n" + declarations + "\nvoid main() { gl_FragColor = " + colour + "; }\n";
}

} // namespace glsltest
