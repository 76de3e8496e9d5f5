/*
 * Feeds a program's uniforms from three sources: material values, global values, and values the
 * engine works out itself, such as matrices, eye position and time. setTransform stores view,
 * world and projection and marks what depends on them; derived matrices are computed when a
 * uniform first asks for them. Material and global uploads decode packed binding words and meet in
 * uploadValue, which picks the OpenGL call by value type and passes textures and lights on. The
 * caller's textureUnit counter runs through these calls, so their order decides which unit a
 * texture gets. The public entry points check for a dispatch table; the helpers below them rely on
 * that.
 */
#include "video/opengles/CGLSLUniformUploader.h"

#include "os.h"
#include "video/CGlobalMaterialParameterManager.h"
#include "video/CLight.h"
#include "video/CMaterial.h"
#include "video/CVertexStreams.h"
#include "video/IRenderTarget.h"
#include "video/IShader.h"
#include "video/IVideoDriver.h"
#include "video/MaterialParameterValues.h"
#include "video/opengles/GLDispatch.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zorvik::video {

namespace {

GLint location(const SShaderParameter& uniform) { return static_cast<GLint>(uniform.Location); }

// The block itself when it is aligned for T, else an aligned copy in a process buffer (released
// by the holder).
template <typename T>
class CAlignedValues {
public:
    // For a 4-byte T, an address ending in 2 fails the test and is copied, while one ending in 4
    // is used in place. In the second case the holder owns nothing and the caller's block must
    // outlive it.
    CAlignedValues(const u8* values, std::size_t count) {
        if (reinterpret_cast<std::uintptr_t>(values) % alignof(T) == 0) {
            m_data = reinterpret_cast<const T*>(values);
            return;
        }
        memory::ScopedProcessBufferFallback fallback(true);
        m_copy = memory::allocProcessBuffer(sizeof(T) * count);
        if (m_copy) std::memcpy(m_copy, values, sizeof(T) * count);
        m_data = static_cast<const T*>(m_copy);
    }
    ~CAlignedValues() { memory::releaseProcessBuffer(m_copy); }
    // A copied holder would release the same buffer twice.
    CAlignedValues(const CAlignedValues&) = delete;
    CAlignedValues& operator=(const CAlignedValues&) = delete;
    const T* get() const { return m_data; }

private:
    const T* m_data = nullptr;
    void* m_copy = nullptr;
};

// A scratch block of count Ts from the calling thread's process buffer heap.
template <typename T>
class CScratch {
public:
    // The block is not initialised, and get() is null when the allocation fails; users test for
    // that and skip the upload.
    explicit CScratch(std::size_t count) {
        memory::ScopedProcessBufferFallback fallback(true);
        m_data = static_cast<T*>(memory::allocProcessBuffer(sizeof(T) * count));
    }
    ~CScratch() { memory::releaseProcessBuffer(m_data); }
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;
    T* get() const { return m_data; }

private:
    T* m_data;
};

// Truncation toward zero that stays defined for values outside the int range and for NaN.
GLint truncateToInt(f32 v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return std::numeric_limits<GLint>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<GLint>::min();
    return static_cast<GLint>(v);
}

// Column-major product with a column vector. Elements 12 to 14 hold the translation, so in[3] = 1
// moves a point and in[3] = 0 leaves a direction unmoved. The arrays must not overlap, since out
// is written while in is still being read.
void transform4(const core::matrix4& m, const f32 in[4], f32 out[4]) {
    for (u32 i = 0; i < 4; ++i) out[i] = m[i] * in[0] + m[i + 4] * in[1] + m[i + 8] * in[2] + m[i + 12] * in[3];
}

void normalize(f32* v, u32 n) {
    f32 sum = 0.0f;
    for (u32 i = 0; i < n; ++i) sum += v[i] * v[i];
    const f32 len = std::sqrt(sum);
    // A zero vector is left as it is rather than divided by zero.
    if (len != 0.0f)
        for (u32 i = 0; i < n; ++i) v[i] /= len;
}

// A matrix without an inverse, such as a world matrix with a zero scale, yields identity, so
// uniforms still receive finite values.
core::matrix4 inverseOf(const core::matrix4& m) {
    core::matrix4 out;
    if (!m.getInverse(out)) out.makeIdentity();
    return out;
}

} // namespace

