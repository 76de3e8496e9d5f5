/*
 * Turns materials, vertex streams and primitive streams into OpenGL ES 2.0 calls. create builds
 * the driver, and init reads the context's abilities, fills the format table and sends the whole
 * state once. From then on the members mirror OpenGL's state and applyRenderState sends only
 * differences, so code that calls OpenGL directly has to put the state back. A draw prepares the
 * index buffer, then for each pass uploads parameters, binds vertex attributes and submits
 * elements. Pass 0 must already have been applied through applyMaterialPass, as drawPrimitives
 * applies only the later ones.
 */
#include "video/opengles/COpenGLES2Driver.h"

#include "os.h"
#include "platform/gl/GLContext.h"
#include "video/CGLSLShaderManager.h"
#include "video/CTextureManager.h"
#include "video/EShaderParameterTypes.h"
#include "video/IFramebuffer.h"
#include "video/opengles/COpenGLES2Buffer.h"
#include "video/opengles/COpenGLES2Framebuffer.h"
#include "video/opengles/COpenGLES2RenderBuffer.h"
#include "video/opengles/COpenGLES2RenderTarget.h"
#include "video/opengles/COpenGLES2Texture.h"
#include "zorvikMemory.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zorvik::video {

namespace {

// The last applied pass and technique: one pair for the process.
u32 s_lastAppliedPass = 0xFFFFFFFF;
// Pass and technique numbers are bytes, so 0xFFFFFFFF equals none of them and the first applyPass
// sends its render state.
u32 s_lastAppliedTechnique = 0xFFFFFFFF;

// Maps a colour byte to OpenGL's 0 to 1 range: 255 gives 1.0 and 51 gives 0.2.
f32 channel(u32 byte) { return static_cast<f32>(byte) / 255.0f; }

// A block of the calling thread's process buffer heap (general heap when it is full), released
// at the end of the scope.
class ScratchBlock {
public:
    // The fallback to the general heap holds for this one allocation, as the guard ends with the
    // constructor. The block can still be null, so users test as() before writing.
    explicit ScratchBlock(std::size_t bytes) {
        memory::ScopedProcessBufferFallback fallback(true);
        m_block = memory::allocProcessBuffer(bytes);
    }
    ~ScratchBlock() {
        if (m_block) memory::releaseProcessBuffer(m_block);
    }
    // A copy would release the same block a second time.
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;
    template <typename T> T* as() const { return static_cast<T*>(m_block); }

private:
    void* m_block = nullptr;
};

// Gives 0 for a null buffer, a buffer of another class and one without storage. As 0 is also
// OpenGL's name for no buffer, the result can be bound directly.
GLuint glNameOf(IBuffer* buffer) {
    const CCommonGLBuffer* gl = dynamic_cast<const CCommonGLBuffer*>(buffer);
    return gl ? gl->getGLName() : 0;
}

// A null shader gives program 0, which UseProgram takes as no program.
GLuint glProgramOf(const IShader* shader) {
    const CGLSLShader* program = dynamic_cast<const CGLSLShader*>(shader);
    return program ? program->getGLProgram() : 0;
}

// Translates an extension name into its position in the name list, which is also its
// E_GL_EXTENSION value. A name outside the list counts as not supported.
bool hasExtensionBit(const char* name, void* user) {
    const CCommonGLDriverBase* driver = static_cast<const CCommonGLDriverBase*>(user);
    const char* const* names = getGLExtensionNames();
    for (u32 i = 0; names[i]; ++i)
        if (std::strcmp(names[i], name) == 0) return driver->queryExtension(static_cast<E_GL_EXTENSION>(i));
    return false;
}

// A client address, or an offset into the bound buffer object when base is null (no pointer
// arithmetic on null).
const void* offsetPointer(const u8* base, std::size_t offset) {
    // A null base with offset 32 gives address 32, which OpenGL reads as byte 32 of the bound
    // buffer object.
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(base) + offset);
}

// The user pointer must be the context that loadDispatch passes along with this function.
void* contextProcAddress(const char* name, void* user) {
    return static_cast<platform::gl::IGLContext*>(user)->getProcAddress(name);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation and capabilities

COpenGLES2DriverBase::COpenGLES2DriverBase(IDevice* device, IShaderManager* shaderManager, const SGLDispatch& gl)
    : CCommonGLDriverBase(device, shaderManager, gl), m_uploader(this, this) {
    m_uploader.setDispatch(&m_gl);
}

COpenGLES2DriverBase::~COpenGLES2DriverBase() {
    releaseResources();
    // Render buffers that outlive the driver keep no OpenGL storage.
    for (IRenderBuffer* buffer : m_renderBuffers) buffer->releaseGLStorage();
}

u32 COpenGLES2DriverBase::getLastAppliedPass() { return s_lastAppliedPass; }

u32 COpenGLES2DriverBase::getLastAppliedTechnique() { return s_lastAppliedTechnique; }

// The order matters. Extensions are parsed before the features and the format table that query
// them, EDF_RENDER_TARGETS is set before createScreenRenderTarget tests it, and the state is sent
// after the screen target is pushed. The answer is false only when the shader manager is of
// another class or refuses the version.
bool COpenGLES2DriverBase::init(const core::dimension2di& screenSize) {
    m_screenSize = screenSize;

    const char* version = getGLString(m_gl, GL_VERSION);
    const char* digits = version ? version : "";
    // Skips any text before the number, so "OpenGL ES 2.0" is read from "2.0". Bytes from 0x80 up
    // are excluded before isdigit is asked.
    while (*digits && !(static_cast<unsigned char>(*digits) < 0x80 && std::isdigit(static_cast<unsigned char>(*digits))))
        ++digits;
    unsigned major = 0, minor = 0;
    // Version 2.0 becomes 200 and 1.1 becomes 101, which is the form the comparison below uses. A
    // missing version string leaves 0.
    if (std::sscanf(digits, "%u.%u", &major, &minor) >= 1) major *= 100;
    m_glVersion = major + minor;
    if (m_glVersion >= 101)
        os::Log::write("    OpenGL|ES driver version is 1.1 or better.", 1);
    else
        os::Log::write("    Warning: OpenGL|ES driver version is not 1.1 or better.", 2);

    CGLSLShaderManager* shaders = dynamic_cast<CGLSLShaderManager*>(getShaderManager());
    if (!shaders || !shaders->checkGLSLSupport(m_glVersion, m_glslCapabilities.Version)) return false;
    m_glslCapabilities.init(shaders);

    parseExtensions(getGLString(m_gl, GL_EXTENSIONS));
    // Entry points of extensions the context does not list are never used.
    clearMissingExtensions(m_gl, &hasExtensionBit, this);

    const bool filterAnisotropic = anisotropyWanted();
    if (filterAnisotropic) {
        GLfloat anisotropy = 0.0f;
        m_gl.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        m_maxAnisotropy = anisotropy;
    }
    GLint units = 0;
    m_gl.GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    // Clamping before the cast keeps a negative answer from turning into a huge unsigned count and
    // caps the units at MaxTextureUnits.
    m_textureUnitCount = static_cast<u32>(std::clamp<GLint>(units, 0, MaxTextureUnits));
    GLint stencilBits = 0;
    m_gl.GetIntegerv(GL_STENCIL_BITS, &stencilBits);

    m_features.set(EDF_TEXTURE);
    if (m_textureUnitCount >= 2) m_features.set(EDF_MULTITEXTURE);
    m_features.set(EDF_MIPMAP_GENERATION);
    m_features.set(EDF_RENDER_TARGETS);
    m_features.set(EDF_STENCIL_BUFFER);
    m_features.set(EDF_TEXTURE_NON_SQUARE);
    if (queryExtension(EGLX_ARB_texture_non_power_of_two) || queryExtension(EGLX_OES_texture_npot) ||
        queryExtension(EGLX_APPLE_texture_2D_limited_npot))
        m_features.set(EDF_TEXTURE_NPOT);
    if (queryExtension(EGLX_EXT_texture3D) || queryExtension(EGLX_OES_texture_3D)) m_features.set(EDF_TEXTURE_3D);
    m_features.set(EDF_TEXTURE_CUBE);
    if (queryExtension(EGLX_ARB_texture_rectangle) || queryExtension(EGLX_NV_texture_rectangle))
        m_features.set(EDF_TEXTURE_RECT);
    if (filterAnisotropic) m_features.set(EDF_TEXTURE_ANISOTROPY);
    m_features.set(EDF_BLEND_EQUATION);
    m_features.set(EDF_BLEND_SEPARATE);
    m_features.set(12);
    m_features.set(21);
    m_features.set(EDF_TEXTURE_COMMIT_BY_DRAW);

    m_maxColorAttachments = 1;
    fillFormatTable();

    logDriverInformation(version);

    // A negative stencil answer is raised to 0 before it becomes unsigned.
    initGlobalParameters(8, 8, static_cast<u32>(std::max<GLint>(stencilBits, 0)));

    // The false adopts the reference the new object was created with. Adding another would keep
    // the target alive for good, and the same holds for the other raw pointers wrapped in this
    // way.
    boost::intrusive_ptr<IRenderTarget> screen(createScreenRenderTarget(screenSize, 0), false);
    pushRenderTarget(screen);

    // Rows are uploaded without padding: an RGB row of 3 pixels has 9 bytes, but OpenGL's initial
    // alignment of 4 would expect 12.
    m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The cache records what OpenGL has, so later uploads change it only when a row needs it.
    m_unpackAlignment = 1;
    GLint attributes = 0;
    m_gl.GetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    m_maxVertexAttributes = static_cast<u32>(std::max<GLint>(attributes, 0));

    m_renderMode = ERM_3D;
    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_boundBuffers[EBT_VERTEX]);
    m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_boundBuffers[EBT_INDEX]);

    // Sends the cached defaults unconditionally, so that cache and context agree before anything
    // relies on comparing them.
    restoreState();
    clearBuffers(ECB_COLOR);
    initImmediateBuffers();
    return true;
}

