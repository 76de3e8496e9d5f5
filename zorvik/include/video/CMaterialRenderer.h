// A built material renderer: named techniques (at most 16) of ordered passes, each pass a render
// state and a shader whose bindable parameters are bound to renderer parameters or to global
// parameters, plus the renderer's parameter descriptors and their default values.
//
// A renderer is one allocation made at the end of building (CMaterialRendererManager) holding
// every array, the default block and the name; its structure never changes afterwards, only the
// pass render states and the default values do. No virtual functions; its own non-atomic count.
#pragma once

#include "CMatrix4.h"
#include "SSharedString.h"
#include "video/SColor.h"
#include "video/SRenderState.h"
#include "zorvikTypes.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

class CLight;
class IShader;
class ITexture;
class IVideoDriver;
struct SRenderPass;

// One renderer parameter.
struct SMaterialParameterDesc {
    static constexpr u32 ArraySizeMask = 0x3FFFFFFF;

    core::SSharedString Name;
    u16 Semantic = 255;  // E_SHADER_PARAMETER_TYPE
    u8 ValueType = 255;  // E_SHADER_PARAMETER_VALUE_TYPE
    // Sub id of the last shader parameter bound to it; 255 none.
    u8 SubID = 255;
    // The element count in the low 30 bits.
    u32 ArraySize = 0;
    // Where its values start in a value block.
    u32 Offset = 0;

    u32 getElementCount() const { return ArraySize & ArraySizeMask; }
};

struct SMaterialTechnique {
    core::SSharedString Name;
    u8 PassCount = 0;
    SRenderPass* FirstPass = nullptr;
};

struct SRenderPass {
    // Parameter-map word of a global binding: this bit plus the global parameter id.
    static constexpr u16 GlobalBit = 0x8000;
    // Parameter-map word of a slot left unbound (a clip plane, a texture bias without texture);
    // neither a renderer parameter index nor a global id that exists.
    static constexpr u16 Unbound = 0xFFFF;
    // Added to the shader parameter index of a binding for stage 1.
    static constexpr u32 Stage1Bit = 0x8000;

    SRenderState RenderState;
    // Never null in a built renderer.
    boost::intrusive_ptr<IShader> Shader;
    // One word per bindable shader parameter (stage 0's, then stage 1's, in parameter order):
    // the renderer parameter index or GlobalBit + the global id; null without bindable parameter.
    u16* ParameterMap = nullptr;
    // One entry per bindable shader parameter: high 16 bits the renderer parameter index (or the
    // global id), low 16 bits the shader parameter index within its stage (+ Stage1Bit for stage
    // 1). Grouped: material parameters whose semantic is not texture, light or texture bias;
    // material parameters of those three; global parameters; last the unbound slots (high half
    // 0xFFFF).
    u32* Bindings = nullptr;
    u16 FirstGroupSize = 0;
    u16 SecondGroupSize = 0;
    // Number of global bindings (the third group).
    u16 GlobalGroupSize = 0;
    // 1 when the render state changed and the driver has not applied it yet.
    u8 StateChanged = 1;
    // 1 when the technique's render-state hash must be recomputed.
    u8 HashStale = 1;

    // Bindable parameters of the shader (both stages, automatic ones excluded): the length of
    // the parameter map and of the bindings.
    u32 getBindableParameterCount() const;
};

class CMaterialRenderer {
public:
    static constexpr u16 InvalidId = 0xFFFF;
    static constexpr u8 InvalidTechnique = 255;
    static constexpr u32 MaxTechniques = 16;

    CMaterialRenderer(const CMaterialRenderer&) = delete;
    CMaterialRenderer& operator=(const CMaterialRenderer&) = delete;

    u32 getReferenceCount() const { return m_referenceCount; }

    // Null once the manager that registered the renderer is gone.
    IVideoDriver* getDriver() const { return m_driver; }
    void setDriver(IVideoDriver* driver) { m_driver = driver; }
    const c8* getName() const { return m_name; }
    u16 getID() const { return m_id; }
    void setID(u16 id) { m_id = id; }

    u16 getParameterCount() const { return m_parameterCount; }
    u8 getTechniqueCount() const { return m_techniqueCount; }
    u32 getDefaultBlockSize() const { return m_defaultBlockSize; }
    // Passes of every technique, technique after technique.
    u32 getPassCount() const { return m_passCount; }