CGLSLUniformUploader::CGLSLUniformUploader(IVideoDriver* driver, IGLSLUniformHost* host)
    : m_driver(driver), m_host(host) {}

// A table set on the uploader wins over the current context's. The result can be null, which the
// entry points test before any upload.
const SGLDispatch* CGLSLUniformUploader::gl() const { return m_gl ? m_gl : getCurrentGLDispatch(); }

// Stores a base matrix and sets the dirty bits of the derived ones; nothing is multiplied or
// inverted here, so several changes before a draw cost one recomputation.
void CGLSLUniformUploader::setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& matrix) {
    switch (state) {
    case ETS_VIEW:
        // The batch is flushed before the member changes, so queued geometry does not meet the new
        // view. World changes do not flush.
        if (m_driver) m_driver->flushBatch();
        m_view = matrix;
        m_dirty |= ViewDirtyMask;
        break;
    case ETS_WORLD:
        m_world = matrix;
        m_dirty |= WorldDirtyMask;
        break;
    case ETS_PROJECTION:
        if (m_driver) m_driver->flushBatch();
        // The host may adapt the projection, so m_projection can differ from the matrix passed in.
        // Everything derived from it uses the adapted form.
        if (m_host)
            m_host->convertProjection(matrix, m_projection);
        else
            m_projection = matrix;
        m_dirty |= ProjectionDirtyMask;
        break;
    default:
        break;
    }
}

// Fills one slot from the base matrices or from other slots. The nested getDerivedMatrix calls
// bring their own slot up to date first: the inverse transpose of model-view-projection asks for
// the inverse, which asks for the product. The chains end at a base matrix, so the recursion is
// finite.
void CGLSLUniformUploader::computeDerived(u32 index) {
    core::matrix4& out = m_derived[index];
    switch (index + FirstDerivedSemantic) {
    case ESPT_MODEL_VIEW_MATRIX: out.setProduct(m_view, m_world); break;
    case ESPT_MODEL_VIEW_PROJECTION_MATRIX: {
        core::matrix4 viewProjection;
        // Products are built right to left: a vertex meets world first, then view, then
        // projection.
        viewProjection.setProduct(m_projection, m_view);
        out.setProduct(viewProjection, m_world);
        break;
    }
    case ESPT_MODEL_MATRIX_INVERSE: out = inverseOf(m_world); break;
    case ESPT_VIEW_MATRIX_INVERSE: out = inverseOf(m_view); break;
    case ESPT_VIEW_PROJECTION_MATRIX_INVERSE: {
        core::matrix4 viewProjection;
        viewProjection.setProduct(m_projection, m_view);
        out = inverseOf(viewProjection);
        break;
    }
    // The nested call returns a reference to a different slot from out, so reading it while out is
    // assigned does not clash.
    case ESPT_MODEL_VIEW_INVERSE: out = inverseOf(getDerivedMatrix(ESPT_MODEL_VIEW_MATRIX)); break;
    case ESPT_MODEL_VIEW_PROJECTION_INVERSE: out = inverseOf(getDerivedMatrix(ESPT_MODEL_VIEW_PROJECTION_MATRIX)); break;
    case ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE: out = getDerivedMatrix(ESPT_MODEL_MATRIX_INVERSE).getTransposed(); break;
    case ESPT_VIEW_MATRIX_INVERSE_TRANSPOSE: out = getDerivedMatrix(ESPT_VIEW_MATRIX_INVERSE).getTransposed(); break;
    case ESPT_VIEW_PROJECTION_MATRIX_INVERSE_TRANSPOSE:
        out = getDerivedMatrix(ESPT_VIEW_PROJECTION_MATRIX_INVERSE).getTransposed();
        break;
    case ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE: out = getDerivedMatrix(ESPT_MODEL_VIEW_INVERSE).getTransposed(); break;
    case ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE:
        out = getDerivedMatrix(ESPT_MODEL_VIEW_PROJECTION_INVERSE).getTransposed();
        break;
    case ESPT_MODEL_MATRIX_TRANSPOSE: out = m_world.getTransposed(); break;
    case ESPT_VIEW_MATRIX_TRANSPOSE: out = m_view.getTransposed(); break;
    case ESPT_MODEL_VIEW_MATRIX_TRANSPOSE: out = getDerivedMatrix(ESPT_MODEL_VIEW_MATRIX).getTransposed(); break;
    case ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE:
        out = getDerivedMatrix(ESPT_MODEL_VIEW_PROJECTION_MATRIX).getTransposed();
        break;
    case ESPT_PROJECTION_MATRIX_INVERSE: out = inverseOf(m_projection); break;
    case ESPT_PROJECTION_MATRIX_TRANSPOSE: out = m_projection.getTransposed(); break;
    case ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE: out = getDerivedMatrix(ESPT_PROJECTION_MATRIX_INVERSE).getTransposed(); break;
    default: out.makeIdentity(); break;
    }
}