// Gives the pixel formats their texture substitute, their render target substitute and the OpenGL
// enums for storage and upload. A row can hold zero enums when its data is stored in another
// format: EPF_B8G8R8 names EPF_R8G8B8, whose own row has the enums. When a substitute is changed,
// the row it points to has to be usable with the same extensions.
void COpenGLES2DriverBase::fillFormatTable() {
    auto has = [this](E_GL_EXTENSION e) { return queryExtension(e); };
    const bool rgba8 = has(EGLX_OES_rgb8_rgba8);
    const bool arm8 = has(EGLX_ARM_rgba8);
    const bool rgbaTarget = rgba8 || arm8;
    // The extensions differ in the internal format: the APPLE one keeps GL_RGBA, the others want
    // GL_BGRA_EXT. The EPF_B8G8R8A8 row makes that choice.
    const bool bgra = has(EGLX_EXT_texture_format_BGRA8888) || has(EGLX_APPLE_texture_format_BGRA8888) ||
                      has(EGLX_IMG_texture_format_BGRA8888);
    const bool s3tc = has(EGLX_EXT_texture_compression_dxt1) || has(EGLX_EXT_texture_compression_s3tc);
    const bool pvrtc = has(EGLX_IMG_texture_compression_pvrtc);
    const bool oesHalf = has(EGLX_OES_texture_half_float);
    const bool oesFloat = has(EGLX_OES_texture_float);
    // GL_ARB_texture_float brings no half-float pixel type of its own, so it counts only together
    // with one of the two extensions that do. The OES extension is enough alone.
    const bool half = (has(EGLX_ARB_texture_float) && (has(EGLX_ARB_half_float_pixel) || has(EGLX_NV_half_float))) || oesHalf;
    const bool floats = has(EGLX_ARB_texture_float) || oesFloat;
    const bool depthTexture = has(EGLX_OES_depth_texture);
    const bool packedDepthStencil = has(EGLX_EXT_packed_depth_stencil) || has(EGLX_NV_packed_depth_stencil) ||
                                    has(EGLX_OES_packed_depth_stencil);
    const bool depth24 = has(EGLX_OES_depth24);
    const bool depth32 = has(EGLX_OES_depth32);
    // A missing stencil depth is replaced by a deeper one where possible: with only
    // GL_OES_stencil8, requests for 1 or 4 bits both get EPF_STENCIL8.
    const bool stencil1 = has(EGLX_OES_stencil1);
    const bool stencil4 = has(EGLX_OES_stencil4);
    const bool stencil8 = has(EGLX_OES_stencil8);
    const bool rev2101010 = has(EGLX_EXT_texture_type_2_10_10_10_REV);
    // EPF_UNKNOWN in a column means that there is no substitute. createTextureImpl and
    // createRenderBuffer refuse the format when they meet it.
    constexpr E_PIXEL_FORMAT none = EPF_UNKNOWN;

    // A last argument of 0 means that no renderbuffer storage exists for the format, which
    // createRenderBuffer checks after the substitution.
    auto set = [this](E_PIXEL_FORMAT format, u32 texture, u32 target, u32 internal, u32 glFormat, u32 type,
                      u32 renderBuffer) {
        SGLFormatInfo& info = m_formats[format];
        info.TextureFormat = static_cast<u16>(texture);
        info.RenderTargetFormat = static_cast<u16>(target);
        info.InternalFormat = internal;
        info.Format = glFormat;
        info.Type = type;
        info.RenderBufferFormat = renderBuffer;
    };
    // GL_OES_rgb8_rgba8 offers RGB8 and RGBA8 storage, GL_ARM_rgba8 only RGBA8. An RGB target
    // therefore becomes RGBA8 with the second and 16-bit R5G6B5 with neither.
    const u32 rgb8Target = rgba8 ? EPF_R8G8B8 : (arm8 ? EPF_R8G8B8A8 : EPF_R5G6B5);
    const u32 rgba8Or4444 = rgbaTarget ? EPF_R8G8B8A8 : EPF_R4G4B4A4;

    set(EPF_L8, EPF_L8, rgbaTarget ? EPF_R8G8B8A8 : EPF_R5G6B5, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 0);
    set(EPF_L16, EPF_L8, rgbaTarget ? EPF_R8G8B8A8 : EPF_R5G6B5, 0, 0, 0, 0);
    set(EPF_A8, EPF_A8, EPF_R8G8B8A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0);
    set(EPF_A8L8, EPF_L8A8, rgba8Or4444, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0);
    set(EPF_L8A8, EPF_L8A8, rgba8Or4444, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 0);
    set(EPF_R5G6B5, EPF_R5G6B5, EPF_R5G6B5, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_RGB565);
    set(EPF_A4R4G4B4, EPF_R4G4B4A4, EPF_R4G4B4A4, 0, 0, 0, 0);
    set(EPF_R4G4B4A4, EPF_R4G4B4A4, EPF_R4G4B4A4, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA4);
    set(EPF_A1R5G5B5, EPF_R5G5B5A1, EPF_R5G5B5A1, 0, 0, 0, 0);
    set(EPF_R5G5B5A1, EPF_R5G5B5A1, EPF_R5G5B5A1, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, GL_RGB5_A1);
    set(EPF_R8G8B8, EPF_R8G8B8, rgb8Target, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, rgba8 ? GL_RGB8_OES : 0);
    set(EPF_B8G8R8, EPF_R8G8B8, rgb8Target, 0, 0, 0, 0);
    set(EPF_A8R8G8B8, EPF_R8G8B8A8, EPF_R8G8B8A8, 0, 0, 0, 0);
    // Without 8-bit render targets a B8G8R8A8 target is made as R4G4B4A4, the 16-bit format
    // this driver can render into (A4R4G4B4 has no OpenGL format here).
    set(EPF_B8G8R8A8, bgra ? EPF_B8G8R8A8 : EPF_R8G8B8A8, rgba8Or4444,
        has(EGLX_APPLE_texture_format_BGRA8888) ? GL_RGBA : (bgra ? GL_BGRA_EXT : 0), bgra ? GL_BGRA_EXT : 0,
        bgra ? GL_UNSIGNED_BYTE : 0, 0);
    set(EPF_R8G8B8A8, EPF_R8G8B8A8, rgba8Or4444, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, rgbaTarget ? GL_RGBA8_OES : 0);
    set(EPF_A8B8G8R8, EPF_R8G8B8A8, rgba8Or4444, 0, 0, 0, 0);
    set(EPF_A2B10G10R10, rev2101010 ? EPF_A2B10G10R10 : EPF_R8G8B8A8, rgbaTarget ? EPF_R8G8B8A8 : EPF_R5G5B5A1,
        rev2101010 ? GL_RGBA : 0, GL_RGBA, rev2101010 ? GL_UNSIGNED_INT_2_10_10_10_REV_EXT : 0, 0);
    set(EPF_COMPRESSED_RGB_S3TC_DXT1, s3tc ? EPF_COMPRESSED_RGB_S3TC_DXT1 : EPF_R5G6B5, EPF_R5G6B5,
        s3tc ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : 0, 0, 0, 0);
    set(EPF_COMPRESSED_RGBA_S3TC_DXT1, s3tc ? EPF_COMPRESSED_RGBA_S3TC_DXT1 : EPF_R5G5B5A1, EPF_R5G5B5A1,
        s3tc ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT : 0, 0, 0, 0);
    set(EPF_COMPRESSED_RGBA_S3TC_DXT3, EPF_R8G8B8A8, rgba8Or4444, 0, 0, 0, 0);
    set(EPF_COMPRESSED_RGBA_S3TC_DXT5, EPF_R8G8B8A8, rgba8Or4444, 0, 0, 0, 0);
    set(EPF_COMPRESSED_RGB_PVRTC_2BPP, pvrtc ? EPF_COMPRESSED_RGB_PVRTC_2BPP : EPF_R8G8B8A8, EPF_R5G6B5,
        pvrtc ? GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG : 0, 0, 0, 0);
    set(EPF_COMPRESSED_RGBA_PVRTC_2BPP, pvrtc ? EPF_COMPRESSED_RGBA_PVRTC_2BPP : EPF_R8G8B8A8, EPF_R4G4B4A4,
        pvrtc ? GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG : 0, 0, 0, 0);
    set(EPF_COMPRESSED_RGB_PVRTC_4BPP, pvrtc ? EPF_COMPRESSED_RGB_PVRTC_4BPP : EPF_R8G8B8A8, EPF_R5G6B5,
        pvrtc ? GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG : 0, 0, 0, 0);
    set(EPF_COMPRESSED_RGBA_PVRTC_4BPP, pvrtc ? EPF_COMPRESSED_RGBA_PVRTC_4BPP : EPF_R8G8B8A8, EPF_R4G4B4A4,
        pvrtc ? GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG : 0, 0, 0, 0);
    // Float formats can be sampled but not rendered into here, so their render target column names
    // 8-bit or 16-bit integer formats.
    const u32 halfRgbTarget = rgba8 ? EPF_R8G8B8 : (arm8 ? EPF_R8G8B8A8 : EPF_R5G6B5);
    set(EPF_RGB16F, half ? EPF_RGB16F : (oesFloat ? EPF_RGB32F : EPF_R8G8B8A8), halfRgbTarget,
        oesHalf ? GL_RGB16F_EXT : 0, oesHalf ? GL_RGB : 0, oesHalf ? GL_HALF_FLOAT_OES : 0, 0);
    set(EPF_RGBA16F, half ? EPF_RGBA16F : (oesFloat ? EPF_RGBA32F : EPF_R8G8B8A8),
        rgba8 ? EPF_R8G8B8 : (arm8 ? EPF_R8G8B8A8 : EPF_R4G4B4A4), oesHalf ? GL_RGBA16F_EXT : 0,
        oesHalf ? GL_RGBA : 0, oesHalf ? GL_HALF_FLOAT_OES : 0, 0);
    set(EPF_RGB32F, floats ? EPF_RGBA32F : (oesHalf ? EPF_RGBA16F : EPF_R8G8B8A8), halfRgbTarget,
        oesFloat ? GL_RGB32F_EXT : 0, floats ? GL_RGB : 0, floats ? GL_FLOAT : 0, 0);
    set(EPF_RGBA32F, floats ? EPF_RGBA32F : (oesHalf ? EPF_RGBA16F : EPF_R8G8B8A8), rgba8Or4444,
        floats ? GL_RGBA32F_EXT : 0, floats ? GL_RGBA : 0, floats ? GL_FLOAT : 0, 0);
    set(EPF_DEPTH16, depthTexture ? EPF_DEPTH16 : none, EPF_DEPTH16, depthTexture ? GL_DEPTH_COMPONENT : 0,
        depthTexture ? GL_DEPTH_COMPONENT : 0, depthTexture ? GL_UNSIGNED_SHORT : 0, GL_DEPTH_COMPONENT16);
    set(EPF_DEPTH24, depthTexture ? EPF_DEPTH16 : none, depth24 ? EPF_DEPTH24 : EPF_DEPTH16, 0, 0, 0,
        depth24 ? GL_DEPTH_COMPONENT24_OES : 0);
    set(EPF_DEPTH32, depthTexture ? EPF_DEPTH32 : none, depth32 ? EPF_DEPTH32 : (depth24 ? EPF_DEPTH24 : EPF_DEPTH16),
        depthTexture ? GL_DEPTH_COMPONENT : 0, depthTexture ? GL_DEPTH_COMPONENT : 0,
        depthTexture ? GL_UNSIGNED_INT : 0, depth32 ? GL_DEPTH_COMPONENT32_OES : 0);
    set(EPF_DEPTH24_STENCIL8, none, packedDepthStencil ? EPF_DEPTH24_STENCIL8 : none, 0, 0, 0,
        packedDepthStencil ? GL_DEPTH24_STENCIL8_OES : 0);
    set(EPF_STENCIL1, none,
        stencil1 ? EPF_STENCIL1 : (stencil4 ? EPF_STENCIL4 : (stencil8 ? EPF_STENCIL8 : none)), 0, 0, 0,
        stencil1 ? GL_STENCIL_INDEX1_OES : 0);
    set(EPF_STENCIL4, none,
        stencil4 ? EPF_STENCIL4 : (stencil8 ? EPF_STENCIL8 : (stencil1 ? EPF_STENCIL1 : none)), 0, 0, 0,
        stencil4 ? GL_STENCIL_INDEX4_OES : 0);
    set(EPF_STENCIL8, none, EPF_STENCIL8, 0, 0, 0, GL_STENCIL_INDEX8);
}

