// Fixtures for the OpenGL ES 2.0 driver tests: a headless Mesa ES 2.0 context, the real dispatch
// table behind a recording one, the driver made on them, GLSL materials built from sources in a
// temporary folder, vertex streams made by code and pixel read-back.
#pragma once

#include "CEngineObjectFactory.h"
#include "IFileSystem.h"
#include "platform/gl/GLContext.h"
#include "support/TestSupport.h"
#include "video/CGLSLShaderManager.h"
#include "video/CMaterial.h"
#include "video/CMaterialRendererManager.h"
#include "video/OpenGLESDriver.h"
#include "video/opengles/COpenGLES2Driver.h"
#include "video/opengles/GLRecordingDispatch.h"
#include "zorvikCleanup.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace gles2test {

using namespace zorvik;
using namespace zorvik::video;

using Pixel = std::array<int, 4>;

// Pixels match within the rounding of an 8-bit target.
inline ::testing::AssertionResult pixelNear(const Pixel& actual, const Pixel& expected, int tolerance = 2) {
    for (int c = 0; c < 4; ++c)
        if (std::abs(actual[c] - expected[c]) > tolerance)
            return ::testing::AssertionFailure() << "pixel (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ", " << actual[3] << ") expected (" << expected[0] << ", "
                                                 << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
    return ::testing::AssertionSuccess();
}

// Replaces OpenGL strings for the driver made next: a replacement per name (an absent name keeps
// OpenGL's text).
struct SStringOverrides {
    std::string Version, Renderer, Vendor, Extensions, GLSL;
    bool HasVersion = false, HasRenderer = false, HasVendor = false, HasExtensions = false, HasGLSL = false;

    static const char* filter(u32 name, const char* value, void* user) {
        const auto* o = static_cast<const SStringOverrides*>(user);
        switch (name) {
        case GL_VERSION: return o->HasVersion ? o->Version.c_str() : value;
        case GL_RENDERER: return o->HasRenderer ? o->Renderer.c_str() : value;
        case GL_VENDOR: return o->HasVendor ? o->Vendor.c_str() : value;
        case GL_EXTENSIONS: return o->HasExtensions ? o->Extensions.c_str() : value;
        case GL_SHADING_LANGUAGE_VERSION: return o->HasGLSL ? o->GLSL.c_str() : value;
        default: return value;
        }
    }
    void setVersion(const std::string& v) { Version = v, HasVersion = true; }
    void setRenderer(const std::string& v) { Renderer = v, HasRenderer = true; }
    void setExtensions(const std::string& v) { Extensions = v, HasExtensions = true; }
};

// One vertex of the test geometry: position and colour.
struct SVertex {
    f32 X, Y, Z;
    SColor Color;
};

// Keeps Mesa's driver libraries loaded once a context made them load: unloaded at the end of each
// context they would leave what they keep for the process unattributable to LeakSanitizer's
// suppressions (reported from an unknown module).
inline void keepGLDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri") != std::string::npos || name.find("gallium") != std::string::npos ||
                name.find("libEGL_mesa") != std::string::npos || name.find("libglapi") != std::string::npos)
                dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// The pixel at (x, y), y counted from the top, of the context's frame.
inline Pixel readPixel(platform::gl::IGLContext& context, int x, int y) {
    std::vector<unsigned char> rgba;
    EXPECT_TRUE(context.readPixels(rgba));
    const std::size_t i = (static_cast<std::size_t>(context.height() - 1 - y) * context.width() + x) * 4;
    if (rgba.size() < i + 4) return {-1, -1, -1, -1};
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// Pixels of two frames of one size whose channels differ by more than the tolerance (-1 for
// frames of different sizes).
inline int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                           int tolerance = 2) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (std::size_t i = 0; i + 3 < a.size(); i += 4)
        for (std::size_t c = 0; c < 4; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > tolerance) {
                ++count;
                break;
            }
    return count;
}