// Returns the cached matrix, recomputing it if its bit is set. The reference points into
// m_derived, so its contents change when that slot is recomputed after a later setTransform.
const core::matrix4& CGLSLUniformUploader::getDerivedMatrix(u32 semantic) {
    if (semantic < FirstDerivedSemantic || semantic >= FirstDerivedSemantic + DerivedMatrixCount)
        return core::kIdentityMatrix;
    const u32 index = semantic - FirstDerivedSemantic;
    // Bit and slot share one index: semantic FirstDerivedSemantic + 3 uses slot 3 and mask 8. The
    // shift on a 32-bit value limits the derived range to 32 matrices.
    if (m_dirty & (1u << index)) {
        computeDerived(index);
        m_dirty &= ~(1u << index);
    }
    return m_derived[index];
}

void CGLSLUniformUploader::sendMatrix(const SShaderParameter& uniform, const core::matrix4& m) {
    // A uniform declared with another type is skipped silently. The transpose argument stays
    // GL_FALSE because OpenGL ES 2 accepts nothing else, and the matrices are already
    // column-major.
    if (uniform.ValueType != ESPVT_FLOAT4X4) return;
    gl()->UniformMatrix4fv(location(uniform), 1, GL_FALSE, m.pointer());
}

// The uniform's declared type decides how much is sent: a vec3 gets the first three components and
// loses the fourth, and other types get nothing.
void CGLSLUniformUploader::uploadVector4(const SShaderParameter& uniform, const f32 v[4]) {
    if (uniform.ValueType == ESPVT_FLOAT4)
        gl()->Uniform4fv(location(uniform), 1, v);
    else if (uniform.ValueType == ESPVT_FLOAT3)
        gl()->Uniform3fv(location(uniform), 1, v);
}

// Walks the binding words, each of which joins one material parameter to one uniform. A binding
// whose uniform, description or values are missing is skipped and the rest still go out.
void CGLSLUniformUploader::uploadMaterialParameters(const IShader* program, const u32* bindings, u32 count,
                                                    const CMaterial* material, u32& textureUnit) {
    if (!program || !bindings || !material || !gl()) return;
    const CMaterialRenderer* renderer = material->getRenderer();
    if (!renderer) return;
    for (u32 b = 0; b < count; ++b) {
        const u32 word = bindings[b];
        // The high half is the material parameter and the low half the uniform, with Stage1Bit
        // choosing the stage. 0x00030002, if that bit is clear in it, sends material parameter 3
        // to uniform 2 of stage 0.
        const u16 parameterIndex = static_cast<u16>(word >> 16);
        const u32 shaderIndex = word & 0xFFFF;
        const SShaderParameter* uniform = program->getParameter(
            (shaderIndex & SRenderPass::Stage1Bit) ? 1 : 0, static_cast<u16>(shaderIndex & ~SRenderPass::Stage1Bit));
        const SMaterialParameterDesc* desc = renderer->getParameterDesc(parameterIndex);
        const u8* values = material->getParameterValues(parameterIndex);
        if (!uniform || !desc || !values) continue;
        // The smaller array wins: 8 material values for a uniform of 4 send 4, so neither side is
        // overrun.
        const u32 elements = desc->getElementCount() < uniform->ArraySize ? desc->getElementCount() : uniform->ArraySize;
        if (elements) uploadValue(*uniform, desc->ValueType, elements, values, textureUnit);
    }
}

