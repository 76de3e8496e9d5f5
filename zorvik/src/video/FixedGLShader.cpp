/*
 * Presents a fixed-function pipeline state as a shader with vertex attributes and named
 * parameters. A vertex key and a fragment key hold the state; derive reads both, cuts them to the
 * driver's limits and works out attribute masks, texture unit lists and the parameter table. The
 * keys are either borrowed from the caller or owned, and takeOwnKeys switches from the first to
 * the second before deserializeAttributes writes to them. Writing and reading use the same group
 * and key names, so the two must change together.
 */
#include "video/FixedGLShader.h"

#include "IAttributes.h"
#include "SSharedString.h"
#include "video/ERenderStateEnums.h"
#include "video/EVertexAttributes.h"
#include "video/IVideoDriver.h"
#include "video/ShaderNameMaps.h"
#include "zorvikMemory.h"

#include <cstdio>
#include <cstring>

namespace zorvik::video {

namespace {

constexpr std::size_t NameBufferSize = 503;
// Upper bound for the plan array in derive, by group: 6 material and ambient values, 8 values for
// each of 8 lights, 1 alpha reference, 3 for each of 4 units, 6 clip planes, 2 for fog and 2 for
// colour generation, 93 in all. add does not check the bound, so a new parameter needs its share
// here.
constexpr u32 MaxParameters = 6 + 8 * 8 + 1 + 4 * 3 + 6 + 2 + 2;

struct SParameterPlan {
    u16 Semantic;
    u8 ValueType;
    u8 SubID;
    u8 NameForm; // 0 type name alone, 1 "%s%u", 2 "%s [%u]"
};

u32 minOf(u32 a, u32 b) { return a < b ? a : b; }

} // namespace

// Borrows both keys: they must outlive this object or last until takeOwnKeys copies them. Neither
// may be null, as derive dereferences both at once.
FixedGLShader::FixedGLShader(u16 id, const c8* name, const SFixedGLVertexAttributes* vertexAttributes,
                             const SFixedGLFragmentAttributes* fragmentAttributes, IVideoDriver* driver)
    : IShader(id, name, driver),
      m_vertexKey(vertexAttributes),
      m_fragmentKey(fragmentAttributes),
      m_arrayUnitsEnd(m_unitLists),
      m_generatedUnitsEnd(m_unitLists) {
    derive();
}

// Starts with owned keys and does not call derive, so both unit lists are empty at first. The
// vertex key is used as constructed, while the fragment key also goes through
// initFragmentAttributes.
FixedGLShader::FixedGLShader(u16 id, const c8* name, IVideoDriver* driver)
    : IShader(id, name, driver),
      m_vertexKey(nullptr),
      m_fragmentKey(nullptr),
      m_arrayUnitsEnd(m_unitLists),
      m_generatedUnitsEnd(m_unitLists) {
    m_ownedVertexKey = new (EngineAlloc(sizeof(SFixedGLVertexAttributes))) SFixedGLVertexAttributes();
    m_ownedFragmentKey = new (EngineAlloc(sizeof(SFixedGLFragmentAttributes))) SFixedGLFragmentAttributes();
    initFragmentAttributes(*m_ownedFragmentKey);
    m_vertexKey = m_ownedVertexKey;
    m_fragmentKey = m_ownedFragmentKey;
}

// Only owned keys are freed; borrowed ones stay with whoever passed them in.
FixedGLShader::~FixedGLShader() {
    freeBlock();
    EngineFree(m_ownedVertexKey);
    EngineFree(m_ownedFragmentKey);
}

// Copies the borrowed keys before the first write so that a key shared with others is not changed.
// Both keys are owned or borrowed together, which is why one test covers them. The copies are made
// before the pointers are switched, since those still name the source.
void FixedGLShader::takeOwnKeys() {
    if (m_ownedVertexKey) return;
    m_ownedVertexKey = new (EngineAlloc(sizeof(SFixedGLVertexAttributes))) SFixedGLVertexAttributes(*m_vertexKey);
    m_ownedFragmentKey =
        new (EngineAlloc(sizeof(SFixedGLFragmentAttributes))) SFixedGLFragmentAttributes(*m_fragmentKey);
    m_vertexKey = m_ownedVertexKey;
    m_fragmentKey = m_ownedFragmentKey;
}

void FixedGLShader::derive() {
    const SFixedGLVertexAttributes& w = *m_vertexKey;
    const SFixedGLFragmentAttributes& f = *m_fragmentKey;
    IVideoDriver* driver = getDriver();
    // Without a driver the limits fall back to 4 units, 8 lights and 6 clip planes. The cut to
    // MaxUnits keeps u inside f.Units and the two local unit arrays.
    const u32 units = minOf(minOf(f.getActiveUnitCount(), driver ? driver->getTextureUnitCount() : 4u),
                            SFixedGLFragmentAttributes::MaxUnits);
    const u32 lights = minOf(minOf(w.getLightCount(), driver ? driver->getHardwareLightCount() : 8u), 8u);
    const u32 clipPlanes = minOf(driver ? driver->getMaxUserClipPlanes() : 6u, SFixedGLFragmentAttributes::MaxClipPlanes);

    // Vertex attributes, array-fed and generated units.
    u32 mask = (1u << EVA_POSITION) | (1u << EVA_COLOR0);
    if (w.hasTexGen()) mask |= 1u << EVA_NORMAL;
    if (w.getLightCount() != 0) {
        mask |= 1u << EVA_NORMAL;
        // With lighting on, the vertex colour is read only if it feeds the material.
        // ColorMaterialEnable decides this here and again below, where it drops the ambient
        // parameter. A colour generation mode can still bring the bit back.
        if (!w.getColorMaterialEnable()) mask &= ~(1u << EVA_COLOR0);
        setLowestLightIndex(0);
    }
    u32 clientMask = 0;
    u8 arrayUnits[4], generatedUnits[4];
    u32 arrayCount = 0, generatedCount = 0, coordinateSets = 0;
    // Coordinate sets are numbered by use, not by unit. If unit 0 has coordinate replacement
    // without generation and unit 1 reads plain coordinates, unit 1 gets EVA_TEXCOORD0 in mask,
    // while clientMask marks the unit itself with bit 1 + 1 = 2.
    for (u32 u = 0; u < units; ++u) {
        if (!f.Units[u].readsTexture()) continue;
        const u32 gen = w.getTexGenMode(u);
        if (!f.getCoordReplace(u) && gen == ETGM_NONE) {
            mask |= 1u << (EVA_TEXCOORD0 + coordinateSets++);
            arrayUnits[arrayCount++] = static_cast<u8>(u);
            clientMask |= 1u << (1 + u);
        } else if (gen != ETGM_NONE) {
            clientMask |= 1u << (1 + u);
            // This mode is listed with the array-fed units but claims no coordinate set, so mask
            // gains no texture coordinate for it.
            if (gen == ETGM_SIMPLE_SPHERE_MAP)
                arrayUnits[arrayCount++] = static_cast<u8>(u);
            else
                generatedUnits[generatedCount++] = static_cast<u8>(u);
        }
    }
    const u32 colorGen = w.getColorGenMode();
    // This has to follow the lighting step, since it overrides the colour bit chosen there: a
    // constant colour removes it, and the other generating modes put it back together with the
    // normal.
    if (colorGen == ECGM_CONSTANT_COLOR) {
        mask &= ~(1u << EVA_COLOR0);
    } else if (colorGen != ECGM_NONE) {
        mask |= (1u << EVA_COLOR0) | (1u << EVA_NORMAL);
        if (colorGen == ECGM_TS_DIRECTIONAL_LIGHT || colorGen == ECGM_TS_POINT_LIGHT)
            mask |= (1u << EVA_TANGENT0) | (1u << EVA_BINORMAL0);
        setLowestLightIndex(0);
    }
    // Texture coordinate bits are left out because clientMask already holds its own, counted by
    // unit; the two numberings differ once a unit is skipped.
    clientMask |= mask & ~EVA_TEXCOORD_MASK;
    m_clientArrayMask = clientMask;
    setVertexAttributeMask(mask);
    // Both lists share one array: array-fed units first, generated ones from m_arrayUnitsEnd on. A
    // unit enters at most one list, so the total cannot exceed the unit count.
    for (u32 i = 0; i < arrayCount; ++i) m_unitLists[i] = arrayUnits[i];
    for (u32 i = 0; i < generatedCount; ++i) m_unitLists[arrayCount + i] = generatedUnits[i];
    m_arrayUnitsEnd = m_unitLists + arrayCount;
    m_generatedUnitsEnd = m_arrayUnitsEnd + generatedCount;

    // Parameters, in their fixed order.
    SParameterPlan plan[MaxParameters];
    u32 count = 0;
    // The order of the add calls is the order of the final parameters, as row i of plan becomes
    // parameter i.
    auto add = [&](u16 semantic, u8 valueType, u8 subId, u8 form) { plan[count++] = {semantic, valueType, subId, form}; };
    add(ESPT_DIFFUSE_COLOR, ESPVT_COLOR, 255, 0);
    if (w.getLightCount() != 0) {
        if (!w.getColorMaterialEnable()) add(ESPT_AMBIENT_COLOR, ESPVT_COLOR, 255, 0);
        add(ESPT_SPECULAR_COLOR, ESPVT_COLOR, 255, 0);
        add(ESPT_EMISSION_COLOR, ESPVT_COLOR, 255, 0);
        add(ESPT_SHININESS, ESPVT_FLOAT, 255, 0);
        add(ESPT_SCENE_AMBIENT_LIGHT, ESPVT_COLORF, 255, 0);
        for (u32 n = 0; n < lights; ++n) {
            const u8 sub = static_cast<u8>(n);
            add(ESPT_LIGHT_POSITION, ESPVT_FLOAT4, sub, 2);
            add(ESPT_LIGHT_DIRECTION, ESPVT_FLOAT3, sub, 2);
            add(ESPT_LIGHT_ATTENUATION, ESPVT_FLOAT3, sub, 2);
            add(ESPT_LIGHT_AMBIENT_COLOR, ESPVT_COLORF, sub, 2);
            add(ESPT_LIGHT_DIFFUSE_COLOR, ESPVT_COLORF, sub, 2);
            add(ESPT_LIGHT_SPECULAR_COLOR, ESPVT_COLORF, sub, 2);
            add(ESPT_LIGHT_SPOT_EXPONENT, ESPVT_FLOAT, sub, 2);
            add(ESPT_LIGHT_SPOT_CUTOFF, ESPVT_FLOAT, sub, 2);
        }
    }
    if (f.getAlphaTestEnable()) add(ESPT_ALPHA_REF, ESPVT_FLOAT, 255, 0);
    for (u32 u = 0; u < units; ++u) {
        const SFixedGLTexEnv& unit = f.Units[u];
        const u8 sub = static_cast<u8>(u);
        if (unit.readsTexture()) {
            add(ESPT_TEXTURE, ESPVT_SAMPLER2D, sub, 1);
            // The matrix is wanted only where coordinates come from an array; this is the same
            // test that assigned the coordinate set above.
            if (!f.getCoordReplace(u) && w.getTexGenMode(u) == ETGM_NONE)
                add(ESPT_TEXTURE_MATRIX, ESPVT_FLOAT4X4, sub, 1);
        }
        // Outside the texture test, because a unit can use the constant colour without reading a
        // texture.
        if (unit.readsConstant()) add(ESPT_TEXTURE_ENV_COLOR, ESPVT_COLOR, sub, 1);
    }
    // SubID is the plane number, so gaps stay visible: with planes 0 and 3 enabled the rows carry
    // 0 and 3.
    for (u32 p = 0; p < clipPlanes; ++p)
        if (f.getClipPlaneEnable(p)) add(ESPT_CLIP_PLANE, ESPVT_FLOAT4, static_cast<u8>(p), 1);
    if (w.getFogMode() != EFM_NONE) {
        if (w.getFogMode() == EFM_LINEAR)
            add(ESPT_FOG_START_END, ESPVT_FLOAT2, 0, 1);
        else
            add(ESPT_FOG_DENSITY, ESPVT_FLOAT, 0, 1);
        add(ESPT_FOG_COLOR, ESPVT_COLOR, 0, 1);
    }
    if (colorGen == ECGM_CONSTANT_COLOR) add(ESPT_COLORGEN_CONSTANT_COLOR, ESPVT_COLOR, 0, 0);
    else if (colorGen != ECGM_NONE) add(ESPT_LIGHT_POSITION, ESPVT_FLOAT4, 0, 2);

    u32 attributeCount = 0;
    for (u32 code = 0; code < EVA_COUNT; ++code)
        if (mask & (1u << code)) ++attributeCount;
    allocateBlock(static_cast<u8>(attributeCount), static_cast<u16>(count), 0);

    const c8* const* attributeNames = getVertexAttributeNames();
    SShaderVertexAttribute* attributes = getVertexAttributes();
    u32 a = 0;
    for (u32 code = 0; code < EVA_COUNT; ++code) {
        if (!(mask & (1u << code))) continue;
        attributes[a].Name = core::SSharedString(attributeNames[code]);
        attributes[a].Attribute = static_cast<u16>(code);
        attributes[a].Location = 0xFFFF;
        ++a;
    }

    memory::ScopedProcessBufferFallback fallback(true);
    c8* text = static_cast<c8*>(memory::allocProcessBuffer(NameBufferSize));
    SShaderParameter* parameters = getParameters(0);
    for (u32 i = 0; i < count; ++i) {
        const SParameterPlan& p = plan[i];
        const c8* typeName = getShaderParameterTypeName(p.Semantic);
        // One scratch buffer serves all names and is overwritten on each turn. Form 2 with SubID 2
        // gives the type name followed by " [2]", form 1 just the digit; snprintf cuts a name at
        // 502 characters.
        if (p.NameForm == 1)
            std::snprintf(text, NameBufferSize, "%s%u", typeName, static_cast<unsigned>(p.SubID));
        else if (p.NameForm == 2)
            std::snprintf(text, NameBufferSize, "%s [%u]", typeName, static_cast<unsigned>(p.SubID));
        else
            std::snprintf(text, NameBufferSize, "%s", typeName);
        parameters[i].Name = core::SSharedString(text);
        parameters[i].Semantic = p.Semantic;
        parameters[i].ValueType = p.ValueType;
        parameters[i].SubID = p.SubID;
        parameters[i].ArraySize = 1;
        parameters[i].Location = 0;
    }
    memory::releaseProcessBuffer(text);
}

// Writes the raw key values and none of the derived masks or lists. All MaxUnits units are
// written, active or not, so the settings of unused units are kept in the output too.
void FixedGLShader::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    IShader::serializeAttributes(out, options);
    if (!out) return;
    const SFixedGLVertexAttributes& w = *m_vertexKey;
    const SFixedGLFragmentAttributes& f = *m_fragmentKey;
    c8 name[32];