void COpenGLES2DriverBase::createBuffer(boost::intrusive_ptr<IBuffer>& out, E_BUFFER_TYPE type, E_BUFFER_USAGE usage,
                                        u32 size, void* data, bool ownsData) {
    out = boost::intrusive_ptr<IBuffer>(new COpenGLES2Buffer(this, type, usage, size, data, ownsData), false);
}

IRenderTarget* COpenGLES2DriverBase::createScreenRenderTarget(const core::dimension2di& size, u32 apiFramebuffer) {
    GLuint name = apiFramebuffer;
    // The screen is not framebuffer 0 on every platform, so without a given name the framebuffer
    // bound at this moment is taken. The window's framebuffer must therefore be bound while init
    // runs.
    if (queryFeature(EDF_RENDER_TARGETS) && name == 0) {
        GLint bound = 0;
        m_gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        name = static_cast<GLuint>(bound);
    }
    return new COpenGLES2Framebuffer(this, size, name);
}

// The requested format is first replaced by its render target substitute, with a log entry, and
// the substitute's own row then has to offer storage. For example, EPF_R8G8B8A8 without 8-bit
// targets becomes EPF_R4G4B4A4, stored as GL_RGBA4. The caller receives the new object's
// reference, or null.
IRenderBuffer* COpenGLES2DriverBase::createRenderBuffer(E_PIXEL_FORMAT format, const core::dimension2di& size) {
    if (!queryFeature(EDF_RENDER_TARGETS)) return nullptr;
    if (static_cast<u32>(format) >= EPF_COUNT || size.Width <= 0 || size.Height <= 0) {
        os::Log::write("Render buffer format not supported", getPixelFormatName(format), 3);
        return nullptr;
    }
    const E_PIXEL_FORMAT used = static_cast<E_PIXEL_FORMAT>(getFormatInfo(format).RenderTargetFormat);
    if (used == EPF_UNKNOWN) {
        os::Log::write("Render buffer format not supported", getPixelFormatName(format), 3);
        return nullptr;
    }
    if (used != format) {
        char hint[128];
        std::snprintf(hint, sizeof(hint), "using %s instead of %s", getPixelFormatName(used), getPixelFormatName(format));
        os::Log::write("Render buffer format not supported", hint, 3);
    }
    // A format the table gives no renderbuffer storage cannot be made.
    if (getFormatInfo(used).RenderBufferFormat == 0) {
        os::Log::write("Render buffer format not supported", getPixelFormatName(used), 3);
        return nullptr;
    }
    return new COpenGLES2RenderBuffer(this, used, size);
}

IRenderTarget* COpenGLES2DriverBase::createTextureRenderTarget(const boost::intrusive_ptr<ITexture>& texture,
                                                                u32 mipLevel) {
    if (!texture) return nullptr;
    const E_PIXEL_FORMAT format = texture->getPixelFormat();
    const E_PIXEL_FORMAT suggested = static_cast<E_PIXEL_FORMAT>(getFormatInfo(format).RenderTargetFormat);
    // Unlike a render buffer, a texture already has its storage, so a substitute can only be
    // suggested in the log and not used.
    if (suggested != format) {
        char hint[128];
        std::snprintf(hint, sizeof(hint), "%s (%s is suggested instead)", getPixelFormatName(format),
                      getPixelFormatName(suggested));
        os::Log::write("Texture has an unsupported render target pixel format", hint, 3);
        return nullptr;
    }
    COpenGLES2RenderTarget* target = new COpenGLES2RenderTarget(this);
    // A target that cannot take the texture is dropped here, since nobody else holds a reference
    // to it.
    if (!target->addTexture(ERTA_COLOR, texture, 0, mipLevel)) {
        target->drop();
        return nullptr;
    }
    return target;
}

IRenderTarget* COpenGLES2DriverBase::createRenderTarget() { return new COpenGLES2RenderTarget(this); }