// Uses the same word layout as the material bindings, but the high half is a global parameter id
// and the values come from the driver's manager. Without a driver nothing is sent.
void CGLSLUniformUploader::uploadGlobalParameters(const IShader* program, const u32* bindings, u32 count,
                                                  u32& textureUnit) {
    const CGlobalMaterialParameterManager* globals = m_driver ? m_driver->getGlobalMaterialParameterManager() : nullptr;
    if (!program || !bindings || !globals || !gl()) return;
    for (u32 b = 0; b < count; ++b) {
        const u32 word = bindings[b];
        const u16 id = static_cast<u16>(word >> 16);
        const u32 shaderIndex = word & 0xFFFF;
        const SShaderParameter* uniform = program->getParameter(
            (shaderIndex & SRenderPass::Stage1Bit) ? 1 : 0, static_cast<u16>(shaderIndex & ~SRenderPass::Stage1Bit));
        const CGlobalMaterialParameterManager::SParameter& desc = globals->getParameterDesc(id);
        const u8* values = globals->getValuePointer(id);
        if (!uniform || desc.ValueType == ESPVT_NONE || !values) continue;
        const u32 elements = desc.ArraySize < uniform->ArraySize ? desc.ArraySize : uniform->ArraySize;
        if (elements) uploadValue(*uniform, desc.ValueType, elements, values, textureUnit);
    }
}

// Sends the first group of the pass's bindings. The array holds three groups in a row: with sizes
// 3, 2 and 1, this covers entries 0 to 2, and uploadDrawParameters covers 3 and 4, then global
// entry 5.
void CGLSLUniformUploader::uploadPassParameters(const SRenderPass& pass, const CMaterial* material, u32& textureUnit) {
    uploadMaterialParameters(pass.Shader.get(), pass.Bindings, pass.FirstGroupSize, material, textureUnit);
}

void CGLSLUniformUploader::uploadDrawParameters(const SRenderPass& pass, const CMaterial* material, u32& textureUnit) {
    // Tested here because the group offsets are added to the pointer before the called methods can
    // check it.
    if (!pass.Bindings) return;
    const u32* second = pass.Bindings + pass.FirstGroupSize;
    uploadMaterialParameters(pass.Shader.get(), second, pass.SecondGroupSize, material, textureUnit);
    uploadGlobalParameters(pass.Shader.get(), second + pass.SecondGroupSize, pass.GlobalGroupSize, textureUnit);
}

