/*
 * Stores a shader's vertex attributes and the parameters of its two stages in one memory block,
 * and finds parameters by semantic or by name. allocateBlock has to run before anything can be
 * found or deserialized: deserializeAttributes fills in existing entries, matched by their name
 * groups, and adds none. Batch bakers are not kept here; both baker methods pass the shader's id
 * to the manager reached through the driver, and without a driver they have no effect.
 */
#include "video/IShader.h"

#include "IAttributes.h"
#include "video/IShaderManager.h"
#include "video/IVideoDriver.h"
#include "video/ShaderNameMaps.h"

#include <new>

namespace zorvik::video {

namespace {

// Attribute 3 gives 8. Values from 32 up, such as the 0xFFFF used for an unknown type, give no
// bit, because shifting a 32-bit value that far is undefined.
u32 attributeMaskBit(u32 attribute) { return attribute < 32 ? 1u << attribute : 0u; }

const c8* nameOf(const core::SSharedString& s) { return s.c_str(); }

void serializeStage(io::IAttributes* out, const SShaderParameter* params, u16 count) {
    out->addInt("ParameterCount", count, true);
    out->beginGroup("Parameters");
    for (u16 i = 0; i < count; ++i) {
        const SShaderParameter& p = params[i];
        out->beginGroup(nameOf(p.Name));
        out->addEnumByIndex("Type", p.Semantic, getShaderParameterTypeNames(), false);
        out->addEnumByIndex("ValueType", p.ValueType, getShaderParameterValueTypeNames(), true);
        out->addInt("SubID", p.SubID, false);
        out->addInt("ArraySize", static_cast<s32>(p.ArraySize), true);
        out->addInt("Index", static_cast<s32>(p.Location), true);
        out->endGroup();
    }
    out->endGroup();
}

// Only the semantic and SubID are read back. Value type, array size and location keep what the
// entry already holds, although serializeStage writes them too.
void deserializeStage(io::IAttributes* in, SShaderParameter* params, u16 count) {
    if (count == 0) return;
    in->beginGroup("Parameters");
    for (u16 i = 0; i < count; ++i) {
        SShaderParameter& p = params[i];
        in->beginGroup(nameOf(p.Name));
        const s32 type = in->getEnumIndex("Type", getShaderParameterTypeNames());
        // A missing or unknown type reads as none.
        p.Semantic = type >= 0 ? static_cast<u16>(type) : static_cast<u16>(ESPT_NONE);
        p.SubID = static_cast<u8>(in->getInt("SubID"));
        in->endGroup();
    }
    in->endGroup();
}

} // namespace

IShader::IShader(u16 id, const c8* name, IVideoDriver* driver) : m_driver(driver), m_name(name ? name : ""), m_id(id) {}

IShader::~IShader() {
    // The driver is told first, while the attributes and parameters still exist.
    if (m_driver) m_driver->onShaderReleased(this);
    freeBlock();
}

// Lays out one block as attributes, then stage 0 parameters, then stage 1 parameters. Any earlier
// block is destroyed first, so pointers into it become invalid. Entries are default constructed,
// and the caller fills them in afterwards.
void IShader::allocateBlock(u8 attributeCount, u16 stage0Count, u16 stage1Count) {
    freeBlock();
    const std::size_t attributeBytes = sizeof(SShaderVertexAttribute) * attributeCount;
    // Parameters start on their own alignment after the attributes.
    const std::size_t align = alignof(SShaderParameter);
    // Rounds up to the next multiple of the alignment: with 20 attribute bytes and an alignment of
    // 8, (20 + 7) / 8 * 8 puts the parameters at offset 24.
    const std::size_t paramOffset = (attributeBytes + align - 1) / align * align;
    const std::size_t total = paramOffset + sizeof(SShaderParameter) * (static_cast<std::size_t>(stage0Count) + stage1Count);
    // Nothing to store: freeBlock has already left the pointers null and the counts zero if there
    // was a block.
    if (total == 0) return;
    u8* block = static_cast<u8*>(EngineAlloc(total));
    m_block = block;
    if (attributeCount) {
        m_vertexAttributes = reinterpret_cast<SShaderVertexAttribute*>(block);
        for (u8 i = 0; i < attributeCount; ++i) new (&m_vertexAttributes[i]) SShaderVertexAttribute();
    }
    auto* params = reinterpret_cast<SShaderParameter*>(block + paramOffset);
    for (std::size_t i = 0; i < static_cast<std::size_t>(stage0Count) + stage1Count; ++i)
        new (&params[i]) SShaderParameter();
    m_parameters[0] = stage0Count ? params : nullptr;
    // Stage 1 follows directly after stage 0. With counts of 3 and 2, stage 0 uses entries 0 to 2
    // and stage 1 uses entries 3 and 4.
    m_parameters[1] = stage1Count ? params + stage0Count : nullptr;
    m_vertexAttributeCount = attributeCount;
    m_parameterCount[0] = stage0Count;
    m_parameterCount[1] = stage1Count;
    m_automaticCount[0] = m_automaticCount[1] = 0;
}

void IShader::freeBlock() {
    if (!m_block) return;
    // The entries were built with placement new in raw memory, so their destructors must be called
    // by hand before the block is released. The loops depend on the counts, which are therefore
    // cleared only at the end.
    for (u8 i = 0; i < m_vertexAttributeCount; ++i) m_vertexAttributes[i].~SShaderVertexAttribute();
    for (u32 s = 0; s < 2; ++s)
        for (u16 i = 0; i < m_parameterCount[s]; ++i) m_parameters[s][i].~SShaderParameter();
    EngineFree(m_block);
    m_block = nullptr;
    m_vertexAttributes = nullptr;
    m_parameters[0] = m_parameters[1] = nullptr;
    m_vertexAttributeCount = 0;
    m_parameterCount[0] = m_parameterCount[1] = 0;
    m_automaticCount[0] = m_automaticCount[1] = 0;
}

void IShader::updateLowestLightIndex() {
    // 255 remains when no parameter of either stage refers to a light, so it doubles as the value
    // for none.
    u8 lowest = 255;
    for (u32 s = 0; s < 2; ++s)
        for (u16 i = 0; i < m_parameterCount[s]; ++i) {
            const SShaderParameter& p = m_parameters[s][i];
            if (isLightSubParameterType(p.Semantic) && p.SubID < lowest) lowest = p.SubID;
        }
    m_lowestLightIndex = lowest;
}

// Returns the first match at or after first. To walk through several parameters with the same
// semantic, pass the last result plus one; InvalidId ends the walk, and is also the answer for a
// stage above 1.
u16 IShader::getParameterIDBySemantic(u16 semantic, u32 stage, u16 first) const {
    if (stage > 1) return InvalidId;
    for (u32 i = first; i < m_parameterCount[stage]; ++i)
        if (m_parameters[stage][i].Semantic == semantic) return static_cast<u16>(i);
    return InvalidId;
}

u16 IShader::getParameterID(const c8* name, u32 stage, u16 first) const {
    if (stage > 1 || !name) return InvalidId;
    core::CSharedStringHeap* heap = core::CSharedStringHeap::instance();
    if (!heap) return InvalidId;
    // Names are compared by their entry in the shared string heap, not character by character. A
    // name without an entry there cannot belong to a parameter, so the search ends early.
    const core::SSharedStringEntry* entry = heap->getString(name, false);
    if (!entry) return InvalidId;
    for (u32 i = first; i < m_parameterCount[stage]; ++i)
        if (m_parameters[stage][i].Name.entry() == entry) return static_cast<u16>(i);
    return InvalidId;
}

boost::intrusive_ptr<IBatchBaker> IShader::getBatchBaker() const {
    IShaderManager* manager = m_driver ? m_driver->getShaderManager() : nullptr;
    return manager ? manager->getBatchBaker(m_id) : nullptr;
}

void IShader::releaseBatchBaker() const {
    IShaderManager* manager = m_driver ? m_driver->getShaderManager() : nullptr;
    if (manager) manager->releaseBatchBaker(m_id);
}

void IShader::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions*) const {
    if (!out) return;
    out->addString("Name", m_name.c_str(), true);

    out->beginGroup("Vertex Attributes");
    for (u8 i = 0; i < m_vertexAttributeCount; ++i) {
        const SShaderVertexAttribute& a = m_vertexAttributes[i];
        out->beginGroup(nameOf(a.Name));
        out->addEnumByIndex("Type", a.Attribute, getVertexAttributeNames(), false);
        out->addInt("Index", a.Location, false);
        out->endGroup();
    }
    out->endGroup();

    out->addInt("VertexAttributeMask", static_cast<s32>(m_vertexAttributeMask), true);

    static const c8* const stageNames[2] = {"Stage 0", "Stage 1"};
    for (u32 s = 0; s < 2; ++s) {
        out->beginGroup(stageNames[s]);
        serializeStage(out, m_parameters[s], m_parameterCount[s]);
        out->endGroup();
    }
}