void COpenGLES2DriverBase::createTextureImpl(boost::intrusive_ptr<ITexture>& out, const c8* name,
                                             const STextureDesc& desc) {
    // Cleared first, so every refusal below leaves the caller with a null texture.
    out.reset();
    if (!name) name = "";
    STextureDesc adjusted = desc;
    // Depth counts only for 3D textures. A size of 0 is not a power of two by this test.
    const bool powerOfTwo = std::has_single_bit(desc.Width) && std::has_single_bit(desc.Height) &&
                            (desc.Type != ETT_3D || std::has_single_bit(desc.Depth));
    // The limited extension covers 2D textures alone, so other types, such as cube maps, still
    // need power-of-two sizes while it is listed.
    if (queryExtension(EGLX_APPLE_texture_2D_limited_npot) && desc.Type != ETT_2D && desc.Type != ETT_RECTANGLE &&
        !powerOfTwo) {
        os::Log::writef(3, "creating %s: %s NPOT (%dx%dx%u) texture not supported", name, getTextureTypeName(desc.Type),
                        static_cast<int>(desc.Width), static_cast<int>(desc.Height), desc.Depth);
        return;
    }
    // Values from EPF_UNKNOWN upwards are folded into EPF_UNKNOWN before the value is used as a
    // table index.
    const E_PIXEL_FORMAT requested =
        desc.Format < EPF_UNKNOWN ? static_cast<E_PIXEL_FORMAT>(desc.Format) : EPF_UNKNOWN;
    if ((PixelFormatDescs[requested].Flags & (EPFF_DEPTH | EPFF_STENCIL)) && desc.Type != ETT_2D &&
        desc.Type != ETT_CUBE_MAP) {
        os::Log::writef(3, "creating %s: %s formats can only be used with 2D textures", name,
                        getPixelFormatName(requested));
        return;
    }
    const SGLFormatInfo& info = getFormatInfo(requested);
    // The same format can have different substitutes for drawing from it and for rendering into
    // it, so the flag selects the column.
    const u32 used = requested == EPF_UNKNOWN ? static_cast<u32>(EPF_UNKNOWN)
                                              : (desc.IsRenderTarget ? info.RenderTargetFormat : info.TextureFormat);
    if (used != requested) {
        if (used == EPF_UNKNOWN) {
            os::Log::writef(3, "creating %s: pixel format %s not supported", name, getPixelFormatName(requested));
            return;
        }
        os::Log::writef(2, "creating %s: %s is not a supported %s pixel format; using %s instead", name,
                        getPixelFormatName(requested), desc.IsRenderTarget ? "render target" : "texture",
                        getPixelFormatName(static_cast<E_PIXEL_FORMAT>(used)));
        // From here on the texture is described by the adjusted copy. The caller's description
        // stays as it was.
        adjusted.Format = used;
    } else if (requested == EPF_UNKNOWN) {
        os::Log::writef(3, "creating %s: pixel format %s not supported", name, getPixelFormatName(requested));
        return;
    }
    switch (desc.Layout) {
    case ETL_LINEAR: break;
    case ETL_SWIZZLED:
        if (!powerOfTwo) {
            os::Log::writef(3, "creating %s: swizzled textures must have power-of-two size (provided: %dx%dx%u)", name,
                            static_cast<int>(desc.Width), static_cast<int>(desc.Height), desc.Depth);
            return;
        }
        // A swizzled texture of valid size is converted to linear like the uniform-pitch layout;
        // only its size rule is stricter.
        [[fallthrough]];
    case ETL_LINEAR_UNIFORM_PITCH:
        os::Log::writef(2, "creating %s: %s layout not supported (will convert to linear)", name,
                        getTextureLayoutName(desc.Layout));
        adjusted.Layout = ETL_LINEAR;
        break;
    default:
        os::Log::writef(3, "creating %s: %s layout not supported", name, getTextureLayoutName(desc.Layout));
        return;
    }
    out = boost::intrusive_ptr<ITexture>(new COpenGLES2Texture(name, this, adjusted), false);
}

void COpenGLES2DriverBase::setTexture(u32 unit, ITexture* texture) {
    setTexture(unit, texture, texture ? texture->getType() : ETT_2D);
    // A texture whose upload failed just now is drawn as the bind-failed fallback.
    if (texture && texture->hasFlags(ETXF_COMMIT_FAILED)) {
        // The fallback may be null or the failed texture itself, and in both cases nothing more is
        // set.
        boost::intrusive_ptr<ITexture> fallback = getFallbackTexture(texture->getType(), true);
        if (fallback && fallback.get() != texture) setTexture(unit, fallback.get(), fallback->getType());
    }
}