// Chooses the call by the type of the stored value, not of the uniform; int and float are the
// exceptions, being converted to suit a scalar of the other kind. n is the element count already
// limited by the caller and must not be 0.
void CGLSLUniformUploader::uploadValue(const SShaderParameter& uniform, u32 valueType, u32 n, const u8* values,
                                       u32& textureUnit) {
    const SGLDispatch& g = *gl();
    const GLint loc = location(uniform);
    const GLsizei count = static_cast<GLsizei>(n);
    switch (valueType) {
    case ESPVT_INT:
        // int and float take each other's values: convert for a uniform of the other kind.
        if (uniform.ValueType == ESPVT_FLOAT) {
            CScratch<f32> converted(n);
            if (!converted.get()) return;
            for (u32 i = 0; i < n; ++i) converted.get()[i] = static_cast<f32>(loadValue<s32>(values + 4 * i));
            g.Uniform1fv(loc, count, converted.get());
            return;
        }
        // The temporary lives until the end of the full statement, so an aligned copy is still
        // there while OpenGL reads it.
        g.Uniform1iv(loc, count, CAlignedValues<GLint>(values, n).get());
        return;
    case ESPVT_INT2: g.Uniform2iv(loc, count, CAlignedValues<GLint>(values, 2 * n).get()); return;
    case ESPVT_INT3: g.Uniform3iv(loc, count, CAlignedValues<GLint>(values, 3 * n).get()); return;
    case ESPVT_INT4: g.Uniform4iv(loc, count, CAlignedValues<GLint>(values, 4 * n).get()); return;
    case ESPVT_FLOAT:
        if (uniform.ValueType == ESPVT_INT) {
            CScratch<GLint> converted(n);
            if (!converted.get()) return;
            // GLSL int uniforms cannot be set through the float call, so values are truncated
            // first: 3.9 arrives as 3.
            for (u32 i = 0; i < n; ++i) converted.get()[i] = truncateToInt(loadValue<f32>(values + 4 * i));
            g.Uniform1iv(loc, count, converted.get());
            return;
        }
        g.Uniform1fv(loc, count, CAlignedValues<f32>(values, n).get());
        return;
    case ESPVT_FLOAT2: g.Uniform2fv(loc, count, CAlignedValues<f32>(values, 2 * n).get()); return;
    case ESPVT_FLOAT3: g.Uniform3fv(loc, count, CAlignedValues<f32>(values, 3 * n).get()); return;
    case ESPVT_FLOAT4:
    case ESPVT_COLORF: g.Uniform4fv(loc, count, CAlignedValues<f32>(values, 4 * n).get()); return;
    case ESPVT_FLOAT4X4: {
        // The value block stores one pointer-sized entry per matrix rather than the 16 floats
        // themselves, hence this stride.
        const std::size_t pointerSize = sizeof(core::matrix4*);
        if (n == 1) {
            g.UniformMatrix4fv(loc, 1, GL_FALSE, readMatrixChunk(loadMatrixChunk(values)).pointer());
            return;
        }
        // OpenGL wants array elements back to back, so the separate matrices are gathered first: 3
        // matrices take 48 floats, the second one starting at float 16.
        CScratch<f32> block(16u * n);
        if (!block.get()) return;
        for (u32 i = 0; i < n; ++i)
            std::memcpy(block.get() + 16 * i, readMatrixChunk(loadMatrixChunk(values + pointerSize * i)).pointer(),
                        16 * sizeof(f32));
        g.UniformMatrix4fv(loc, count, GL_FALSE, block.get());
        return;
    }
    case ESPVT_COLOR: {
        // Each colour widens to four floats in r, g, b, a order, so the uniform is expected to be
        // a vec4.
        CScratch<f32> block(4u * n);
        if (!block.get()) return;
        for (u32 i = 0; i < n; ++i) {
            const SColor c = loadValue<SColor>(values + sizeof(SColor) * i);
            f32* out = block.get() + 4 * i;
            out[0] = c.r * kInv255;
            out[1] = c.g * kInv255;
            out[2] = c.b * kInv255;
            out[3] = c.a * kInv255;
        }
        g.Uniform4fv(loc, count, block.get());
        return;
    }
    case ESPVT_SAMPLER2D:
    case ESPVT_SAMPLER3D:
    case ESPVT_SAMPLERCUBE:
    case ESPVT_SAMPLERRECT: uploadSampler(uniform, valueType, n, values, textureUnit); return;
    // One light is read whatever n is; the uniform's semantic then selects which of its properties
    // is sent.
    case ESPVT_LIGHT: uploadLight(loadLight(values), uniform); return;
    default:
        // ubyte, float2x2 and float3x3 have no upload.
        return;
    }
}

