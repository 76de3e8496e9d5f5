// One instance of a material renderer: its own copy of the renderer's value block, the selected
// technique, the technique map it is seen through, change masks and one state hash per technique,
// and a name. No virtual functions; one allocation holds the fields, the value block and the
// hash table; its own non-atomic count.
//
// Typed access takes (parameter index, element index, value) and fails (false, nothing changed)
// for an index not below the parameter count, a parameter of another type or an element not
// below the array size. A setter that stores a different value sets both masks to all ones.
#pragma once

#include "CMatrix4.h"
#include "SSharedString.h"
#include "vector2d.h"
#include "vector3d.h"
#include "vector4d.h"
#include "video/CMaterialRenderer.h"
#include "video/SColor.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

class CLight;
class ITexture;

class CMaterial {
public:
    static constexpr u8 InvalidTechnique = 255;
    static constexpr u16 AllTechniques = 0xFFFF;

    // A new material with one reference: technique 0, both masks all set, technique map 0, the
    // renderer's default values. The name is interned. Null for a null renderer.
    static boost::intrusive_ptr<CMaterial> allocate(const boost::intrusive_ptr<CMaterialRenderer>& renderer,
                                                    const c8* name);
    // A new material (one reference) of the same renderer with the same technique, masks,
    // technique map and values; without a name it takes this one's.
    boost::intrusive_ptr<CMaterial> clone(const c8* name = nullptr) const;

    // The same in the calling thread's process-buffer heap; count 0; the user destroys it with
    // destroyTemporary on the same thread.
    static CMaterial* allocateTemporary(const boost::intrusive_ptr<CMaterialRenderer>& renderer, const c8* name);
    CMaterial* cloneTemporary(const c8* name = nullptr) const;
    static void destroyTemporary(CMaterial* material);

    // Technique 0, technique map 0, both masks all set, every value released and the renderer's
    // defaults copied in again.
    void reset();

    // Typed element access.
    bool getParameter(u16 index, u32 element, s32& out) const;
    bool getParameter(u16 index, u32 element, core::vector2di& out) const;
    bool getParameter(u16 index, u32 element, core::vector3di& out) const;
    bool getParameter(u16 index, u32 element, core::vector4di& out) const;
    bool getParameter(u16 index, u32 element, f32& out) const;
    bool getParameter(u16 index, u32 element, core::vector2df& out) const;
    bool getParameter(u16 index, u32 element, core::vector3df& out) const;
    bool getParameter(u16 index, u32 element, core::vector4df& out) const;
    // The matrix with its identity byte; the identity for a null element.
    bool getParameter(u16 index, u32 element, core::matrix4& out) const;
    // Any of the four sampler types.
    bool getParameter(u16 index, u32 element, boost::intrusive_ptr<ITexture>& out) const;
    bool getParameter(u16 index, u32 element, SColor& out) const;
    bool getParameter(u16 index, u32 element, SColorf& out) const;
    bool getParameter(u16 index, u32 element, boost::intrusive_ptr<CLight>& out) const;

    bool setParameter(u16 index, u32 element, s32 value);
    bool setParameter(u16 index, u32 element, const core::vector2di& value);
    bool setParameter(u16 index, u32 element, const core::vector3di& value);
    bool setParameter(u16 index, u32 element, const core::vector4di& value);
    bool setParameter(u16 index, u32 element, f32 value);
    bool setParameter(u16 index, u32 element, const core::vector2df& value);
    bool setParameter(u16 index, u32 element, const core::vector3df& value);
    bool setParameter(u16 index, u32 element, const core::vector4df& value);
    // Always counts as a change; an identity-flagged matrix is stored as null.
    bool setParameter(u16 index, u32 element, const core::matrix4& value);
    // The texture must match the sampler type; null matches any.
    bool setParameter(u16 index, u32 element, const boost::intrusive_ptr<ITexture>& value);
    bool setParameter(u16 index, u32 element, SColor value);
    // Different when some component differs by more than 1e-6.
    bool setParameter(u16 index, u32 element, const SColorf& value);
    bool setParameter(u16 index, u32 element, const boost::intrusive_ptr<CLight>& value);

    // Converting setters: into any parameter whose type accepts the source type (int and float
    // take each other; float4, color and colorf take each other).
    // Float into int truncates toward zero.
    bool setParameterCvt(u16 index, u32 element, f32 value);
    bool setParameterCvt(u16 index, u32 element, const core::vector2df& value);
    bool setParameterCvt(u16 index, u32 element, const core::vector3df& value);
    // Into colorf and float4 as byte x (1/255), into color as it is.
    bool setParameterCvt(u16 index, u32 element, SColor value);
    // Into color as (component x 255) truncated, OR-ed into its byte without clamping.
    bool setParameterCvt(u16 index, u32 element, const core::vector4df& value);
    bool setParameterCvt(u16 index, u32 element, const SColorf& value);
    bool setParameterCvt(u16 index, u32 element, const boost::intrusive_ptr<ITexture>& value);
    bool getParameterCvt(u16 index, u32 element, boost::intrusive_ptr<ITexture>& out) const;

