// Feeds the uniforms of the current GLSL program of the OpenGL ES 2.0 driver: material and global
// parameters by their value type, light sub-parameters, and the automatic values the driver owns
// (matrices, camera, viewport, time). It keeps the driver's copies of the view, world and
// projection matrices and the nineteen matrices derived from them, each recomputed lazily when a
// program asks for it and its inputs changed (bit k of the dirty mask stands for semantic 39 + k).
//
// The driver owns one uploader, forwards setTransform to it after storing the matrix in its base,
// and calls the uploads from its draw path with its program current (glUseProgram is the draw
// path's). What belongs to other parts of the driver (texture units, fallback textures, the
// projection conversion) comes through IGLSLUniformHost.
//
// Not sent: ubyte, float2x2 and float3x3 values, and light semantics without an upload rule.
#pragma once

#include "CMatrix4.h"
#include "video/EDriverTypes.h"
#include "video/ITexture.h"
#include "video/SShaderParameter.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

struct SGLDispatch;
struct SRenderPass;
class CLight;
class CMaterial;
class CVertexStreams;
class IShader;
class IVideoDriver;

class IGLSLUniformHost {
public:
    virtual ~IGLSLUniformHost() = default;
    // Binds the texture on the texture unit with the texture's own type.
    virtual void setTexture(u32 unit, ITexture* texture) = 0;
    // The texture manager's fallback texture of the type (a reference); bindFailed when a texture
    // was given and failed its upload, else the reason is not-found.
    virtual boost::intrusive_ptr<ITexture> getFallbackTexture(E_TEXTURE_TYPE type, bool bindFailed) = 0;
    // The projection in OpenGL conventions (depth range, flipped target, screen orientation).
    virtual void convertProjection(const core::matrix4& in, core::matrix4& out) const = 0;
};

class CGLSLUniformUploader {
public:
    static constexpr u32 FirstDerivedSemantic = 39;
    static constexpr u32 DerivedMatrixCount = 19;
    static constexpr u32 AllDerivedDirty = (1u << DerivedMatrixCount) - 1;
    // Derived matrices that depend on the view, the world and the projection matrix.
    static constexpr u32 ViewDirtyMask = 0xEF7B;
    static constexpr u32 WorldDirtyMask = 0xDCE7;
    static constexpr u32 ProjectionDirtyMask = 0x78A52;

    // driver: for the base's matrices, the point size, the current render target's viewport and
    // the batch flush. host: see IGLSLUniformHost.
    CGLSLUniformUploader(IVideoDriver* driver, IGLSLUniformHost* host);
    CGLSLUniformUploader(const CGLSLUniformUploader&) = delete;
    CGLSLUniformUploader& operator=(const CGLSLUniformUploader&) = delete;

    // The table GL is called through; null (the default) uses the current one.
    void setDispatch(const SGLDispatch* gl) { m_gl = gl; }

    // The driver's setTransform, after the matrix was stored in its base: the view flushes the
    // batch and marks the view-dependent matrices dirty; the world only marks; the projection
    // flushes, is converted into the projection copy and marks. Other states change nothing here.
    void setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& matrix);

    // Sends count bindings (SRenderPass::Bindings words) of the program: material parameters from
    // the material's value block. Samplers take texture units from textureUnit on, which is
    // advanced past them.
    void uploadMaterialParameters(const IShader* program, const u32* bindings, u32 count, const CMaterial* material,
                                  u32& textureUnit);
    // The same for global parameters (the binding's high half is the global id); an id the global
    // parameter manager does not have sends nothing.
    void uploadGlobalParameters(const IShader* program, const u32* bindings, u32 count, u32& textureUnit);

    // The pass's first binding group (sent when the pass is applied).
    void uploadPassParameters(const SRenderPass& pass, const CMaterial* material, u32& textureUnit);
    // The pass's second binding group, then its global bindings (sent at every draw), with one
    // texture unit counter for both.
    void uploadDrawParameters(const SRenderPass& pass, const CMaterial* material, u32& textureUnit);

    // The automatic uniforms of both stages of the program. attributeTable: EVA_COUNT bytes,
    // stream index per attribute (0xFF none); with a position stream in quantised streams the
    // world matrix includes the de-quantisation for this call. streams and table may be null.
    void uploadAutomatic(const IShader* program, const CVertexStreams* streams, const u8* attributeTable);

    // One light sub-parameter (semantics 18 to 27); a null light sends nothing.
    void uploadLight(const CLight* light, const SShaderParameter& uniform);

    // The derived matrix of the semantic (39 to 57), recomputed first when its dirty bit is set;
    // the identity for other semantics.
    const core::matrix4& getDerivedMatrix(u32 semantic);
    u32 getDirtyMask() const { return m_dirty; }
    const core::matrix4& getViewMatrix() const { return m_view; }
    const core::matrix4& getWorldMatrix() const { return m_world; }
    // The converted projection.
    const core::matrix4& getProjectionMatrix() const { return m_projection; }

private:
    const SGLDispatch* gl() const;
    // One binding: the uniform, the value type, element count and first element of the source.
    void uploadValue(const SShaderParameter& uniform, u32 valueType, u32 elementCount, const u8* values,
                     u32& textureUnit);
    void uploadSampler(const SShaderParameter& uniform, u32 valueType, u32 elementCount, const u8* values,
                       u32& textureUnit);
    void uploadAutomaticParameter(const SShaderParameter& uniform);
    // A four-component value by the uniform's value type: float4 all four, float3 the first three.
    void uploadVector4(const SShaderParameter& uniform, const f32 v[4]);
    void sendMatrix(const SShaderParameter& uniform, const core::matrix4& m);
    void computeDerived(u32 index);

    IVideoDriver* m_driver;
    IGLSLUniformHost* m_host;
    const SGLDispatch* m_gl = nullptr;
    core::matrix4 m_view;
    core::matrix4 m_world;
    core::matrix4 m_projection;
    core::matrix4 m_derived[DerivedMatrixCount];
    u32 m_dirty = AllDerivedDirty;
};

} // namespace zorvik::video