void CGLSLUniformUploader::uploadSampler(const SShaderParameter& uniform, u32 valueType, u32 n, const u8* values,
                                         u32& textureUnit) {
    const SGLDispatch& g = *gl();
    // Works because the sampler value types follow one another in the same order as
    // E_TEXTURE_TYPE; reordering either enum breaks the mapping.
    const E_TEXTURE_TYPE type = static_cast<E_TEXTURE_TYPE>(valueType - ESPVT_SAMPLER2D);
    // The texture to use for element i: the fallback for a missing or failed one.
    auto resolve = [&](u32 i) -> boost::intrusive_ptr<ITexture> {
        boost::intrusive_ptr<ITexture> texture(loadTexture(values + sizeof(ITexture*) * i));
        // The host is told whether a texture was present but failed (true) or absent (false). The
        // argument is evaluated before texture is overwritten. Without a host the result is null.
        if (!texture || texture->hasFlags(ETXF_COMMIT_FAILED))
            texture = m_host ? m_host->getFallbackTexture(type, texture != nullptr) : nullptr;
        return texture;
    };

    // A bias uniform is bound to a texture but wants its LOD bias as a float, so it takes no
    // texture unit. With no texture the uniform keeps its earlier value.
    if (uniform.Semantic == ESPT_TEXTURE_BIAS) {
        const boost::intrusive_ptr<ITexture> texture = resolve(0);
        if (texture) g.Uniform1f(location(uniform), texture->getLODBias());
        return;
    }

    // Each element takes its own texture and unit; the uniform gets the units in one call.
    CScratch<GLint> units(n);
    if (!units.get()) return;
    for (u32 i = 0; i < n; ++i) {
        boost::intrusive_ptr<ITexture> texture = resolve(i);
        // While a texture's data is not loaded its substitute stands in. The sampler state is
        // copied across before the variable is replaced, since the original is still needed as the
        // source.
        if (texture && !texture->hasFlags(ETXF_DATA_LOADED) && texture->getSubstitute()) {
            boost::intrusive_ptr<ITexture> substitute = texture->getSubstitute();
            substitute->copySamplerState(texture.get());
            texture = substitute;
        }
        // The counter moves on even for a null texture, keeping units in step with elements.
        // Starting at 2 with three elements, the uniform gets 2, 3, 4 and the next sampler starts
        // at 5.
        if (m_host) m_host->setTexture(textureUnit, texture.get());
        units.get()[i] = static_cast<GLint>(textureUnit);
        ++textureUnit;
    }
    if (n == 1)
        g.Uniform1i(location(uniform), units.get()[0]);
    else
        g.Uniform1iv(location(uniform), static_cast<GLsizei>(n), units.get());
}

void CGLSLUniformUploader::uploadLight(const CLight* light, const SShaderParameter& uniform) {
    if (!light || !gl()) return;
    const SGLDispatch& g = *gl();
    const core::matrix4& t = light->getTransformation();
    const bool directional = light->Type == ELT_DIRECTIONAL;
    // The light's transformation supplies both: translation in elements 12 to 14 as a point with w
    // = 1, and the z axis in 8 to 10 as a direction with w = 0.
    const f32 position[4] = {t[12], t[13], t[14], 1.0f};
    const f32 direction[4] = {t[8], t[9], t[10], 0.0f};
    f32 v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    switch (uniform.Semantic) {
    case ESPT_LIGHT_POSITION:
        // A directional light has no place, so its direction is sent instead; a vec4 uniform lets
        // the shader tell the two apart by w.
        uploadVector4(uniform, directional ? direction : position);
        return;
    case ESPT_LIGHT_POSITION_OS: {
        // The inverse model matrix takes world space to object space. uploadAutomatic changes
        // m_world during a quantized draw, so the cached inverse follows whichever world matrix is
        // set at the time.
        const core::matrix4& inverse = getDerivedMatrix(ESPT_MODEL_MATRIX_INVERSE);
        if (directional) {
            transform4(inverse, direction, v);
            v[3] = 0.0f;
            // A scaled model matrix changes the length of the direction, so it is brought back to
            // unit length over x, y and z.
            normalize(v, 3);
        } else {
            transform4(inverse, position, v);
        }
        uploadVector4(uniform, v);
        return;
    }
    case ESPT_LIGHT_DIRECTION: uploadVector4(uniform, direction); return;
    case ESPT_LIGHT_DIRECTION_OS: {
        const core::matrix4& inverse = getDerivedMatrix(ESPT_MODEL_MATRIX_INVERSE);
        if (directional) {
            transform4(inverse, direction, v);
            v[3] = 0.0f;
        } else {
            transform4(inverse, position, v);
            normalize(v, 4);
        }
        uploadVector4(uniform, v);
        return;
    }
    case ESPT_LIGHT_ATTENUATION: {
        // Three factors: a vec3 uniform only.
        if (uniform.ValueType != ESPVT_FLOAT3) return;
        const f32 a[3] = {light->Attenuation.X, light->Attenuation.Y, light->Attenuation.Z};
        g.Uniform3fv(location(uniform), 1, a);
        return;
    }
    case ESPT_LIGHT_AMBIENT_COLOR:
    case ESPT_LIGHT_DIFFUSE_COLOR:
    case ESPT_LIGHT_SPECULAR_COLOR: {
        // All three colours go through uploadVector4, so a vec3 uniform receives the colour
        // without alpha.
        const SColorf& c = uniform.Semantic == ESPT_LIGHT_AMBIENT_COLOR   ? light->AmbientColor
                           : uniform.Semantic == ESPT_LIGHT_DIFFUSE_COLOR ? light->DiffuseColor
                                                                          : light->SpecularColor;
        const f32 rgba[4] = {c.r, c.g, c.b, c.a};
        uploadVector4(uniform, rgba);
        return;
    }
    case ESPT_LIGHT_SPOT_EXPONENT: g.Uniform1f(location(uniform), light->Falloff); return;
    case ESPT_LIGHT_SPOT_CUTOFF: g.Uniform1f(location(uniform), light->OuterCone); return;
    default: return;
    }
}