    // Fills every element of the parameter from source, stepping by stride bytes. The source type
    // is one of int, int2..int4, float, float2..float4, float4x4 (matrix4 records; stride 0 means
    // 68), the sampler types (ITexture pointers), color, colorf and light (CLight pointers). False
    // for other source types, an index out of range or a parameter that does not accept the
    // source type; otherwise both masks are set, whatever is copied:
    // - stride 0 or the source element size with the parameter of exactly the source type: one
    //   block copy;
    // - otherwise stride 0 copies nothing;
    // - otherwise element by element with the conversions of setParameterCvt; a texture that does
    //   not match the sampler type is skipped with an error line.
    bool setParameterArray(u16 index, u32 sourceValueType, const void* source, u32 stride);

    // Technique selection. The effective technique: through the driver's technique maps when it
    // has them and the renderer's table node holds a remap base; else the selected one.
    u8 getTechnique() const;
    u8 getSelectedTechnique() const { return m_technique; }
    // False for a technique the renderer does not have.
    bool setTechnique(u8 technique);
    u8 getTechniqueMapId() const { return m_techniqueMapId; }
    void setTechniqueMapId(u8 id) { m_techniqueMapId = id; }

    // Bit t: technique t's hash may be out of date / must be refreshed before it is read.
    u16 getChangedMask() const { return m_changedMask; }
    void setChangedMask(u16 mask) { m_changedMask = mask; }
    u16 getPendingMask() const { return m_pendingMask; }
    void setPendingMask(u16 mask) { m_pendingMask = mask; }
    // One state hash per technique of the renderer.
    u32* getHashTable() const { return m_hashTable; }

    // Keys and comparison (sorting and batching).
    // Multi-pass technique: hash t becomes 0xFFFFFFFF; else recomputed when changed-mask bit t is
    // set. Pending-mask bit t is cleared either way.
    void refreshHashCode(u8 technique);
    // State hash of the technique's first pass: (texture hash mod 65536) x 65536 + (value hash
    // mod 65536), stored in the hash table and returned.
    u32 updateHashCode(u8 technique);
    // Bits 63..48 shader id, 47..32 texture hash, 31..16 render-state hash, 15..0 value hash, for
    // the effective technique.
    u64 getSortKey();
    // Whether the two techniques draw identically: keys, hashes, passes, shaders, render states and
    // values.
    bool isTechniqueStateEqual(u8 technique, CMaterial& other, u8 otherTechnique);
    // A strict order of technique states over the first passCount passes.
    bool isTechniqueStateLess(u8 technique, u8 passCount, const CMaterial& other, u8 otherTechnique) const;
    // The draw order of two materials in the scene's sorted lists, each at its effective technique:
    // sort keys, then the techniques' pass counts (fewer first), then the technique states.
    static bool isRenderOrderLess(CMaterial& a, CMaterial& b);
    // False for different array sizes or value types; otherwise whether every element is equal.
    bool isParameterEqual(u16 parameter, const CMaterial& other, u16 otherParameter) const;
    // Copies min(both array sizes) elements through the source's typed getter and this one's setter
    // of that type. False only for a parameter index either material does not have.
    bool copyParameter(u16 parameter, const CMaterial& source, u16 sourceParameter);
    // Copies the parameters bound by the first pass of both effective techniques, map word by map
    // word, wherever both words are material parameters.
    void copyPassParameters(const CMaterial& source);
    // The renderer's technique key word of the technique, rebuilt first when the technique has
    // several passes or its first pass's hash is stale; 0 for a technique the renderer lacks.
    u32 getTechniqueKey(u8 technique) const;

    CMaterialRenderer* getRenderer() const { return m_renderer.get(); }
    const core::SSharedString& getName() const { return m_name; }
    u8* getValueBlock() const { return m_valueBlock; }
    // Address of the parameter's first element in the block, or null for an index out of range.
    u8* getParameterValues(u16 index) const;
    u32 getReferenceCount() const { return m_referenceCount; }
    bool isTemporary() const { return m_temporary != 0; }

    friend void intrusive_ptr_add_ref(const CMaterial* material) { ++material->m_referenceCount; }
    // The last release runs the destructor and frees the single allocation.
    friend void intrusive_ptr_release(const CMaterial* material);

    CMaterial(const CMaterial&) = delete;
    CMaterial& operator=(const CMaterial&) = delete;

private:
    CMaterial() = default;
    // Releases every value, tells the renderer's driver (when it still has one) that the material
    // goes away, then releases the name and the renderer.
    ~CMaterial();

    // Every creation: copies the source block and adds the references of its values.
    static CMaterial* create(const boost::intrusive_ptr<CMaterialRenderer>& renderer, const core::SSharedString& name,
                             u8 technique, u16 changedMask, u16 pendingMask, u8 techniqueMapId, const u8* sourceBlock,
                             bool temporary);
    // Releases the parameter's lights, textures and matrix chunks.
    void releaseParameter(u16 index);
    void markChanged() { m_changedMask = m_pendingMask = AllTechniques; }
    // Marks the material changed for an accepted new value; whether the value was accepted.
    bool track(int setResult);
    static void free(CMaterial* material);

    mutable u32 m_referenceCount = 1;
    boost::intrusive_ptr<CMaterialRenderer> m_renderer;
    u8 m_technique = 0;
    u16 m_changedMask = AllTechniques;
    u16 m_pendingMask = AllTechniques;
    u8 m_techniqueMapId = 0;
    u8 m_temporary = 0;
    u32* m_hashTable = nullptr;
    core::SSharedString m_name;
    u8* m_valueBlock = nullptr;
};

} // namespace zorvik::video