    out->beginGroup("FixedGLShader");
    out->beginGroup("VertexAttributes");
    out->addBool("ColorMaterialEnable", w.getColorMaterialEnable(), true);
    out->addBool("NormalizeEnable", w.getNormalizeEnable(), true);
    out->addEnumByIndex("ShadeModel", static_cast<s32>(w.getShadeModel()), getShadeModelNames(), true);
    out->addBool("LightModelTwoSideEnable", w.getLightModelTwoSideEnable(), true);
    out->addInt("LightCount", static_cast<s32>(w.getLightCount()), true);
    out->addEnumByIndex("FogMode", static_cast<s32>(w.getFogMode()), getFogModeNames(), true);
    out->addEnumByIndex("FogHint", static_cast<s32>(w.getFogHint()), getHintNames(), true);
    out->beginGroup("TexGen");
    for (u32 u = 0; u < 4; ++u) {
        std::snprintf(name, sizeof(name), "TexCoord%u", u);
        out->addEnumByIndex(name, static_cast<s32>(w.getTexGenMode(u)), getTexGenModeNames(), false);
    }
    out->endGroup();
    out->addEnumByIndex("ColorGen", static_cast<s32>(w.getColorGenMode()), getColorGenModeNames(), true);
    out->endGroup();

    out->beginGroup("FragmentAttributes");
    for (u32 u = 0; u < SFixedGLFragmentAttributes::MaxUnits; ++u) {
        const SFixedGLTexEnv& unit = f.Units[u];
        out->beginSuffixedGroup("TexEnv", static_cast<s32>(u));
        out->addEnumByIndex("EnvMode", static_cast<s32>(unit.Mode), getTextureEnvModeNames(), false);
        out->addFloat("RGBScale", unit.RGBScale, false);
        out->addFloat("AlphaScale", unit.AlphaScale, false);
        out->addEnumByIndex("RGBMode", static_cast<s32>(unit.getRGBCombineMode()), getTextureCombineModeNames(), false);
        out->addEnumByIndex("AlphaMode", static_cast<s32>(unit.getAlphaCombineMode()), getTextureCombineModeNames(),
                            false);
        for (u32 arg = 0; arg < 3; ++arg) {
            out->beginSuffixedGroup("CombinerState", static_cast<s32>(arg));
            out->addEnumByIndex("RGBOperand", static_cast<s32>(unit.getRGBOperand(arg)),
                                getTextureCombineOperandNames(), false);
            out->addEnumByIndex("AlphaOperand", static_cast<s32>(unit.getAlphaOperand(arg)),
                                getTextureCombineOperandNames(), false);
            out->addEnumByIndex("RGBSource", static_cast<s32>(unit.getRGBSource(arg)), getTextureCombineSourceNames(),
                                false);
            out->addEnumByIndex("AlphaSource", static_cast<s32>(unit.getAlphaSource(arg)),
                                getTextureCombineSourceNames(), false);
            out->endGroup();
        }
        out->endGroup();
    }
    out->addBool("AlphaTestEnable", f.getAlphaTestEnable(), true);
    out->addEnumByIndex("AlphaFunc", static_cast<s32>(f.getAlphaFunc()), getCompareFunctionNames(), true);
    out->addInt("ActiveUnitCount", static_cast<s32>(f.getActiveUnitCount()), true);
    for (u32 p = 0; p < SFixedGLFragmentAttributes::MaxClipPlanes; ++p) {
        std::snprintf(name, sizeof(name), "ClipPlaneEnable%u", p);
        out->addBool(name, f.getClipPlaneEnable(p), true);
    }
    out->endGroup();
    out->endGroup();
}