void IShader::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions*) {
    if (!in) return;
    const core::stringc name = in->getString("Name");
    if (name != m_name) m_name = name;

    in->beginGroup("Vertex Attributes");
    u32 mask = 0;
    for (u8 i = 0; i < m_vertexAttributeCount; ++i) {
        SShaderVertexAttribute& a = m_vertexAttributes[i];
        in->beginGroup(nameOf(a.Name));
        const s32 type = in->getEnumIndex("Type", getVertexAttributeNames());
        a.Attribute = type >= 0 ? static_cast<u16>(type) : static_cast<u16>(0xFFFF);
        a.Location = static_cast<u16>(in->getInt("Index"));
        mask |= attributeMaskBit(a.Attribute);
        in->endGroup();
    }
    in->endGroup();
    m_vertexAttributeMask = mask;

    static const c8* const stageNames[2] = {"Stage 0", "Stage 1"};
    for (u32 s = 0; s < 2; ++s) {
        // A stage without parameters has no entries to fill, so its group is not opened at all.
        if (m_parameterCount[s] == 0) continue;
        in->beginGroup(stageNames[s]);
        deserializeStage(in, m_parameters[s], m_parameterCount[s]);
        in->endGroup();
    }

    m_vertexAttributeMask = static_cast<u32>(in->getInt("VertexAttributeMask"));
}

} // namespace zorvik::video