// Sends the uniforms the engine fills itself, for both stages. When the stream's positions are
// quantized, the world matrix is extended for the length of this call so that shaders can use the
// stored positions directly.
void CGLSLUniformUploader::uploadAutomatic(const IShader* program, const CVertexStreams* streams,
                                           const u8* attributeTable) {
    if (!program || !gl()) return;
    const bool quantized = streams && attributeTable && attributeTable[EVA_POSITION] != 0xFF &&
                           (streams->getFlags() & EVSF_QUANTIZED_POSITION);
    if (quantized) {
        // World x (scale and offset of the position block) for this draw.
        const SVertexDequantization& q = streams->getDequantizationBlocks()[0];
        // Just the scale diagonal and the offsets are written, so the other elements must be
        // identity from construction. A stored x of 100 with scale 0.01 and offset 5 becomes 6.
        core::matrix4 dequantize;
        dequantize[0] = q.Scale[0];
        dequantize[5] = q.Scale[1];
        dequantize[10] = q.Scale[2];
        dequantize[12] = q.Offset[0];
        dequantize[13] = q.Offset[1];
        dequantize[14] = q.Offset[2];
        // A copy is needed because setProduct writes into m_world while reading the old world. The
        // dequantization is on the right, so it is applied to the vertex first.
        const core::matrix4 world = m_world;
        m_world.setProduct(world, dequantize);
        m_dirty |= WorldDirtyMask;
    }
    for (u32 stage = 0; stage < 2; ++stage) {
        const u16 count = program->getAutomaticParameterCount(stage);
        // Automatic parameters occupy the first count indices of each stage's table, which is why
        // the pointer is used without a test.
        for (u16 i = 0; i < count; ++i) uploadAutomaticParameter(*program->getParameter(stage, i));
    }
    if (quantized) {
        // The world matrix returns to the driver's, and the dirty bits are set a second time
        // because matrices derived during the loop contain the dequantization.
        m_world = m_driver ? m_driver->getTransform(ETS_WORLD) : core::kIdentityMatrix;
        m_dirty |= WorldDirtyMask;
    }
}