boost::intrusive_ptr<ITexture> COpenGLES2DriverBase::getFallbackTexture(E_TEXTURE_TYPE type, bool bindFailed) {
    // Without a texture manager there is no fallback, and callers have to accept null.
    CTextureManager* textures = getTextureManager();
    return textures ? textures->getFallbackTexture(bindFailed ? ETFR_BIND_FAILED : ETFR_NOT_FOUND, type) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Frames and 2D mode

bool COpenGLES2DriverBase::beginScene() {
    IVideoDriver::beginScene();
    return true;
}

bool COpenGLES2DriverBase::endScene() {
    // Geometry still waiting in the batch belongs to this frame, so it goes out before OpenGL is
    // flushed.
    flushBatch();
    m_gl.Flush();
    IVideoDriver::endScene();
    return true;
}

// Saves projection, world and view in the ETS_SAVED slots and switches to an orthographic
// projection with batching on. There is one set of slots, so calls must not be nested: a second
// begin2D would overwrite the saved 3D matrices with the 2D ones.
bool COpenGLES2DriverBase::begin2D() {
    // Waiting geometry was collected under the present matrices and has to be drawn before they
    // change.
    flushBatch();
    m_batchingWasOn = getOption(EDO_BATCHING) ? 1 : 0;
    if (!m_batchingWasOn) setOption(EDO_BATCHING, true);
    // The saved slots are written directly, since going through setTransform would also hand them
    // to the shader uploader.
    m_transforms[ETS_SAVED_PROJECTION] = getTransform(ETS_PROJECTION);
    m_transforms[ETS_SAVED_WORLD] = getTransform(ETS_WORLD);
    m_transforms[ETS_SAVED_VIEW] = getTransform(ETS_VIEW);
    const core::matrix4 identity;
    setTransform(ETS_VIEW, identity);
    setTransform(ETS_WORLD, identity);
    m_renderMode = ERM_2D;
    setOrthoProjection2D();
    return true;
}

bool COpenGLES2DriverBase::end2D() {
    // Has to come before the mode, the option and the matrices change, because the batched images
    // still need the 2D setup.
    flushBatch();
    // Batching is turned off again only if begin2D was the one that turned it on.
    if (!m_batchingWasOn) setOption(EDO_BATCHING, false);
    m_renderMode = ERM_3D;
    const core::matrix4 world = m_transforms[ETS_SAVED_WORLD];
    const core::matrix4 view = m_transforms[ETS_SAVED_VIEW];
    const core::matrix4 projection = m_transforms[ETS_SAVED_PROJECTION];
    setTransform(ETS_WORLD, world);
    setTransform(ETS_VIEW, view);
    setTransform(ETS_PROJECTION, projection);
    return true;
}

void COpenGLES2DriverBase::draw2DImage(const core::recti& destination, const core::recti& source,
                                       const SColor colors[4], const core::recti* clip) {
    boost::intrusive_ptr<ITexture> texture;
    // The image comes from the current material's ESPT_TEXTURE parameter. Without a material, such
    // a parameter or a texture with a size, the plain colour path below is taken.
    if (CMaterial* material = m_currentMaterial) {
        const u16 index = material->getRenderer()->getParameterIDBySemantic(ESPT_TEXTURE);
        if (index != 0xFFFF) material->getParameter(index, 0, texture);
    }
    core::recti d = destination;
    if (texture && texture->getWidth() && texture->getHeight()) {
        // Source rectangles are in texels: in a texture 256 wide, columns 64 to 128 become
        // coordinates 0.25 to 0.5.
        const f32 sx = 1.0f / static_cast<f32>(texture->getWidth());
        const f32 sy = 1.0f / static_cast<f32>(texture->getHeight());
        core::rectf t(source.UpperLeftCorner.X * sx, source.UpperLeftCorner.Y * sy, source.LowerRightCorner.X * sx,
                      source.LowerRightCorner.Y * sy);
        // Clipping moves the destination and the texture coordinates together, so the visible part
        // keeps its scale. A false answer means that nothing is left to draw.
        if (clip && !clipImageRect(d, t, *clip, nullptr)) return;
        drawImageQuad(d, t, colors);
        return;
    }
    if (clip) {
        d.UpperLeftCorner.X = std::max(d.UpperLeftCorner.X, clip->UpperLeftCorner.X);
        d.UpperLeftCorner.Y = std::max(d.UpperLeftCorner.Y, clip->UpperLeftCorner.Y);
        d.LowerRightCorner.X = std::min(d.LowerRightCorner.X, clip->LowerRightCorner.X);
        d.LowerRightCorner.Y = std::min(d.LowerRightCorner.Y, clip->LowerRightCorner.Y);
        // A clip that misses the destination would turn the rectangle inside out. For X from 0 to
        // 10 and a clip from 20 to 30, the edges become 20 and 10, and this step sets both to 10,
        // an empty rectangle.
        d.UpperLeftCorner.X = std::min(d.UpperLeftCorner.X, d.LowerRightCorner.X);
        d.UpperLeftCorner.Y = std::min(d.UpperLeftCorner.Y, d.LowerRightCorner.Y);
    }
    drawImageQuad(d, core::rectf(0, 0, 0, 0), colors);
}

// ---------------------------------------------------------------------------------------------
// Passes and render state

u8 COpenGLES2DriverBase::getDrawTechnique(const CMaterial* material, u8 technique) const {
    // The driver's technique overrides the material's own only when this renderer has it, so one
    // override can serve materials that lack it.
    if (technique != NoTechnique && material->getRenderer()->getTechnique(technique)) return technique;
    return material->getTechnique();
}

// Applies pass 0 only. drawPrimitives applies the following passes of a multi-pass technique
// itself.
void COpenGLES2DriverBase::applyMaterialPass() {
    CMaterial* material = m_currentMaterial;
    if (!material) return;
    applyPass(material, getDrawTechnique(material, m_currentTechnique), 0);
}

void COpenGLES2DriverBase::applyPass(CMaterial* material, u8 technique, u8 passIndex) {
    CMaterialRenderer* renderer = material->getRenderer();
    const SMaterialTechnique* t = renderer->getTechnique(technique);
    SRenderPass* pass = renderer->getPass(technique, passIndex);
    if (!t || !pass) return;

    // The state can be skipped only when the same single-pass technique of the same renderer was
    // applied last and its state is unchanged. With several passes the last one leaves its own
    // state behind, so each pass sends its state again. The members of applyRenderState still
    // filter out equal values.
    if (!m_committedMaterial || m_committedMaterial->getRenderer() != renderer || t->PassCount > 1 ||
        pass->StateChanged || passIndex != s_lastAppliedPass || technique != s_lastAppliedTechnique) {
        applyRenderState(pass->RenderState);
        pass->StateChanged = 0;
    }
    s_lastAppliedPass = passIndex;
    s_lastAppliedTechnique = technique;

    // A pass without a shader selects program 0, and m_currentShader then becomes null.
    IShader* program = pass->Shader.get();
    if (program != m_currentShader) {
        m_gl.UseProgram(glProgramOf(program));
        m_currentShader = program;
    }
    u32 unit = 0;
    m_uploader.uploadPassParameters(*pass, material, unit);
}

// Sends the render state of pass 0 alone, without program or parameters. The renderer may differ
// from the current material's, so a technique it lacks is replaced, and a pass that cannot be
// found ends the call.
void COpenGLES2DriverBase::applyMaterialRenderState(CMaterialRenderer* renderer) {
    if (!renderer) return;
    u8 technique = m_currentTechnique;
    if (technique == NoTechnique || !renderer->getTechnique(technique))
        technique = m_currentMaterial ? m_currentMaterial->getTechnique() : 0;
    SRenderPass* pass = renderer->getPass(technique, 0);
    if (!pass) return;
    applyRenderState(pass->RenderState);
    pass->StateChanged = 0;
}

// Compares each value with the cached one and calls OpenGL only on a difference. While a feature
// is off its parameters are neither sent nor cached, so they are compared with the last sent
// values when it is turned on again.
void COpenGLES2DriverBase::applyRenderState(const SRenderState& state) {
    if (state.getBlendEnable()) {
        if (!m_blendEnable) {
            m_gl.Enable(GL_BLEND);
            m_blendEnable = 1;
        }
        const E_BLEND_EQUATION equation = state.getBlendEquation();
        // Values from EBE_SEPARATE upwards are not sent, and the previous equation stays in force.
        if (equation != m_blendEquation && equation < EBE_SEPARATE) {
            m_gl.BlendEquation(gltables::BlendEquation[equation]);
            m_blendEquation = equation;
        }
        const E_BLEND_FACTOR source = state.getBlendSrc();
        const E_BLEND_FACTOR destination = state.getBlendDst();
        // Both factors travel in a single call, so they are compared as one number: source 3 and
        // destination 5 give 3 + 5 * 256 = 1283.
        if (source < EBLF_SEPARATE && destination < EBLF_SEPARATE &&
            source + destination * 256u != m_blendSource + m_blendDestination * 256u) {
            m_gl.BlendFunc(gltables::BlendFactor[source], gltables::BlendFactor[destination]);
            m_blendSource = source;
            m_blendDestination = destination;
        }
        if (state.BlendColor != m_blendColor) {
            const SColor& c = state.BlendColor;
            m_gl.BlendColor(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
            m_blendColor = c;
        }
    } else if (m_blendEnable) {
        m_gl.Disable(GL_BLEND);
        m_blendEnable = 0;
    }

    if (state.getCullEnable()) {
        if (!m_cullEnable) {
            m_gl.Enable(GL_CULL_FACE);
            m_cullEnable = 1;
        }
        const E_CULL_FACE face = state.getCullFace();
        if (face != m_cullFace && face < ECULL_COUNT) {
            m_gl.CullFace(gltables::CullFace[face]);
            m_cullFace = face;
        }
    } else if (m_cullEnable) {
        m_gl.Disable(GL_CULL_FACE);
        m_cullEnable = 0;
    }

    if (state.getDepthTestEnable()) {
        if (!m_depthTestEnable) {
            m_gl.Enable(GL_DEPTH_TEST);
            m_depthTestEnable = 1;
        }
        const E_COMPARE_FUNCTION function = state.getDepthFunc();
        if (function != m_depthFunc && function < ECMP_SEPARATE) {
            m_gl.DepthFunc(gltables::CompareFunction[function]);
            m_depthFunc = function;
        }
    } else if (m_depthTestEnable) {
        m_gl.Disable(GL_DEPTH_TEST);
        m_depthTestEnable = 0;
    }

    const u32 offsetBits =
        SRenderState::PolygonOffsetFillBit | SRenderState::PolygonOffsetLineBit | SRenderState::PolygonOffsetPointBit;
    // OpenGL ES offers polygon offset for filled polygons only. The line and point bits let the
    // factor and units be sent but enable nothing.
    if (state.Flags & offsetBits) {
        if (state.getPolygonOffsetFillEnable() && !m_polygonOffsetFill) {
            m_gl.Enable(GL_POLYGON_OFFSET_FILL);
            m_polygonOffsetFill = 1;
        }
        if (state.PolygonOffsetFactor != m_polygonOffsetFactor || state.PolygonOffsetUnits != m_polygonOffsetUnits) {
            m_gl.PolygonOffset(state.PolygonOffsetFactor, state.PolygonOffsetUnits);
            m_polygonOffsetFactor = state.PolygonOffsetFactor;
            m_polygonOffsetUnits = state.PolygonOffsetUnits;
        }
    } else if (m_polygonOffsetFill) {
        m_gl.Disable(GL_POLYGON_OFFSET_FILL);
        m_polygonOffsetFill = 0;
    }

    if (state.getSampleCoverageEnable()) {
        if (!m_sampleCoverage) {
            m_gl.Enable(GL_SAMPLE_COVERAGE);
            m_sampleCoverage = 1;
        }
        const bool invert = state.getSampleCoverageInvert();
        // The value and the invert flag share one call, so a change in either sends both.
        if (state.SampleCoverageValue != m_sampleCoverageValue || invert != (m_sampleCoverageInvert != 0)) {
            m_gl.SampleCoverage(state.SampleCoverageValue, invert);
            m_sampleCoverageValue = state.SampleCoverageValue;
            m_sampleCoverageInvert = invert;
        }
    } else if (m_sampleCoverage) {
        m_gl.Disable(GL_SAMPLE_COVERAGE);
        m_sampleCoverage = 0;
    }

    const E_FRONT_FACE front = state.getFrontFace();
    if (front != m_frontFace) {
        // A flipped target mirrors the image and so reverses the winding, which 1 - front makes up
        // for. The cache keeps the unflipped value, so a change of m_flippedTarget alone is not
        // noticed by this comparison.
        m_gl.FrontFace(gltables::FrontFace[m_flippedTarget ? 1 - front : front]);
        m_frontFace = front;
    }
    const bool depthWrite = state.getDepthWriteEnable();
    if (depthWrite != (m_depthWrite != 0)) {
        m_gl.DepthMask(depthWrite);
        m_depthWrite = depthWrite;
    }
    if (state.LineWidth != m_lineWidth) {
        m_gl.LineWidth(state.LineWidth);
        m_lineWidth = state.LineWidth;
    }
    // These three have no OpenGL ES 2.0 call and are only remembered. drawElements acts on the
    // fill mode by choosing other primitives.
    m_pointSize = state.PointSize;
    m_fillMode = state.getFillMode();
    m_shadeMode = state.getShadeMode();
    const bool alphaToCoverage = state.getSampleAlphaToCoverageEnable();
    if (alphaToCoverage != (m_sampleAlphaToCoverage != 0)) {
        enableCap(GL_SAMPLE_ALPHA_TO_COVERAGE, alphaToCoverage);
        m_sampleAlphaToCoverage = alphaToCoverage;
    }
}

// ---------------------------------------------------------------------------------------------
// Draws

void COpenGLES2DriverBase::prepareBufferForDraw(IBuffer* buffer) {
    // Null, foreign and client-only buffers are left alone. A dirty buffer gets its storage or a
    // fresh upload here, which may fail and turn it client-only, so callers read its name only
    // afterwards.
    COpenGLES2Buffer* glBuffer = dynamic_cast<COpenGLES2Buffer*>(buffer);
    if (!glBuffer || glBuffer->isClientOnly()) return;
    if (glBuffer->getFlags() & EBF_COMMITTED) {
        if (glBuffer->getFlags() & EBF_DIRTY) glBuffer->uploadBuffer();
    } else if (glBuffer->getFlags() & EBF_DIRTY) {
        glBuffer->commit(false);
    }
}

u32 COpenGLES2DriverBase::beginDynamicGeometry(u32 firstVertex, u32 vertexCount, u32 mask,
                                               const boost::intrusive_ptr<CVertexStreams>* streams) {
    const u32 answer = IVideoDriver::beginDynamicGeometry(firstVertex, vertexCount, mask, streams);
    // The streams are touched only after the base class has reported the geometry ready.
    if (answer != DynamicGeometryReady || !streams || !*streams) return answer;
    CVertexStreams& set = **streams;
    for (SVertexStream* r = set.getStreams(); r != set.getStreamsEnd(); ++r) {
        // A buffer whose storage failed before keeps EBF_COMMIT_FAILED and stays in client memory,
        // so the failed allocation is not tried again for each dynamic draw.
        IBuffer* buffer = r->Buffer.get();
        if (!(mask & getVertexAttributeMask(r->Attribute)) || !buffer) continue;
        // Changing the usage marks the client copy for a whole upload (glBufferData) at the draw.
        if (buffer->isClientOnly() && !(buffer->getFlags() & EBF_COMMIT_FAILED)) buffer->changeUsage(EBU_STREAM);
    }
    return answer;
}

// Walks the program's attributes instead of the streams, so streams the program does not read are
// not bound. An attribute without a usable stream gets a constant from DefaultVertexAttribute, and
// its array ends up disabled. vertexEnd is one past the highest vertex the draw may read.
void COpenGLES2DriverBase::bindVertexAttributes(const IShader* program, const CVertexStreams& streams,
                                                const u8* attributeMap, u32 vertexEnd) {
    u32 mask = 0;
    // Attributes that lie in one interleaved buffer, listed one after another, share a single
    // bind.
    const IBuffer* previous = nullptr;
    const u8* base = nullptr;
    const SShaderVertexAttribute* attributes = program->getVertexAttributes();
    for (u32 i = 0; i < program->getVertexAttributeCount(); ++i) {
        const SShaderVertexAttribute& attribute = attributes[i];
        if (attribute.Attribute >= EVA_COUNT) continue;
        const GLuint location = attribute.Location;
        const u8 index = attributeMap[attribute.Attribute];
        const SVertexStream* stream =
            index != CVertexAttributeMap::NoStream && index < streams.getStreamCount() ? &streams.getStreams()[index] : nullptr;
        IBuffer* buffer = stream ? stream->Buffer.get() : nullptr;
        if (buffer && buffer != previous) prepareBufferForDraw(buffer);
        // A zero table entry marks a value type OpenGL cannot read. The buffer also needs an
        // OpenGL name or a client copy.
        bool usable = buffer && stream->ValueType < EVAVT_COUNT && gltables::VertexValueType[stream->ValueType] &&
                      (glNameOf(buffer) || buffer->getData());
        // Client memory is read by OpenGL without checks: a stream too short for the draw's
        // vertices is not used.
        if (usable && (buffer->isClientOnly() || !glNameOf(buffer)) &&
            !stream->rangeFits(0, vertexEnd, stream->getElementSize()))
            usable = false;
        if (!usable) {
            const GLfloat* v = gltables::DefaultVertexAttribute[attribute.Attribute];
            m_gl.VertexAttrib4f(location, v[0], v[1], v[2], v[3]);
            continue;
        }
        if (buffer != previous) {
            // With a buffer object bound the base stays null and the stream offset is passed
            // alone; otherwise the offset is added to the client address.
            const GLuint name = buffer->isClientOnly() ? 0 : glNameOf(buffer);
            base = name ? nullptr : static_cast<const u8*>(buffer->getData());
            bindBuffer(EBT_VERTEX, name);
            previous = buffer;
        }
        // Integer data is scaled to the unit range, so a colour byte of 255 arrives as 1.0.
        // Positions and skin indices keep their values: index 3 must stay 3.
        const bool normalised = stream->ValueType != EVAVT_FLOAT && attribute.Attribute != EVA_POSITION &&
                                attribute.Attribute != EVA_SKIN_INDICES;
        m_gl.VertexAttribPointer(location, stream->ComponentCount, gltables::VertexValueType[stream->ValueType],
                                 normalised ? GL_TRUE : GL_FALSE, stream->Stride, offsetPointer(base, stream->Offset));
        if (location < 32) mask |= 1u << location;
    }
    // The exclusive or leaves just the arrays whose state differs. With 0111 enabled and 0101
    // wanted it gives 0010, so only location 1 is switched off.
    const u32 changed = mask ^ m_enabledAttributes;
    for (u32 location = 0; location < 32; ++location) {
        if (!(changed & (1u << location))) continue;
        if (mask & (1u << location))
            m_gl.EnableVertexAttribArray(location);
        else
            m_gl.DisableVertexAttribArray(location);
    }
    m_enabledAttributes = mask;
}

bool COpenGLES2DriverBase::beginDraw(const SPrimitiveStream& primitives, const u8*& elementBase) {
    // The flag stays set until drawPrimitives clears it, so a draw path that uses this method has
    // to clear it as well.
    m_internalFlags |= EDIF_DRAWING_MESH_BUFFER;
    bool switchedTo3D = false;
    if (m_renderMode == ERM_2D) {
        ++m_drawCalls2D;
    } else {
        ++m_drawCalls;
        // True only when the mode was neither 2D nor 3D before. The 2.0 draw path ignores the
        // answer.
        switchedTo3D = m_renderMode != ERM_3D;
        m_renderMode = ERM_3D;
    }
    m_primitivesDrawn += primitives.getPrimitiveCount();

    elementBase = nullptr;
    if (IBuffer* indices = primitives.IndexBuffer.get()) {
        // Preparing comes first because an upload can create the name or lose it. elementBase
        // becomes a client address only when no name is left, and null otherwise means offsets
        // into the bound buffer.
        prepareBufferForDraw(indices);
        const GLuint name = indices->isClientOnly() ? 0 : glNameOf(indices);
        if (!name) elementBase = static_cast<const u8*>(indices->getData());
        bindBuffer(EBT_INDEX, name);
    }
    return switchedTo3D;
}

const u8* COpenGLES2DriverBase::passAttributeTable(const CVertexStreams& streams, u32 pass,
                                                   u8 (&builtMap)[EVA_COUNT]) const {
    // Prefers the map made for this pass and otherwise builds one in the caller's array. The
    // result may point into that array, so it is valid only as long as the array lives. If two
    // streams carry the same attribute, the later one is used.
    if (m_currentAttributeMap && m_currentAttributeMap[pass]) return m_currentAttributeMap[pass]->getTable();
    std::memset(builtMap, CVertexAttributeMap::NoStream, sizeof(builtMap));
    const SVertexStream* s = streams.getStreams();
    for (u32 i = 0; i < streams.getStreamCount(); ++i)
        if (s[i].Attribute < EVA_COUNT) builtMap[s[i].Attribute] = static_cast<u8>(i);
    return builtMap;
}

bool COpenGLES2DriverBase::drawPrimitives(const boost::intrusive_ptr<CVertexStreams>& streams,
                                          const SPrimitiveStream& primitives) {
    const u8* elementBase = nullptr;
    beginDraw(primitives, elementBase);

    CMaterial* material = m_currentMaterial;
    // An index buffer with neither OpenGL storage nor client data would make OpenGL read indices
    // from address 0, so such a draw is skipped but still counted.
    const bool indexUsable = !primitives.IndexBuffer || glNameOf(primitives.IndexBuffer.get()) || elementBase;
    if (material && streams && indexUsable) {
        CMaterialRenderer* renderer = material->getRenderer();
        const u8 technique = getDrawTechnique(material, m_currentTechnique);
        const SMaterialTechnique* t = renderer->getTechnique(technique);
        // A technique that cannot be found has no passes, so nothing is drawn.
        const u32 passCount = t ? t->PassCount : 0;
        for (u32 p = 0; p < passCount; ++p) {
            u8 builtMap[EVA_COUNT];
            const u8* map = passAttributeTable(*streams, p, builtMap);
            // The state of pass 0 was sent by applyMaterialPass, and sending it here again would
            // repeat its parameter uploads.
            if (p > 0) applyPass(material, technique, static_cast<u8>(p));
            SRenderPass* pass = renderer->getPass(technique, static_cast<u8>(p));
            IShader* program = pass->Shader.get();
            // A program without OpenGL program (released or failed) draws nothing.
            if (!program || !glProgramOf(program)) continue;
            u32 unit = 0;
            m_uploader.uploadDrawParameters(*pass, material, unit);
            m_uploader.uploadAutomatic(program, streams.get(), map);
            // Indexed draws rely on EndVertex, as the indices are not scanned. A plain draw of 36
            // vertices from vertex 100 ends at 136.
            const u32 vertexEnd = primitives.IndexBuffer ? primitives.EndVertex
                                                         : primitives.FirstVertex + primitives.ElementCount;
            bindVertexAttributes(program, *streams, map, vertexEnd);
            drawElements(primitives, elementBase);
        }
    }
    // Every path through the method reaches this line; an early return above would leave the flag
    // set.
    m_internalFlags &= ~static_cast<u32>(EDIF_DRAWING_MESH_BUFFER);
    return true;
}

// Submits one primitive stream, choosing between points, outlines, primitives OpenGL draws itself
// and quads rebuilt as triangles. elementBase comes from beginDraw: null means that index
// addresses are offsets into the bound element buffer. Types beyond EPT_QUADS and index types
// other than 16 and 32 bit draw nothing.
void COpenGLES2DriverBase::drawElements(const SPrimitiveStream& primitives, const u8* elementBase) {
    const u32 type = primitives.PrimitiveType;
    if (type > EPT_QUADS) return;
    const bool indexed = primitives.IndexBuffer != nullptr;
    const u32 count = primitives.ElementCount;
    const u32 first = primitives.FirstVertex;
    GLenum indexType = GL_UNSIGNED_SHORT;
    u32 indexSize = 2;
    if (indexed) {
        if (primitives.IndexType == EIT_32BIT) {
            indexType = GL_UNSIGNED_INT;
            indexSize = 4;
        } else if (primitives.IndexType != EIT_16BIT) {
            return;
        }
    }
    // Index data addresses: the client copy, or offsets into the bound element buffer.
    auto at = [&](u32 position) {
        return offsetPointer(elementBase, primitives.IndexOffset + static_cast<std::size_t>(position) * indexSize);
    };

    if (m_fillMode == EFILL_POINT || type == EPT_POINTS) {
        if (indexed)
            m_gl.DrawElements(GL_POINTS, count, indexType, at(0));
        else
            m_gl.DrawArrays(GL_POINTS, first, count);
        return;
    }

    // OpenGL ES has no line fill mode, so each triangle or quad is drawn as a line loop in a call
    // of its own. Line primitives do not come here. An incomplete primitive at the end is left out
    // by the loop condition.
    if (m_fillMode == EFILL_LINE && type >= EPT_TRIANGLE_STRIP) {
        const u32 loop = type >= EPT_QUAD_STRIP ? 4 : 3;
        const u32 step = gltables::VerticesPerPrimitive[type - EPT_TRIANGLE_STRIP];
        for (u32 position = 0; position + loop <= count; position += step) {
            if (indexed)
                m_gl.DrawElements(GL_LINE_LOOP, loop, indexType, at(position));
            else
                m_gl.DrawArrays(GL_LINE_LOOP, first + position, loop);
        }
        return;
    }

    if (type != EPT_QUADS && !(type == EPT_QUAD_STRIP && !indexed)) {
        if (indexed)
            m_gl.DrawElements(gltables::PrimitiveType[type], count, indexType, at(0));
        else
            m_gl.DrawArrays(gltables::PrimitiveType[type], first, count);
        return;
    }

    // Quads (and non-indexed quad strips) become two triangles each in a temporary index list.
    const u32 step = type == EPT_QUADS ? 4 : 2;
    // Eight vertices make (8 - 4) / 4 + 1 = 2 separate quads, or (8 - 4) / 2 + 1 = 3 quads of a
    // strip. Fewer than 4 must give 0, as the unsigned subtraction would wrap.
    const u32 quads = count >= 4 ? (count - 4) / step + 1 : 0;
    if (quads == 0) return;
    if (indexed && !primitives.IndexBuffer->getData()) {
        // No client copy to read the indices from: each quad as a fan of its four indices.
        for (u32 q = 0; q < quads; ++q) m_gl.DrawElements(GL_TRIANGLE_FAN, 4, indexType, at(q * step));
        return;
    }
    // Indexed draws keep their index size and plain draws use 16 bits, so two plain quads need 2 *
    // 6 * 2 = 24 bytes.
    const u32 outSize = indexed ? indexSize : 2;
    ScratchBlock block(static_cast<std::size_t>(quads) * 6 * outSize);
    // When even the fallback heap has no memory, the primitives are skipped.
    if (!block.as<void>()) return;
    u32 written = 0;
    auto put = [&](u32 value) {
        if (outSize == 4)
            block.as<u32>()[written++] = value;
        else
            block.as<u16>()[written++] = static_cast<u16>(value);
    };
    const u8* source =
        indexed ? static_cast<const u8*>(primitives.IndexBuffer->getData()) + primitives.IndexOffset : nullptr;
    // The number of whole indices the client copy holds after the offset: 100 bytes with offset 4
    // and 16-bit indices give 48. Plain draws read no index data, so their limit never bites.
    const u32 available = indexed ? (primitives.IndexBuffer->getSize() > primitives.IndexOffset
                                         ? (primitives.IndexBuffer->getSize() - primitives.IndexOffset) / indexSize
                                         : 0)
                                  : 0xFFFFFFFF;
    auto index = [&](u32 position) -> u32 {
        if (!indexed) return first + position;
        if (indexSize == 4) {
            u32 v;
            // IndexOffset need not be a multiple of the index size, so the bytes are copied out
            // instead of read through a typed pointer.
            std::memcpy(&v, source + static_cast<std::size_t>(position) * 4, 4);
            return v;
        }
        u16 v;
        std::memcpy(&v, source + static_cast<std::size_t>(position) * 2, 2);
        return v;
    };
    for (u32 q = 0; q < quads; ++q) {
        const u32 p = q * step;
        // Stops at the first quad that would read past the client copy. The complete quads before
        // it are still drawn.
        if (p + 4 > available) break;
        // Generated indices are 16 bits wide here, and a vertex number above 65535 would be cut
        // off and point to another vertex.
        if (!indexed && first + p + 3 > 0xFFFF) break;
        const u32 v0 = index(p), v1 = index(p + 1), v2 = index(p + 2), v3 = index(p + 3);
        if (type == EPT_QUADS) {
            // The corners 0, 1, 2, 3 become the triangles 0, 1, 3 and 3, 1, 2. Both keep the
            // quad's winding, so face culling treats them alike.
            put(v0), put(v1), put(v3), put(v3), put(v1), put(v2);
        } else {
            // A quad strip's quad is v0, v1, v3, v2 around its edge.
            put(v0), put(v1), put(v2), put(v2), put(v1), put(v3);
        }
    }
    if (written == 0) return;
    // With a buffer object bound, OpenGL would take the block's address as an offset. The block
    // may be released on return, because OpenGL has read client indices by the time DrawElements
    // returns.
    bindBuffer(EBT_INDEX, 0);
    m_gl.DrawElements(GL_TRIANGLES, written, outSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, block.as<void>());
}

// ---------------------------------------------------------------------------------------------
// Clearing, restore, screenshots

void COpenGLES2DriverBase::clearBuffers(u32 mask) {
    // Waiting geometry was issued before the clear and must not appear on top of the cleared
    // buffers.
    flushBatch();
    GLbitfield bits = 0;
    if (mask & ECB_COLOR) bits |= GL_COLOR_BUFFER_BIT;
    if (mask & ECB_DEPTH) {
        bits |= GL_DEPTH_BUFFER_BIT;
        // OpenGL's clear obeys the depth mask, so the mask is opened for the clear and closed
        // again at the end. The cached m_depthWrite stays untouched meanwhile.
        if (!m_depthWrite) m_gl.DepthMask(GL_TRUE);
    }
    if (mask & ECB_STENCIL) {
        bits |= GL_STENCIL_BUFFER_BIT;
        // The stencil write mask limits a clear in the same way and is put back at the end too.
        if (m_stencilWriteMask != 255) m_gl.StencilMask(255);
    }
    bool scissorOn = m_scissorTestEnable != 0;
    // A pending full clear blackens the whole surface, margins included, so the scissor test must
    // be off for it. This happens once, whatever the mask asks for.
    if (m_internalFlags & EDIF_FULL_CLEAR_PENDING) {
        if (scissorOn) {
            m_gl.Disable(GL_SCISSOR_TEST);
            scissorOn = false;
        }
        // A clear colour without red, green and blue is black already, so it can be used without
        // changing and restoring it.
        if (m_clearColor.r || m_clearColor.g || m_clearColor.b) {
            m_gl.ClearColor(0, 0, 0, 0);
            m_gl.Clear(GL_COLOR_BUFFER_BIT);
            m_gl.ClearColor(channel(m_clearColor.r), channel(m_clearColor.g), channel(m_clearColor.b),
                            channel(m_clearColor.a));
        } else {
            m_gl.Clear(GL_COLOR_BUFFER_BIT);
        }
        m_internalFlags &= ~static_cast<u32>(EDIF_FULL_CLEAR_PENDING);
    }
    if (bits) {
        const IFramebuffer* screen = getScreenRenderTarget();
        // With only the screen target on the stack and a margin around its viewport, the scissor
        // keeps the requested clear inside the viewport and the margins keep their contents.
        if (getRenderTargetCount() == 1 && screen &&
            (screen->getMargin().Width != 0 || screen->getMargin().Height != 0)) {
            if (!scissorOn) {
                m_gl.Enable(GL_SCISSOR_TEST);
                scissorOn = true;
            }
            setScissorRect(screen->getViewport());
        }
        m_gl.Clear(bits);
    }
    // The test was switched past the cache above, so it is returned to what m_scissorTestEnable
    // records.
    if (scissorOn != (m_scissorTestEnable != 0)) enableCap(GL_SCISSOR_TEST, m_scissorTestEnable != 0);
    if ((mask & ECB_DEPTH) && !m_depthWrite) m_gl.DepthMask(GL_FALSE);
    if ((mask & ECB_STENCIL) && m_stencilWriteMask != 255) m_gl.StencilMask(m_stencilWriteMask);
}

// Sends the cached values without comparing, for when OpenGL's own state is not known to match. It
// changes no cached value.
void COpenGLES2DriverBase::resendRenderState() {
    enableCap(GL_BLEND, m_blendEnable);
    if (queryFeature(EDF_BLEND_EQUATION) && m_blendEquation < EBE_SEPARATE)
        m_gl.BlendEquation(gltables::BlendEquation[m_blendEquation]);
    m_gl.BlendFunc(gltables::BlendFactor[m_blendSource], gltables::BlendFactor[m_blendDestination]);
    m_gl.ColorMask(m_colorMask[0], m_colorMask[1], m_colorMask[2], m_colorMask[3]);
    m_gl.ClearColor(channel(m_clearColor.r), channel(m_clearColor.g), channel(m_clearColor.b), channel(m_clearColor.a));
    enableCap(GL_CULL_FACE, m_cullEnable);
    m_gl.CullFace(gltables::CullFace[m_cullFace]);
    // The cache holds the unflipped winding, so the flip is worked in again, as in
    // applyRenderState.
    m_gl.FrontFace(gltables::FrontFace[m_flippedTarget ? 1 - m_frontFace : m_frontFace]);
    enableCap(GL_DEPTH_TEST, m_depthTestEnable);
    m_gl.DepthFunc(gltables::CompareFunction[m_depthFunc]);
    m_gl.DepthMask(m_depthWrite);
    m_gl.ClearDepthf(m_clearDepth);
    m_gl.DepthRangef(m_depthNear, m_depthFar);
    enableCap(GL_DITHER, m_ditherEnable);
    m_gl.LineWidth(m_lineWidth);
    enableCap(GL_POLYGON_OFFSET_FILL, m_polygonOffsetFill);
    m_gl.PolygonOffset(m_polygonOffsetFactor, m_polygonOffsetUnits);
    enableCap(GL_SAMPLE_ALPHA_TO_COVERAGE, m_sampleAlphaToCoverage);
    enableCap(GL_SAMPLE_COVERAGE, m_sampleCoverage);
    m_gl.SampleCoverage(m_sampleCoverageValue, m_sampleCoverageInvert);
    enableCap(GL_SCISSOR_TEST, m_scissorTestEnable);
    s32 x, y, w, h;
    // A rectangle that cannot be converted leaves OpenGL's scissor rectangle as it is.
    if (convertRectangle(m_scissorRect, x, y, w, h, true, false)) m_gl.Scissor(x, y, w, h);
    enableCap(GL_STENCIL_TEST, m_stencilTestEnable);
    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_boundBuffers[EBT_VERTEX]);
    m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_boundBuffers[EBT_INDEX]);
}