    const SMaterialTechnique* getTechniques() const { return m_techniques; }
    // Null for a technique out of range.
    const SMaterialTechnique* getTechnique(u8 technique) const {
        return technique < m_techniqueCount ? &m_techniques[technique] : nullptr;
    }
    SRenderPass* getPasses() const { return m_passes; }
    // Null for a technique or pass out of range.
    SRenderPass* getPass(u8 technique, u8 pass) const;
    // Position of the technique's first pass in the pass array.
    u32 getFirstPassIndex(u8 technique) const;
    const SMaterialParameterDesc* getParameters() const { return m_parameters; }
    const SMaterialParameterDesc* getParameterDesc(u16 index) const {
        return index < m_parameterCount ? &m_parameters[index] : nullptr;
    }
    u8* getDefaultValues() const { return m_defaultValues; }
    // One word per technique: high 16 bits the id of its first pass's shader, low 16 bits the
    // render-state hash of that pass.
    u32* getTechniqueKeys() const { return m_techniqueKeys; }

    // Index of the first parameter at or after first with the name; an unknown name (no shared
    // string holds it; none is made) gives 0xffff.
    u16 getParameterID(const c8* name, u16 first = 0) const;
    u16 getParameterID(const core::SSharedString& name, u16 first = 0) const;
    // Index of the first parameter at or after first with the semantic, or 0xffff.
    u16 getParameterIDBySemantic(u16 semantic, u16 first = 0) const;
    // Index of the technique with the name (looked up as above), or 255.
    u8 getTechniqueID(const c8* name) const;

    // Copies the state when its 28 bytes differ from the pass's and marks the pass state-changed
    // and hash-stale; equal bytes change nothing. False for a pass out of range.
    bool setRenderState(u8 technique, u8 pass, const SRenderState& state);
    // Render-state hash of the technique's first pass into the low half of its key (the high half
    // is kept); clears the pass's hash-stale flag. h = byte + h x 13 over the 28 bytes, 16 bits.
    void updateRenderStateHash(u8 technique);
    static u16 computeRenderStateHash(const SRenderState& state);
    // Distinct renderer parameters of semantic light that the pass's parameter map names.
    u16 getPassLightCount(u8 technique, u8 pass) const;

    // Default values, with the type checks, conversions and storage rules of the material's
    // accessors (CMaterial) but without change tracking.
    bool setParameter(u16 index, u32 element, const boost::intrusive_ptr<ITexture>& texture);
    bool setParameter(u16 index, u32 element, const boost::intrusive_ptr<CLight>& light);
    bool setParameter(u16 index, u32 element, const core::matrix4& matrix);
    // Into float4 and colorf as byte x (1/255), into color as it is.
    bool setParameterCvt(u16 index, u32 element, SColor color);
    // Fills every element from source (see CMaterial::setParameterArray).
    bool setParameterArray(u16 index, u32 sourceValueType, const void* source, u32 stride);
    // Every element of every parameter back to its neutral value: 0 for ubyte, int and float
    // vectors up to three components; 1, 1, 1, 1 for float4 and colorf; 0xFFFFFFFF for color;
    // null references (the identity for matrices); float2x2 and float3x3 are left as they are.
    void resetDefaultValues();

    // Allocates a renderer block for the given counts; the arrays are default-constructed, the
    // default block zeroed, the name copied in. Used by the manager's build.
    static CMaterialRenderer* allocate(IVideoDriver* driver, const c8* name, u8 techniqueCount, u32 passCount,
                                       u16 parameterCount, u32 defaultBlockSize, u32 bindingWordCount);
    // The 16-bit words of the binding tables, three per bindable shader parameter of all passes
    // (parameter maps first, then the 32-bit bindings), as allocate laid them out.
    u16* getBindingWords() const { return m_bindingWords; }
    u32 getBindingWordCount() const { return m_bindingWordCount; }

    friend void intrusive_ptr_add_ref(const CMaterialRenderer* renderer) { ++renderer->m_referenceCount; }
    friend void intrusive_ptr_release(const CMaterialRenderer* renderer) {
        if (--renderer->m_referenceCount == 0) const_cast<CMaterialRenderer*>(renderer)->destroy();
    }

private:
    CMaterialRenderer() = default;
    ~CMaterialRenderer() = default;
    // Releases the default values, the global bindings (while the driver is known) and shaders,
    // the names, then the block.
    void destroy();

    mutable u32 m_referenceCount = 1;
    IVideoDriver* m_driver = nullptr;
    const c8* m_name = nullptr;
    u16 m_id = InvalidId;
    u16 m_parameterCount = 0;
    u8 m_techniqueCount = 0;
    u32 m_defaultBlockSize = 0;
    SMaterialTechnique* m_techniques = nullptr;
    SRenderPass* m_passes = nullptr;
    SMaterialParameterDesc* m_parameters = nullptr;
    u8* m_defaultValues = nullptr;
    u32* m_techniqueKeys = nullptr;
    u32 m_passCount = 0;
    u16* m_bindingWords = nullptr;
    u32 m_bindingWordCount = 0;
};

} // namespace zorvik::video