void CGLSLUniformUploader::uploadAutomaticParameter(const SShaderParameter& uniform) {
    const SGLDispatch& g = *gl();
    const GLint loc = location(uniform);
    const u32 semantic = uniform.Semantic;
    switch (semantic) {
    case ESPT_POINT_SIZE: g.Uniform1f(loc, m_driver ? m_driver->getPointSize() : 1.0f); return;
    case ESPT_MODEL_MATRIX: sendMatrix(uniform, m_world); return;
    case ESPT_VIEW_MATRIX: sendMatrix(uniform, m_view); return;
    case ESPT_PROJECTION_MATRIX: sendMatrix(uniform, m_projection); return;
    case ESPT_CAMERA_NEAR_AND_FAR: {
        // Reads the driver's projection, not m_projection, which the host may have converted to
        // another form.
        const core::matrix4& p = m_driver ? m_driver->getTransform(ETS_PROJECTION) : core::kIdentityMatrix;
        const f32 nearDenominator = p[10];
        const f32 farDenominator = p[10] - 1.0f;
        // Solves the planes back out of a projection with p[10] = f / (f - n) and p[14] = -n * f /
        // (f - n). For n = 1 and f = 101 these are 1.01 and -1.01: near is 1.01 / 1.01 = 1, far is
        // 1.01 / 0.01 = 101. A zero denominator, as identity has for far, gives 0.
        const f32 zNear = nearDenominator != 0.0f ? -p[14] / nearDenominator : 0.0f;
        const f32 zFar = farDenominator != 0.0f ? -p[14] / farDenominator : 0.0f;
        if (uniform.ValueType == ESPVT_FLOAT2)
            g.Uniform2f(loc, zNear, zFar);
        else if (uniform.ValueType == ESPVT_INT2)
            g.Uniform2i(loc, truncateToInt(zNear), truncateToInt(zFar));
        return;
    }
    case ESPT_EYE_POSITION:
    case ESPT_EYE_POSITION_OS: {
        // The translation of an inverted view matrix is the camera's position in world space;
        // inverting model-view instead gives it in the object's space.
        const core::matrix4& inverse =
            getDerivedMatrix(semantic == ESPT_EYE_POSITION ? ESPT_VIEW_MATRIX_INVERSE : ESPT_MODEL_VIEW_INVERSE);
        const f32 eye[4] = {inverse[12], inverse[13], inverse[14], inverse[15]};
        if (uniform.ValueType == ESPVT_FLOAT4)
            g.Uniform4fv(loc, 1, eye);
        else
            g.Uniform3fv(loc, 1, eye);
        return;
    }
    case ESPT_VIEWPORT:
    case ESPT_VIEWPORT_DIMENSIONS:
    case ESPT_VIEWPORT_DIMENSIONS_INVERSE: {
        const IRenderTarget* target = m_driver ? m_driver->getCurrentRenderTarget() : nullptr;
        // Without a render target the rectangle is empty, so zeros are sent. Otherwise size is the
        // corner difference: (10, 20) to (650, 500) gives 640 by 480.
        const core::recti viewport = target ? target->getViewport() : core::recti(0, 0, 0, 0);
        const s32 x = viewport.UpperLeftCorner.X;
        const s32 y = viewport.UpperLeftCorner.Y;
        const s32 w = viewport.LowerRightCorner.X - x;
        const s32 h = viewport.LowerRightCorner.Y - y;
        if (semantic == ESPT_VIEWPORT) {
            if (uniform.ValueType == ESPVT_INT4)
                g.Uniform4i(loc, x, y, w, h);
            else if (uniform.ValueType == ESPVT_FLOAT4)
                g.Uniform4f(loc, static_cast<f32>(x), static_cast<f32>(y), static_cast<f32>(w), static_cast<f32>(h));
        } else if (semantic == ESPT_VIEWPORT_DIMENSIONS) {
            if (uniform.ValueType == ESPVT_INT2)
                g.Uniform2i(loc, w, h);
            else if (uniform.ValueType == ESPVT_FLOAT2)
                g.Uniform2f(loc, static_cast<f32>(w), static_cast<f32>(h));
        } else if (uniform.ValueType == ESPVT_FLOAT2) {
            // A zero width or height gives 0 instead of a division by zero. There is no int form,
            // as the reciprocal of a size above 1 would truncate to 0.
            g.Uniform2f(loc, w ? 1.0f / static_cast<f32>(w) : 0.0f, h ? 1.0f / static_cast<f32>(h) : 0.0f);
        }
        return;
    }
    case ESPT_TIME: {
        // The unit depends on the uniform's type: at 2500 ms an int uniform receives 2500 and a
        // float uniform 2.5 seconds.
        const u32 ms = os::Timer::getTime();
        if (uniform.ValueType == ESPVT_INT)
            g.Uniform1i(loc, static_cast<GLint>(ms));
        else if (uniform.ValueType == ESPVT_FLOAT)
            g.Uniform1f(loc, static_cast<f32>(ms) / 1000.0f);
        return;
    }
    default:
        // The range is tested here as well because getDerivedMatrix answers an unknown semantic
        // with identity; without the test such a uniform would be overwritten with it rather than
        // left alone.
        if (semantic >= FirstDerivedSemantic && semantic < FirstDerivedSemantic + DerivedMatrixCount)
            sendMatrix(uniform, getDerivedMatrix(semantic));
        return;
    }
}

} // namespace zorvik::video