// Brings OpenGL back to the cached state: first the fixed state, then the program and its vertex
// arrays, then textures and parameters. Uniforms belong to the program in use, so it is selected
// before the upload at the end.
void COpenGLES2DriverBase::restoreGLState() {
    resendRenderState();

    if (m_currentShader) {
        m_gl.UseProgram(glProgramOf(m_currentShader));
        // m_enabledAttributes has 32 bits, and a shift by 32 or more is undefined, so higher
        // locations are handled apart and simply disabled.
        const u32 arrays = std::min<u32>(m_maxVertexAttributes, 32);
        for (u32 location = 0; location < arrays; ++location) {
            if (m_enabledAttributes & (1u << location))
                m_gl.EnableVertexAttribArray(location);
            else
                m_gl.DisableVertexAttribArray(location);
        }
        for (u32 location = 32; location < m_maxVertexAttributes; ++location) m_gl.DisableVertexAttribArray(location);
    }
    // The remembered textures are forgotten before the parameters are uploaded; otherwise bindings
    // the context no longer has could be taken as still in place.
    forgetTextureUnits(0);
    if (CMaterial* material = m_currentMaterial) {
        // Only pass 0 is prepared again, as later passes are applied during the draw.
        SRenderPass* pass = material->getRenderer()->getPass(getDrawTechnique(material, m_currentTechnique), 0);
        u32 unit = 0;
        if (pass) m_uploader.uploadPassParameters(*pass, material, unit);
    }
}

