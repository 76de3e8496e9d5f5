// The OpenGL ES 1.1 driver: draws with the fixed-function pipeline.
//
// COpenGLES1DriverBase holds every 1.1 behaviour; it shares textures, render targets, buffers,
// clearing, screenshots and primitive submission with the 2.0 driver and adds the cache of the
// whole fixed-function state, the application of FixedGLShader states and their parameters, the
// draw path on the OpenGL matrix stacks with client arrays, and software texture-coordinate and
// colour generation. COpenGLES1Driver (type EDT_OGLES1) presents through the platform context.
#pragma once

#include "video/FixedGLShader.h"
#include "video/opengles/COpenGLES2Driver.h"
#include "video/opengles/GLES1Dispatch.h"

namespace zorvik::video {

class CLight;
class CGlobalMaterialParameterManager;

struct SFixedGLLightCache {
    f32 Position[4] = {0, 0, 0, 0};
    f32 SpotDirection[3] = {0, 0, 0};
    f32 Ambient[4] = {0, 0, 0, 0};
    f32 Diffuse[4] = {0, 0, 0, 0};
    f32 Specular[4] = {0, 0, 0, 0};
    f32 ConstantAttenuation = 1.0f;
    f32 LinearAttenuation = 0.0f;
    f32 QuadraticAttenuation = 0.0f;
    f32 SpotExponent = 0.0f;
    f32 SpotCutoff = 180.0f;
};

// What the driver last sent to OpenGL of the fixed-function state.
struct SFixedGLStateCache {
    u32 ActiveTextureUnitCount = 0;
    u32 ClientActiveTextureUnit = 0;
    SFixedGLTexEnv TexEnv[4];
    SColor TexEnvColor[4] = {SColor(0, 0, 0, 0), SColor(0, 0, 0, 0), SColor(0, 0, 0, 0), SColor(0, 0, 0, 0)};
    u32 TexGen[4] = {0, 0, 0, 0};
    SColor MaterialAmbient = SColor(51, 51, 51, 255);
    SColor MaterialDiffuse = SColor(204, 204, 204, 255);
    SColor MaterialSpecular = SColor(0, 0, 0, 255);
    SColor MaterialEmission = SColor(0, 0, 0, 255);
    f32 MaterialShininess = 0.0f;
    SFixedGLLightCache Lights[8];
    f32 LightModelAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    u8 AlphaTestEnable = 0;
    u32 AlphaFunc = ECMP_ALWAYS;
    f32 AlphaRef = 0.0f;
    u8 ColorMaterialEnable = 0;
    u8 FogEnable = 0;
    u32 FogMode = EFM_NONE;
    u32 FogHint = EH_DONT_CARE;
    // OpenGL's initial fog colour is black with alpha 0: the first other colour is sent.
    SColor FogColor = SColor(0, 0, 0, 0);
    f32 FogDensity = 0.0f;
    f32 FogStart = 0.0f;
    f32 FogEnd = 1.0f;
    u8 LightingEnable = 0;
    u8 EnabledLightCount = 0;
    u8 TwoSidedLighting = 0;
    u8 NormalizeEnable = 0;
    u32 ShadeModel = ESM_SMOOTH;
    u8 ClipPlaneEnable[6] = {0, 0, 0, 0, 0, 0};
    f32 TextureLODBias[4] = {0, 0, 0, 0};
    u32 ColorGenMode = ECGM_NONE;
    const CLight* ColorGenLight = nullptr;
    SColor ColorGenConstantColor = SColor(0, 0, 0, 255);
    SColor ConstantVertexColor = SColor(255, 255, 255, 255);
};

class COpenGLES1DriverBase : public COpenGLES2DriverBase {
public:
    // Transform dirty bits.
    enum : u16 { ETD_VIEW = 1, ETD_WORLD = 2, ETD_PROJECTION = 4 };
    // Client array bits: 0 positions, 1 + u texture unit u, 17 normals, 18 colours.
    enum : u32 { ECA_POSITION = 1u, ECA_NORMAL = 1u << 17, ECA_COLOR = 1u << 18 };

    ~COpenGLES1DriverBase() override;

