/*
 * Keeps one material's technique and parameter values in a single allocation sized by its
 * renderer. create builds it for heap and scratch materials alike, and free undoes both. Typed
 * getters and setters pair the renderer's parameter descriptions with the material's value block
 * and leave the access to the detail functions; setters for single elements pass the result
 * through track, which marks changes. References held by stored values are added after a block
 * copy and released before the block is reset or destroyed. The driver can remap the technique
 * that getTechnique reports.
 */
#include "video/CMaterial.h"

#include "CMaterialScratchMemory.h"
#include "CMaterialValueAccess.h"
#include "video/CLight.h"
#include "video/CMaterialRendererManager.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <new>

namespace zorvik::video {

namespace {

// a must be a power of two, since the mask clears the low bits: alignUp(100, 16) gives 115 & ~15 =
// 112.
constexpr std::size_t alignUp(std::size_t v, std::size_t a) { return (v + a - 1) & ~(a - 1); }

// The fields, then the value block, then the hash table.
constexpr std::size_t BlockAt = alignUp(sizeof(CMaterial), alignof(std::max_align_t));

// The block size depends on the renderer, so the offset is worked out at run time. If BlockAt were
// 208, a block of 30 bytes would end at 238 and the table would start at 240.
std::size_t hashTableAt(u32 blockSize) { return alignUp(BlockAt + blockSize, alignof(u32)); }

std::size_t materialSize(const CMaterialRenderer& renderer) {
    return hashTableAt(renderer.getDefaultBlockSize()) + renderer.getTechniqueCount() * sizeof(u32);
}

detail::SValueBlock valuesOf(const CMaterial& m) {
    const CMaterialRenderer* r = m.getRenderer();
    return {r->getParameters(), r->getParameterCount(), m.getValueBlock()};
}

} // namespace

CMaterial* CMaterial::create(const boost::intrusive_ptr<CMaterialRenderer>& renderer, const core::SSharedString& name,
                             u8 technique, u16 changedMask, u16 pendingMask, u8 techniqueMapId, const u8* sourceBlock,
                             bool temporary) {
    if (!renderer) return nullptr;
    const std::size_t size = materialSize(*renderer);
    void* memory = temporary ? detail::allocScratch(size) : EngineAlloc(size);
    // Clears the value block and hash table too, so without a source block the values start as
    // zero bytes. It has to come before the constructor, whose work it would otherwise wipe out.
    std::memset(memory, 0, size);
    auto* m = new (memory) CMaterial();
    // A counted material starts at 1, the reference that allocate and clone adopt. A temporary
    // starts at 0, and destroyTemporary frees it without looking at the count.
    m->m_referenceCount = temporary ? 0 : 1;
    m->m_temporary = temporary ? 1 : 0;
    m->m_renderer = renderer;
    m->m_technique = technique;
    m->m_changedMask = changedMask;
    m->m_pendingMask = pendingMask;
    m->m_techniqueMapId = techniqueMapId;
    m->m_name = name;
    m->m_valueBlock = static_cast<u8*>(memory) + BlockAt;
    m->m_hashTable = reinterpret_cast<u32*>(static_cast<u8*>(memory) + hashTableAt(renderer->getDefaultBlockSize()));

    const u32 blockSize = renderer->getDefaultBlockSize();
    // sourceBlock must have this renderer's layout and size, as its default values and the block
    // of a material with the same renderer do.
    if (sourceBlock && blockSize) std::memcpy(m->m_valueBlock, sourceBlock, blockSize);
    // The copy duplicated stored pointers byte by byte, without counting them. This gives the new
    // block references of its own, which the destructor later releases.
    for (u16 p = 0; p < renderer->getParameterCount(); ++p) {
        const SMaterialParameterDesc& d = renderer->getParameters()[p];
        addParameterValueReferences(m->m_valueBlock + d.Offset, d.ValueType, d.getElementCount());
    }
    return m;
}

boost::intrusive_ptr<CMaterial> CMaterial::allocate(const boost::intrusive_ptr<CMaterialRenderer>& renderer,
                                                    const c8* name) {
    // Tested here as well as in create, because the arguments below already use the renderer.
    if (!renderer) return nullptr;
    return boost::intrusive_ptr<CMaterial>(create(renderer, core::SSharedString(name), 0, AllTechniques,
                                                  AllTechniques, 0, renderer->getDefaultValues(), false),
                                           false);
}

boost::intrusive_ptr<CMaterial> CMaterial::clone(const c8* name) const {
    return boost::intrusive_ptr<CMaterial>(create(m_renderer, name ? core::SSharedString(name) : m_name, m_technique,
                                                  m_changedMask, m_pendingMask, m_techniqueMapId, m_valueBlock, false),
                                           false);
}

CMaterial* CMaterial::allocateTemporary(const boost::intrusive_ptr<CMaterialRenderer>& renderer, const c8* name) {
    if (!renderer) return nullptr;
    return create(renderer, core::SSharedString(name), 0, AllTechniques, AllTechniques, 0,
                  renderer->getDefaultValues(), true);
}

CMaterial* CMaterial::cloneTemporary(const c8* name) const {
    return create(m_renderer, name ? core::SSharedString(name) : m_name, m_technique, m_changedMask, m_pendingMask,
                  m_techniqueMapId, m_valueBlock, true);
}

void CMaterial::destroyTemporary(CMaterial* material) {
    if (material) free(material);
}

void CMaterial::free(CMaterial* material) {
    // Read before the destructor, after which the members may no longer be used. The flag picks
    // the allocator the memory came from; the value block and hash table go with it, as they are
    // part of the same allocation.
    const bool temporary = material->m_temporary != 0;
    material->~CMaterial();
    if (temporary) detail::releaseScratch(material);
    else EngineFree(material);
}

void intrusive_ptr_release(const CMaterial* material) {
    if (--material->m_referenceCount == 0) CMaterial::free(const_cast<CMaterial*>(material));
}

CMaterial::~CMaterial() {
    // The renderer describes the values, so it is let go last. The driver is told while the name
    // and renderer are still set, but after the values have released their references.
    for (u16 p = 0; p < m_renderer->getParameterCount(); ++p) releaseParameter(p);
    if (IVideoDriver* driver = m_renderer->getDriver()) driver->onMaterialReleased(this);
    m_name = core::SSharedString();
    m_renderer = nullptr;
}

void CMaterial::releaseParameter(u16 index) {
    const SMaterialParameterDesc* d = m_renderer->getParameterDesc(index);
    if (d) releaseParameterValues(m_valueBlock + d->Offset, d->ValueType, d->getElementCount());
}

void CMaterial::reset() {
    m_technique = 0;
    m_techniqueMapId = 0;
    markChanged();
    const u16 count = m_renderer->getParameterCount();
    // Release, copy, add is the required order: the old references must be dropped while the block
    // still holds them, and the defaults can be counted only once they are in place.
    for (u16 p = 0; p < count; ++p) releaseParameter(p);
    if (m_renderer->getDefaultBlockSize())
        std::memcpy(m_valueBlock, m_renderer->getDefaultValues(), m_renderer->getDefaultBlockSize());
    for (u16 p = 0; p < count; ++p) {
        const SMaterialParameterDesc& d = m_renderer->getParameters()[p];
        addParameterValueReferences(m_valueBlock + d.Offset, d.ValueType, d.getElementCount());
    }
}

u8* CMaterial::getParameterValues(u16 index) const {
    // The pointer leads into the live block, so writes through it bypass track and do not mark the
    // material as changed. An unknown index gives null.
    const SMaterialParameterDesc* d = m_renderer->getParameterDesc(index);
    return d ? m_valueBlock + d->Offset : nullptr;
}

// Typed access ----------------------------------------------------------------------------------

bool CMaterial::track(int setResult) {
    // True means accepted, not altered: a result that is neither changed nor rejected returns true
    // without marking anything.
    if (setResult == detail::ESR_CHANGED) markChanged();
    return setResult != detail::ESR_REJECTED;
}

#define QX_MATERIAL_GET(Type, ValueType)                                                                              \
    bool CMaterial::getParameter(u16 index, u32 element, Type& out) const {                                           \
        return detail::getValue(valuesOf(*this), index, element, ValueType, out);                                     \
    }
// Covers the vector setters, which differ only in type and value type; the scalar, colour, matrix,
// texture and light setters are written out below.
#define QX_MATERIAL_SET(Type, ValueType)                                                                              \
    bool CMaterial::setParameter(u16 index, u32 element, const Type& value) {                                         \
        return track(detail::setValue(valuesOf(*this), index, element, ValueType, value));                            \
    }

QX_MATERIAL_GET(s32, ESPVT_INT)
QX_MATERIAL_GET(core::vector2di, ESPVT_INT2)
QX_MATERIAL_GET(core::vector3di, ESPVT_INT3)
QX_MATERIAL_GET(core::vector4di, ESPVT_INT4)
QX_MATERIAL_GET(f32, ESPVT_FLOAT)
QX_MATERIAL_GET(core::vector2df, ESPVT_FLOAT2)
QX_MATERIAL_GET(core::vector3df, ESPVT_FLOAT3)
QX_MATERIAL_GET(core::vector4df, ESPVT_FLOAT4)
QX_MATERIAL_GET(SColor, ESPVT_COLOR)
QX_MATERIAL_GET(SColorf, ESPVT_COLORF)

QX_MATERIAL_SET(core::vector2di, ESPVT_INT2)
QX_MATERIAL_SET(core::vector3di, ESPVT_INT3)
QX_MATERIAL_SET(core::vector4di, ESPVT_INT4)
QX_MATERIAL_SET(core::vector2df, ESPVT_FLOAT2)
QX_MATERIAL_SET(core::vector3df, ESPVT_FLOAT3)
QX_MATERIAL_SET(core::vector4df, ESPVT_FLOAT4)

#undef QX_MATERIAL_GET
#undef QX_MATERIAL_SET

bool CMaterial::setParameter(u16 index, u32 element, s32 value) {
    return track(detail::setValue(valuesOf(*this), index, element, ESPVT_INT, value));
}

bool CMaterial::setParameter(u16 index, u32 element, f32 value) {
    return track(detail::setValue(valuesOf(*this), index, element, ESPVT_FLOAT, value));
}

bool CMaterial::setParameter(u16 index, u32 element, SColor value) {
    return track(detail::setValue(valuesOf(*this), index, element, ESPVT_COLOR, value));
}

bool CMaterial::setParameter(u16 index, u32 element, const SColorf& value) {
    return track(detail::setColorf(valuesOf(*this), index, element, value));
}

bool CMaterial::getParameter(u16 index, u32 element, core::matrix4& out) const {
    return detail::getMatrix(valuesOf(*this), index, element, out);
}

bool CMaterial::setParameter(u16 index, u32 element, const core::matrix4& value) {
    return track(detail::setMatrix(valuesOf(*this), index, element, value));
}

bool CMaterial::getParameter(u16 index, u32 element, boost::intrusive_ptr<ITexture>& out) const {
    return detail::getTexture(valuesOf(*this), index, element, out);
}

bool CMaterial::setParameter(u16 index, u32 element, const boost::intrusive_ptr<ITexture>& value) {
    return track(detail::setTexture(valuesOf(*this), index, element, value.get()));
}

bool CMaterial::getParameter(u16 index, u32 element, boost::intrusive_ptr<CLight>& out) const {
    return detail::getLight(valuesOf(*this), index, element, out);
}

bool CMaterial::setParameter(u16 index, u32 element, const boost::intrusive_ptr<CLight>& value) {
    return track(detail::setLight(valuesOf(*this), index, element, value.get()));
}

bool CMaterial::setParameterCvt(u16 index, u32 element, f32 value) {
    return track(detail::setCvtFloat(valuesOf(*this), index, element, value));
}

bool CMaterial::setParameterCvt(u16 index, u32 element, const core::vector2df& value) {
    return track(detail::setCvtVector2(valuesOf(*this), index, element, value));
}

bool CMaterial::setParameterCvt(u16 index, u32 element, const core::vector3df& value) {
    return track(detail::setCvtVector3(valuesOf(*this), index, element, value));
}

bool CMaterial::setParameterCvt(u16 index, u32 element, SColor value) {
    return track(detail::setCvtColor(valuesOf(*this), index, element, value));
}

bool CMaterial::setParameterCvt(u16 index, u32 element, const core::vector4df& value) {
    // Spread into an array so that vectors and colours share setCvtFloat4; X, Y, Z, W take the
    // places that r, g, b, a take in the SColorf overload.
    const f32 c[4] = {value.X, value.Y, value.Z, value.W};
    return track(detail::setCvtFloat4(valuesOf(*this), index, element, c));
}

bool CMaterial::setParameterCvt(u16 index, u32 element, const SColorf& value) {
    const f32 c[4] = {value.r, value.g, value.b, value.a};
    return track(detail::setCvtFloat4(valuesOf(*this), index, element, c));
}

bool CMaterial::setParameterCvt(u16 index, u32 element, const boost::intrusive_ptr<ITexture>& value) {
    return setParameter(index, element, value);
}

bool CMaterial::getParameterCvt(u16 index, u32 element, boost::intrusive_ptr<ITexture>& out) const {
    return getParameter(index, element, out);
}

bool CMaterial::setParameterArray(u16 index, u32 sourceValueType, const void* source, u32 stride) {
    // Marks the material after each accepted array, even one with equal values, because setArray
    // reports only success or failure.
    if (!detail::setArray(valuesOf(*this), index, sourceValueType, source, stride)) return false;
    markChanged();
    return true;
}

// Techniques -------------------------------------------------------------------------------------

u8 CMaterial::getTechnique() const {
    IVideoDriver* driver = m_renderer->getDriver();
    if (!driver) return m_technique;
    const SMaterialTechniqueMap& maps = driver->getTechniqueMap();
    if (!maps.TechniqueMaps || !maps.MaterialRendererManager) return m_technique;
    // -1 stands for a renderer without remapping. Otherwise base is where its techniques start in
    // the map: with base 12, technique 2 reads entry 14. The result can therefore differ from the
    // value given to setTechnique.
    const s32 base = maps.MaterialRendererManager->getTechniqueRemapBase(m_renderer->getID());
    if (base == -1) return m_technique;
    const u8* map = maps.TechniqueMaps[m_techniqueMapId];
    return map ? map[base + m_technique] : m_technique;
}

bool CMaterial::setTechnique(u8 technique) {
    // With 4 techniques, 0 to 3 are accepted, and a rejected call keeps the current one. The limit
    // is the renderer's own count, before remapping.
    if (technique >= m_renderer->getTechniqueCount()) return false;
    m_technique = technique;
    return true;
}

} // namespace zorvik::video