// Reads back the names serializeAttributes wrote, in the same group nesting. The keys are made
// private first, because the setters would otherwise write into a borrowed key.
void FixedGLShader::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    IShader::deserializeAttributes(in, options);
    if (!in) return;
    takeOwnKeys();
    SFixedGLVertexAttributes& w = *m_ownedVertexKey;
    SFixedGLFragmentAttributes& f = *m_ownedFragmentKey;
    c8 name[32];
    // Missing or unknown names give -1, which fills the field with ones.
    auto index = [&](const c8* key, const c8* const* names) { return static_cast<u32>(in->getEnumIndex(key, names)); };

    in->beginGroup("FixedGLShader");
    in->beginGroup("VertexAttributes");
    w.setColorMaterialEnable(in->getBool("ColorMaterialEnable"));
    w.setNormalizeEnable(in->getBool("NormalizeEnable"));
    w.setShadeModel(index("ShadeModel", getShadeModelNames()));
    w.setLightModelTwoSideEnable(in->getBool("LightModelTwoSideEnable"));
    const s32 lightCount = in->getInt("LightCount");
    // Held to 0 through 8, the light limit used in derive: -3 becomes 0 and 12 becomes 8. Without
    // the sign test a negative count would turn into a large unsigned one and end up as 8.
    w.setLightCount(lightCount < 0 ? 0u : minOf(static_cast<u32>(lightCount), 8u));
    w.setFogMode(index("FogMode", getFogModeNames()));
    w.setFogHint(index("FogHint", getHintNames()));
    in->beginGroup("TexGen");
    for (u32 u = 0; u < 4; ++u) {
        std::snprintf(name, sizeof(name), "TexCoord%u", u);
        w.setTexGenMode(u, index(name, getTexGenModeNames()));
    }
    in->endGroup();
    w.setColorGenMode(index("ColorGen", getColorGenModeNames()));
    in->endGroup();

    in->beginGroup("FragmentAttributes");
    for (u32 u = 0; u < SFixedGLFragmentAttributes::MaxUnits; ++u) {
        SFixedGLTexEnv& unit = f.Units[u];
        in->beginSuffixedGroup("TexEnv", static_cast<s32>(u));
        unit.Mode = index("EnvMode", getTextureEnvModeNames());
        // The flags are refreshed after the mode, each combine mode and each source is set, so
        // they do not lag behind the unit; scales and operands are set without a refresh.
        refreshDerivedFlags(unit);
        unit.RGBScale = in->getFloat("RGBScale");
        unit.AlphaScale = in->getFloat("AlphaScale");
        unit.setRGBCombineMode(index("RGBMode", getTextureCombineModeNames()));
        refreshDerivedFlags(unit);
        unit.setAlphaCombineMode(index("AlphaMode", getTextureCombineModeNames()));
        refreshDerivedFlags(unit);
        for (u32 arg = 0; arg < 3; ++arg) {
            in->beginSuffixedGroup("CombinerState", static_cast<s32>(arg));
            unit.setRGBOperand(arg, index("RGBOperand", getTextureCombineOperandNames()));
            unit.setAlphaOperand(arg, index("AlphaOperand", getTextureCombineOperandNames()));
            unit.setRGBSource(arg, index("RGBSource", getTextureCombineSourceNames()));
            refreshDerivedFlags(unit);
            unit.setAlphaSource(arg, index("AlphaSource", getTextureCombineSourceNames()));
            refreshDerivedFlags(unit);
            in->endGroup();
        }
        in->endGroup();
    }
    f.setAlphaTestEnable(in->getBool("AlphaTestEnable"));
    f.setAlphaFunc(index("AlphaFunc", getCompareFunctionNames()));
    // The block has four unit records; a larger count is cut to that.
    const s32 stored = in->getInt("ActiveUnitCount");
    const u32 active = stored < 0 ? 0u : minOf(static_cast<u32>(stored), SFixedGLFragmentAttributes::MaxUnits);
    // Units that come into use are refreshed before the new count is set, so getUsedUnitCount is
    // asked while the old count is still in place.
    for (u32 u = f.getUsedUnitCount(); u < active; ++u) refreshDerivedFlags(f.Units[u]);
    f.setActiveUnitCount(active);
    for (u32 p = 0; p < SFixedGLFragmentAttributes::MaxClipPlanes; ++p) {
        std::snprintf(name, sizeof(name), "ClipPlaneEnable%u", p);
        f.setClipPlaneEnable(p, in->getBool(name));
    }
    in->endGroup();
    in->endGroup();
}

} // namespace zorvik::video