// A headless Mesa OpenGL ES 1.1 context (null, with the reason, when none can be made).
inline std::unique_ptr<platform::gl::IGLContext> makeGLES1Context(int width, int height, std::string& error) {
    initCleanupCallbacks();
    // What the 2.0 tests set for the process; a 1.1 context must stay 1.1 with it.
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    platform::gl::ContextConfig config;
    config.api = platform::gl::Api::ES1;
    config.width = width;
    config.height = height;
    std::unique_ptr<platform::gl::IGLContext> context = platform::gl::createContext(config, error);
    if (context) keepGLDriverLoaded();
    return context;
}

class GLES2Fixture : public ::testing::Test {
protected:
    static constexpr int Width = 64;
    static constexpr int Height = 32;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(makeContext(Width, Height)); }

    void TearDown() override {
        releaseDriver();
        setGLStringFilter(nullptr, nullptr);
        Recorder.reset();
        Context.reset();
    }

    void makeContext(int width, int height) {
        initCleanupCallbacks();
        // Mesa hands out a 3.2 context for ES otherwise.
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
        platform::gl::ContextConfig config;
        config.api = platform::gl::Api::ES2;
        config.width = width;
        config.height = height;
        std::string error;
        Context = platform::gl::createContext(config, error);
        ASSERT_TRUE(Context) << error;
        keepGLDriverLoaded();
        Real = COpenGLES2Driver::loadDispatch(Context.get());
        Recorder = std::make_unique<CGLCallRecorder>(Real);
    }

    // The driver on the recording table, with the string overrides when given; its GLSL manager
    // reads from the temporary folder.
    COpenGLES2Driver* makeDriver(const core::dimension2di& screen = {Width, Height},
                                 SStringOverrides* overrides = nullptr) {
        releaseDriver();
        setGLStringFilter(overrides ? &SStringOverrides::filter : nullptr, overrides);
        Driver = COpenGLES2Driver::create(nullptr, screen, Context.get(), &Recorder->dispatch());
        if (Driver) {
            io::IFileSystem* fs = nullptr;
            CEngineObjectFactory::getActive()->createFileSystem(fs);
            if (fs) {
                fs->addFolderFileArchive(Folder.path().string().c_str());
                glsl().setFileSystem(fs);
                fs->drop();
            }
            qxtest::writeFileBytes(Folder.file("glsl.config"), "");
        }
        return Driver;
    }

    void releaseDriver() {
        Material.reset();
        if (Driver) Driver->drop();
        Driver = nullptr;
    }

    CGLSLShaderManager& glsl() { return static_cast<CGLSLShaderManager&>(*Driver->getShaderManager()); }

    // A renderer of one technique with one pass of the program, parameters bound automatically,
    // and an instance of it. Culling and depth test are off unless the state says otherwise.
    boost::intrusive_ptr<CMaterial> makeMaterial(const std::string& name, const std::string& vertex,
                                                 const std::string& fragment, const SRenderState* state = nullptr) {
        qxtest::writeFileBytes(Folder.file(name + ".vsh"), vertex);
        qxtest::writeFileBytes(Folder.file(name + ".fsh"), fragment);
        boost::intrusive_ptr<IShader> program =
            glsl().createShaderProgram(name.c_str(), (name + ".vsh").c_str(), nullptr, (name + ".fsh").c_str(), nullptr);
        EXPECT_TRUE(program) << "program " << name;
        if (!program) return nullptr;
        CMaterialRendererManager& renderers = *Driver->getMaterialRendererManager();
        SRenderState plain;
        plain.setCullEnable(false);
        plain.setDepthTestEnable(false);
        renderers.beginMaterialRenderer(name.c_str(), true);
        renderers.beginTechnique(nullptr, false);
        renderers.addRenderPass(program, state ? *state : plain);
        renderers.endTechnique(true, 0);
        const u16 id = renderers.endMaterialRenderer();
        boost::intrusive_ptr<CMaterialRenderer> renderer = renderers.getMaterialRenderer(id);
        EXPECT_TRUE(renderer);
        return renderer ? CMaterial::allocate(renderer, name.c_str()) : nullptr;
    }

    // The vertex colour program: position and Color0 passed through.
    boost::intrusive_ptr<CMaterial> colourMaterial(const SRenderState* state = nullptr) {
        return makeMaterial("colour",
                            "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\nvarying lowp vec4 vColor;\n"
                            "void main() { gl_Position = Vertex; vColor = Color; }\n",
                            "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n", state);
    }

    // Vertex streams over one interleaved buffer of position (3 floats) and colour (4 bytes).
    boost::intrusive_ptr<CVertexStreams> makeStreams(const std::vector<SVertex>& vertices,
                                                     E_BUFFER_USAGE usage = EBU_STATIC, bool withColour = true) {
        const u32 bytes = static_cast<u32>(vertices.size() * sizeof(SVertex));
        void* data = IBuffer::allocateClientData(bytes);
        std::memcpy(data, vertices.data(), bytes);
        boost::intrusive_ptr<IBuffer> buffer;
        Driver->createBuffer(buffer, EBT_VERTEX, usage, bytes, data, true);
        const u32 mask = getVertexAttributeMask(EVA_POSITION) | (withColour ? getVertexAttributeMask(EVA_COLOR0) : 0);
        boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(mask);
        SVertexStreamDescription descriptions[2];
        descriptions[0] = {buffer.get(), 0, EVAVT_FLOAT, 3, sizeof(SVertex)};
        descriptions[1] = {buffer.get(), 12, EVAVT_UBYTE, 4, sizeof(SVertex)};
        streams->setStreams(descriptions, mask, false);
        streams->setVertexCount(static_cast<u32>(vertices.size()));
        return streams;
    }

    boost::intrusive_ptr<IBuffer> makeIndices(const std::vector<u16>& indices, E_BUFFER_USAGE usage = EBU_STATIC) {
        const u32 bytes = static_cast<u32>(indices.size() * 2);
        void* data = IBuffer::allocateClientData(bytes);
        std::memcpy(data, indices.data(), bytes);
        boost::intrusive_ptr<IBuffer> buffer;
        Driver->createBuffer(buffer, EBT_INDEX, usage, bytes, data, true);
        return buffer;
    }

    void use(const boost::intrusive_ptr<CMaterial>& material) {
        Material = material;
        Driver->setMaterial(material, 0, nullptr);
    }

    void draw(const boost::intrusive_ptr<CVertexStreams>& streams, u16 type, u32 count,
              const boost::intrusive_ptr<IBuffer>& indices = nullptr) {
        Driver->drawMeshBuffer(streams, SPrimitiveStream(indices, 0, count, 0, streams->getVertexCount(),
                                                         indices ? EIT_16BIT : EIT_NONE, type));
    }

    void clear(SColor colour = SColor(0, 0, 0, 255)) {
        Driver->setClearColor(colour);
        Driver->clearBuffers(ECB_ALL);
    }

    // The pixel at (x, y) with y counted from the top of the screen.
    Pixel pixel(int x, int y) { return readPixel(*Context, x, y); }

    // Clip space of a pixel centre (x, y from the top).
    static f32 clipX(f32 x) { return x / Width * 2.0f - 1.0f; }
    static f32 clipY(f32 y) { return 1.0f - y / Height * 2.0f; }

    qxtest::RecordingLogger Log;
    qxtest::TempDir Folder;
    std::unique_ptr<platform::gl::IGLContext> Context;
    SGLDispatch Real;
    std::unique_ptr<CGLCallRecorder> Recorder;
    COpenGLES2Driver* Driver = nullptr;
    boost::intrusive_ptr<CMaterial> Material;
};

} // namespace gles2test