boost::intrusive_ptr<CImage> COpenGLES2DriverBase::createScreenShot() {
    // The picture has to contain the geometry that is still waiting in the batch.
    flushBatch();
    IRenderTarget* target = getCurrentRenderTarget();
    if (!target) return nullptr;
    // For the screen the orientation is set to 0 while the rectangle is converted, so the
    // framebuffer is read without rotation. The member is put back at the end, and an early return
    // in between would leave the driver with the wrong orientation.
    const s32 savedOrientation = m_orientation;
    if (getRenderTargetCount() == 1) m_orientation = 0;

    const core::dimension2di size = target->getSize();
    boost::intrusive_ptr<CImage> image;
    s32 x, y, w, h;
    if (size.Width > 0 && size.Height > 0 &&
        convertRectangle(core::recti(0, 0, size.Width, size.Height), x, y, w, h, false, false)) {
        // OpenGL ES only promises RGBA reads: read RGBA, then keep RGB with the top row first.
        ScratchBlock pixels(static_cast<std::size_t>(w) * h * 4);
        if (pixels.as<u8>()) {
            // Older errors are drained so that the check below speaks for ReadPixels alone.
            while (m_gl.GetError() != GL_NO_ERROR) {
            }
            // An RGBA row has w * 4 bytes, so OpenGL's initial pack alignment of 4 adds no padding
            // and the block size of w * h * 4 is exact.
            m_gl.ReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.as<u8>());
            const GLenum error = m_gl.GetError();
            if (error != GL_NO_ERROR) {
                os::Log::writef(3, "creating screenshot: reading the framebuffer failed (OpenGL error 0x%04x)",
                                static_cast<unsigned>(error));
            } else {
                image = boost::intrusive_ptr<CImage>(
                    new CImage(EPF_R8G8B8, core::dimension2d<u32>(static_cast<u32>(w), static_cast<u32>(h))), false);
                // The image may exist without pixel memory; the caller then gets null instead of
                // an empty picture.
                if (!image->getData()) {
                    image.reset();
                } else {
                    for (s32 row = 0; row < h; ++row) {
                        // OpenGL returns the bottom row first. In a picture 480 high, output row 0
                        // is taken from row 479.
                        const u8* src = pixels.as<u8>() + static_cast<std::size_t>(h - 1 - row) * w * 4;
                        // Output rows advance by the image's pitch, which may be larger than w *
                        // 3.
                        u8* dst = static_cast<u8*>(image->getData()) + static_cast<std::size_t>(row) * image->getPitch();
                        for (s32 col = 0; col < w; ++col) {
                            // Three of four bytes are kept: pixel 2 goes from bytes 8 to 10 of the
                            // source row to bytes 6 to 8, and its alpha is dropped.
                            dst[col * 3 + 0] = src[col * 4 + 0];
                            dst[col * 3 + 1] = src[col * 4 + 1];
                            dst[col * 3 + 2] = src[col * 4 + 2];
                        }
                    }
                }
            }
        }
    }
    m_orientation = savedOrientation;
    return image;
}