    // Version (at most 1.x), extensions, limits and strings, feature bits and formats, the
    // screen framebuffer, the fixed-function defaults and the whole state. False on a 2.0 or
    // later context.
    bool init(const core::dimension2di& screenSize);

    void setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& matrix) override;
    void restoreState() override;
    u32 getMaxUserClipPlanes() const override { return m_maxUserClipPlanes; }
    void setBlendColor(SColor) override {}
    void setBlendEquation(E_BLEND_EQUATION equation) override;
    void setPointSize(f32 size) override;

    bool drawPrimitives(const boost::intrusive_ptr<CVertexStreams>& streams, const SPrimitiveStream& primitives) override;
    void applyMaterialPass() override;
    void applyMaterialRenderState(CMaterialRenderer* renderer) override;
    using COpenGLES2DriverBase::setTexture;
    bool setTexture(u32 unit, ITexture* texture, E_TEXTURE_TYPE type) override;

    // Render state with the 1.1 differences: point size sent, blend equation only with the
    // extension, no blend colour.
    void applyRenderState1(const SRenderState& state);
    void applyPass(u8 pass);
    void bindFixedGLShader(FixedGLShader* shader);
    void setColorMaterial(bool enable);
    void applyParameterBindings(FixedGLShader* shader, const CMaterial* material, const u32* bindings, u32 count);
    void applyGlobalParameterBindings(FixedGLShader* shader, const CGlobalMaterialParameterManager* globals,
                                      const u32* bindings, u32 count);
    void setLightParameter(u32 index, const CLight* light, u32 subtype);

    const SFixedGLStateCache& getFixedState() const { return m_fixed; }
    u16 getTransformDirtyBits() const { return m_transformDirty; }
    u8 getIdentityTextureMatrixMask() const { return m_identityTextureMatrices; }
    const SGLES1Dispatch& getGL1() const { return m_gl1; }

protected:
    COpenGLES1DriverBase(IDevice* device, IShaderManager* shaderManager, const SGLDispatch& gl,
                         const SGLES1Dispatch& gl1);

    struct SDrawRecord {
        void* TexCoords[4] = {nullptr, nullptr, nullptr, nullptr};
        void* Colors = nullptr;
        u32 PushMask = 0;
    };

    void initFixedFunctionDefaults();
    u32 prepareDraw(const SRenderPass& pass, const CMaterial* material, const CVertexStreams& streams,
                    const u8* map);
    u32 setupDrawTransforms(const CVertexStreams& streams, const u8* map);
    void restoreDrawTransforms(SDrawRecord& record);
    void setupClientArrays(const CVertexStreams& streams, const u8* map, const SPrimitiveStream& primitives,
                           SDrawRecord& record);
    void setClientActiveTexture(u32 unit);
    // One binding's action with its value.
    void applyBinding(const SShaderParameter& target, u32 semantic, u32 valueType, const u8* values, bool& textureMode);
    void sendColor(GLenum pname, SColor color, SColor& cached);

    SGLES1Dispatch m_gl1;
    u32 m_maxUserClipPlanes = 0;
    u16 m_transformDirty = 0;
    u8 m_identityTextureMatrices = 0;
    SFixedGLStateCache m_fixed;
};

class COpenGLES1Driver : public COpenGLES1DriverBase {
public:
    // Makes and initialises the driver on the current 1.1 context; null, after the driver was
    // released, when init fails. The tables are the real ones unless given.
    static COpenGLES1Driver* create(IDevice* device, const core::dimension2di& screenSize,
                                    platform::gl::IGLContext* context, const SGLDispatch* gl = nullptr,
                                    const SGLES1Dispatch* gl1 = nullptr);
    ~COpenGLES1Driver() override;

    E_DRIVER_TYPE getDriverType() const override { return EDT_OGLES1; }
    // Shows the frame through the platform context, then clears with a non-zero mask.
    bool present(u32 clearMask) override;

    static void loadDispatch(platform::gl::IGLContext* context, SGLDispatch& gl, SGLES1Dispatch& gl1);

private:
    COpenGLES1Driver(IDevice* device, IShaderManager* shaderManager, const SGLDispatch& gl, const SGLES1Dispatch& gl1,
                     platform::gl::IGLContext* context);

    platform::gl::IGLContext* m_context;
};

} // namespace zorvik::video