// ---------------------------------------------------------------------------------------------
// Platform-neutral and platform classes

COpenGLES2DriverGeneric::COpenGLES2DriverGeneric(IDevice* device, IShaderManager* shaderManager,
                                                 const SGLDispatch& gl)
    : COpenGLES2DriverBase(device, shaderManager, gl) {}

void COpenGLES2DriverGeneric::setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& matrix) {
    // States outside the table are ignored instead of being written past its end.
    if (static_cast<u32>(state) >= TransformCount) return;
    // The argument may refer to an entry of m_transforms itself, so the store and the uploader
    // both work from a separate copy.
    const core::matrix4 copy = matrix;
    m_transforms[state] = copy;
    m_uploader.setTransform(state, copy);
}

void COpenGLES2DriverGeneric::restoreState() { restoreGLState(); }

// There is no platform context at this level, so nothing is shown and only the clear for the next
// frame is done.
bool COpenGLES2DriverGeneric::present(u32 clearMask) {
    if (clearMask) clearBuffers(clearMask);
    return true;
}

// The context is held as a plain pointer that this class does not delete, so it has to stay valid
// for as long as frames are presented.
COpenGLES2Driver::COpenGLES2Driver(IDevice* device, IShaderManager* shaderManager, const SGLDispatch& gl,
                                   platform::gl::IGLContext* context)
    : COpenGLES2DriverGeneric(device, shaderManager, gl), m_context(context) {}

COpenGLES2Driver::~COpenGLES2Driver() = default;

SGLDispatch COpenGLES2Driver::loadDispatch(platform::gl::IGLContext* context) {
    SGLDispatch table;
    // Without a context no lookup function is passed either, as contextProcAddress would call
    // through the null pointer.
    loadGLDispatch(table, context ? &contextProcAddress : nullptr, context);
    return table;
}

COpenGLES2Driver* COpenGLES2Driver::create(IDevice* device, const core::dimension2di& screenSize,
                                           platform::gl::IGLContext* context, const SGLDispatch* gl) {
    // A given table is used as it is and no entry points are looked up, so the context may then be
    // null.
    const SGLDispatch table = gl ? *gl : loadDispatch(context);
    COpenGLES2Driver* driver = new COpenGLES2Driver(device, new CGLSLShaderManager(), table, context);
    if (!driver->init(screenSize)) {
        // drop gives up the creation reference, so the half-initialised driver is not handed to
        // the caller.
        driver->drop();
        return nullptr;
    }
    return driver;
}

bool COpenGLES2Driver::present(u32 clearMask) {
    // The swap comes first, so the clear acts on the buffer for the next frame and not on the
    // picture being shown. Without a context only the clear happens.
    if (m_context) m_context->swapBuffers();
    if (clearMask) clearBuffers(clearMask);
    return true;
}

// Lets callers make the driver without knowing its class. The result is null when init fails, and
// otherwise carries a reference the caller has to drop.
IVideoDriver* createOpenGLES2Driver(IDevice* device, const core::dimension2di& screenSize,
                                    platform::gl::IGLContext* context) {
    return COpenGLES2Driver::create(device, screenSize, context);
}

} // namespace zorvik::video
