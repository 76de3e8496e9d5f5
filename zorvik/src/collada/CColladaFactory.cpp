/*
 * Turns the effect and material records of a loaded scene file into shaders, renderers, materials
 * and vertex attribute maps for one video driver. createMaterial() goes through createEffect(),
 * which picks one program per pass, creates the shaders, declares the parameters they use, builds
 * each technique in the driver's renderer manager, binds its passes and writes default values once
 * the build has ended. The manager holds one open build at a time, so these steps must keep their
 * order. GLSL and fixed-function shaders come from two creator hooks shared by the whole process;
 * they must be set before an effect is created, or its passes get no shader.
 */
#include "collada/CColladaFactory.h"

#include "CMatrix4.h"
#include "IReadFile.h"
#include "collada/CResFile.h"
#include "os.h"
#include "video/CGenericShaderManager.h"
#include "video/CGlobalMaterialParameterManager.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialRendererManager.h"
#include "video/CMaterialVertexAttributeMap.h"
#include "video/CVertexAttributeMap.h"
#include "video/EDriverTypes.h"
#include "video/IShader.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"
#include "video/ShaderNameMaps.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace zorvik::collada {

namespace {

using namespace video;

// Both hooks start as null and may be set from another thread. Atomics make each load and store
// whole, but they put no order between setting a hook and an effect being built at that moment.
std::atomic<CColladaFactory::GLSLProgramCreator> g_glslCreator{nullptr};
std::atomic<CColladaFactory::FixedShaderCreator> g_fixedCreator{nullptr};

// 32-bit FNV-1a: each byte is xored in before the multiplication, and the product wraps modulo
// 2^32. Empty input returns the start value, 811c9dc5 in hex. The result becomes part of shader
// names, so a change here renames shaders.
u32 hashBytes(const void* data, size_t size) {
    u32 h = 2166136261u;
    const u8* p = static_cast<const u8*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

core::stringc hexWord(u32 v) {
    // Eight hex digits and the terminator need 9 characters, so 12 are enough for any 32-bit
    // value. Zero padding keeps the width fixed: 0x1f becomes "0000001f".
    char text[12];
    std::snprintf(text, sizeof(text), "%08x", v);
    return core::stringc(text);
}

// Components per element of a value type the numbers of an effect may fill; 0 when numbers cannot
// give that type.
u32 numberComponents(u32 valueType) {
    // A type listed here also needs a case in the switch of applyNumbers(). Without one its
    // numbers pass the count check there but are never written, and the "not taken" message
    // appears.
    switch (valueType) {
    case ESPVT_INT:
    case ESPVT_FLOAT:
        return 1;
    case ESPVT_INT2:
    case ESPVT_FLOAT2:
        return 2;
    case ESPVT_INT3:
    case ESPVT_FLOAT3:
        return 3;
    case ESPVT_INT4:
    case ESPVT_FLOAT4:
    case ESPVT_COLOR:
    case ESPVT_COLORF:
        return 4;
    case ESPVT_FLOAT4X4:
        return 16;
    default:
        return 0;
    }
}

// Casting a NaN or an out-of-range double to an integer is undefined behaviour, so both are caught
// first. NaN is the one value unequal to itself and gives 0; 3e9 gives INT_MAX; -2.7 is cut to -2.
s32 toInt(f64 v) {
    if (!(v == v)) return 0;
    if (v >= static_cast<f64>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<f64>(INT_MIN)) return INT_MIN;
    return static_cast<s32>(v);
}

// The negated comparison is true for NaN as well as for zero and negative values, so all of them
// give 0. In between the value is rounded, not cut: 127.5 gives 128 and 0.4 gives 0.
u32 toByte(f64 v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<u32>(std::lround(v));
}

// Fills every element of a parameter of a renderer or material from numbers, converted to the
// parameter's value type; a count that does not fit the parameter is reported and skipped.
template <typename Target>
void applyNumbers(Target& target, u16 index, const SMaterialParameterDesc& desc, const std::vector<f64>& numbers,
                  const c8* ownerName) {
    const u32 type = desc.ValueType;
    const u32 components = numberComponents(type);
    const u32 elements = desc.getElementCount();
    // The count has to match exactly; nothing is padded or truncated. A FLOAT3 parameter with 2
    // elements takes 6 numbers, and 3 or 7 are reported and leave the parameter as it was. A type
    // that numbers cannot give has 0 components and ends here too.
    if (!components || numbers.size() != static_cast<size_t>(components) * elements) {
        os::Log::writef(2, "%s: values of parameter %s do not fit its type %s[%u]", ownerName, desc.Name.c_str(),
                        getShaderParameterValueTypeName(type), elements);
        return;
    }
    // Stays false unless the target accepts the array, so a refusal by setParameterArray() reaches
    // the message at the end.
    bool ok = false;
    switch (type) {
    case ESPVT_INT:
    case ESPVT_INT2:
    case ESPVT_INT3:
    case ESPVT_INT4: {
        // The numbers are converted into a temporary array of the parameter's own element type,
        // because the target is handed a raw pointer and reads it according to the type passed
        // beside it.
        std::vector<s32> values(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) values[i] = toInt(numbers[i]);
        ok = target.setParameterArray(index, type, values.data(), 0);
        break;
    }
    case ESPVT_FLOAT:
    case ESPVT_FLOAT2:
    case ESPVT_FLOAT3:
    case ESPVT_FLOAT4: {
        std::vector<f32> values(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) values[i] = static_cast<f32>(numbers[i]);
        ok = target.setParameterArray(index, type, values.data(), 0);
        break;
    }
    case ESPVT_FLOAT4X4: {
        std::vector<core::matrix4> values(elements);
        for (u32 e = 0; e < elements; ++e) {
            // Element e takes numbers e * 16 to e * 16 + 15 in their given order, without
            // transposing, so the second matrix of an array starts at number 16.
            for (u32 i = 0; i < 16; ++i) values[e][i] = static_cast<f32>(numbers[e * 16 + i]);
            // The identity mark is set from the finished contents. It must come after the sixteen
            // writes, otherwise the mark could disagree with the numbers.
            values[e].setDefinitelyIdentityMatrix(values[e].isIdentity());
        }
        ok = target.setParameterArray(index, type, values.data(), sizeof(core::matrix4));
        break;
    }
    case ESPVT_COLOR: {
        // Byte colours expect numbers already on the 0 to 255 scale: 1.0 becomes 1, not 255. The
        // float colour case below passes its numbers on unscaled and unclamped.
        std::vector<SColor> values(elements);
        for (u32 e = 0; e < elements; ++e)
            values[e] = SColor(toByte(numbers[e * 4]), toByte(numbers[e * 4 + 1]), toByte(numbers[e * 4 + 2]),
                               toByte(numbers[e * 4 + 3]));
        ok = target.setParameterArray(index, type, values.data(), 0);
        break;
    }
    case ESPVT_COLORF: {
        std::vector<SColorf> values(elements);
        for (u32 e = 0; e < elements; ++e)
            values[e] = SColorf(static_cast<f32>(numbers[e * 4]), static_cast<f32>(numbers[e * 4 + 1]),
                                static_cast<f32>(numbers[e * 4 + 2]), static_cast<f32>(numbers[e * 4 + 3]));
        ok = target.setParameterArray(index, type, values.data(), 0);
        break;
    }
    default:
        break;
    }
    if (!ok) os::Log::writef(2, "%s: values of parameter %s were not taken", ownerName, desc.Name.c_str());
}

// Driver types are tested as bit masks, so one family test covers every driver type that has a bit
// in common with the family's mask.
bool isGLSLFamily(const IVideoDriver* driver) { return (driver->getDriverType() & EDT_GLSL_FAMILY) != 0; }
bool isFixedFamily(const IVideoDriver* driver) { return (driver->getDriverType() & EDT_FIXED_FUNCTION_FAMILY) != 0; }

// A generic shader described as a linked program with these uniforms and attributes would be.
void describeGenericShader(IShader& shader, const SEffectPassGLSL& program) {
    // allocateBlock() takes the attribute count as u8 and the uniform count as u16. Without the
    // limits a cast would wrap, and 256 attributes would become 0; with them the surplus entries
    // are left out.
    const u32 attributeCount = program.Attributes.size() > 255 ? 255 : static_cast<u32>(program.Attributes.size());
    const u32 uniformCount = program.Uniforms.size() > 0xFFFF ? 0xFFFF : static_cast<u32>(program.Uniforms.size());
    shader.allocateBlock(static_cast<u8>(attributeCount), static_cast<u16>(uniformCount), 0);
    u32 mask = 0;
    for (u32 i = 0; i < attributeCount; ++i) {
        const c8* name = program.Attributes[i].c_str();
        const u16 code = getVertexAttributeFromName(name);
        // An unknown attribute name leaves its record unfilled but still uses up its slot, so the
        // location of each known attribute equals its position in the program's list.
        if (code >= EVA_COUNT) continue;
        SShaderVertexAttribute& record = shader.getVertexAttributes()[i];
        record.Name = core::SSharedString(name);
        record.Attribute = code;
        record.Location = static_cast<u16>(i);
        mask |= getVertexAttributeMask(code);
    }
    if (mask) shader.setVertexAttributeMask(mask);
    for (u32 i = 0; i < uniformCount; ++i) {
        const SEffectUniform& uniform = program.Uniforms[i];
        // All uniforms go into the block of stage 0, as a linked program has one uniform list for
        // both stages.
        SShaderParameter& record = *shader.getParameter(0, static_cast<u16>(i));
        u16 semantic = getShaderParameterTypeFromName(uniform.Name.c_str());
        // A name without a known meaning is classed by its value type: samplers become textures,
        // everything else becomes a plain constant that materials can set.
        if (semantic == ESPT_NONE) semantic = isSamplerValueType(uniform.ValueType) ? ESPT_TEXTURE : ESPT_CONSTANT;
        record.Name = core::SSharedString(uniform.Name.c_str());
        record.Semantic = semantic;
        record.ValueType = uniform.ValueType;
        record.SubID = getShaderParameterSubIDFromName(uniform.Name.c_str(), semantic);
        record.ArraySize = uniform.ArraySize;
        record.Location = i;
    }
    // Must run after all records are filled, since it works on them. The count stored here is
    // where markUsedParameters() and bindPass() start, so automatic parameters are not bound to
    // the renderer.
    if (uniformCount)
        shader.setAutomaticParameterCount(0, partitionAutomaticShaderParameters(shader.getParameters(0), uniformCount));
    shader.updateLowestLightIndex();
}

// The declaration of an effect parameter in the renderer under construction (declared on first
// use, as the effect declares it; a sampler's semantic is the texture semantic).
SMaterialParameterDecl* declareParameter(CMaterialRendererManager& m, const SEffectParameter& p) {
    // The first declaration of a name wins: a later call with the same name returns the existing
    // one, whatever type or array size it asks for.
    if (SMaterialParameterDecl* decl = m.getMaterialParameterHandle(p.Name.c_str())) return decl;
    u16 semantic = p.Semantic;
    if (semantic == ESPT_NONE && isSamplerValueType(p.ValueType)) semantic = ESPT_TEXTURE;
    return m.addMaterialParameter(p.Name.c_str(), semantic, p.ValueType, p.ArraySize, false);
}

// Has to apply the same rule as declareParameter(). bindPass() passes this result next to that
// declaration, and a sampler declared as a texture but bound without a semantic would not match.
u16 declaredSemantic(const SEffectParameter& p) {
    if (p.Semantic == ESPT_NONE && isSamplerValueType(p.ValueType)) return ESPT_TEXTURE;
    return p.Semantic;
}

// One pass on its way through createEffect(). Shader is null when none could be made. Program
// points into the effect, so the effect must outlive it. Index is the position in the built
// technique and holds 0 until the manager has accepted the pass.
struct SAddedPass {
    boost::intrusive_ptr<IShader> Shader;
    const SEffectPassProgram* Program = nullptr;
    u8 Index = 0;
};

// Matches on stage and shader parameter name together, so the same name can be bound differently
// in the two stages. The first match wins, and the pointer refers to an entry of the program's own
// list.
const SEffectBinding* findBinding(const SEffectPassProgram& program, u32 stage, const c8* name) {
    for (const SEffectBinding& b : program.Bindings)
        if (b.Stage == stage && b.ShaderParameter == name) return &b;
    return nullptr;
}

// Light groups of the renderer under construction that are material lights.
struct SLightState {
    // Filled by bindPass() and kept for all techniques of one effect, so a light taken in one
    // technique is recognised in the next.
    std::vector<std::string> MaterialLights;
    bool isMaterialLight(const c8* name) const {
        for (const std::string& l : MaterialLights)
            if (l == name) return true;
        return false;
    }
};

// Binds every bindable parameter of one pass (see the header for the rules).
void bindPass(CMaterialRendererManager& m, IVideoDriver* driver, const SEffect& effect,
              SMaterialTechniqueBuild* technique, const SAddedPass& pass, u32& lightCounter, u16 materialLightCount,
              SLightState& lights) {
    IShader& shader = *pass.Shader;
    for (u32 stage = 0; stage < 2; ++stage) {
        // Parameters before the automatic count need no binding here. The loop index is the
        // shader's own parameter index and is what the bind calls receive.
        for (u16 i = shader.getAutomaticParameterCount(stage); i < shader.getParameterCount(stage); ++i) {
            const SShaderParameter& sp = *shader.getParameter(stage, i);
            const u16 e = sp.Semantic;
            if (isAutomaticParameterType(e)) continue;
            const c8* name = sp.Name.c_str();

            // An explicit binding of the effect comes first and overrides whatever the parameter's
            // name or semantic would lead to, even for lights and scene parameters.
            if (const SEffectBinding* binding = findBinding(*pass.Program, stage, name)) {
                // A negative parameter index marks a binding to a global, which is found by name.
                // If the driver has no global manager, the id passed on is 0xFFFF.
                if (binding->Parameter < 0) {
                    CGlobalMaterialParameterManager* globals = driver->getGlobalMaterialParameterManager();
                    const u16 id = globals ? globals->getParameterID(binding->Global.c_str()) : 0xFFFF;
                    m.bindGlobalParameter(id, technique, pass.Index, i, stage);
                } else {
                    const SEffectParameter& p = effect.Params[static_cast<u32>(binding->Parameter)];
                    const u16 d = declaredSemantic(p);
                    // When the effect parameter is a whole light and the shader parameter is one
                    // member of a light, the member's semantic is passed so that the binding picks
                    // that member. In every other case the declared semantic is used.
                    const u16 subtype = (d == ESPT_LIGHT && isLightSubParameterType(e)) ? e : d;
                    m.bindParameter(declareParameter(m, p), subtype, technique, pass.Index, i, stage);
                }
                continue;
            }

            if (isLightParameterType(e)) {
                // The first lights of a technique are the material's own; every member of a light
                // taken so goes with it, the others are dynamic lights bound by the build.
                const core::SSharedString group = getLightParameterGroupName(name);
                // A light parameter that belongs to no group counts as a light under its own name.
                // The text may belong to group, so group must stay alive as long as groupName is
                // used.
                const c8* groupName = group.get() ? group.c_str() : name;
                const bool known = lights.isMaterialLight(groupName);
                // With materialLightCount 1, the first member of a light raises the counter to 1,
                // its other members pass because the light is known, and a member of a second
                // light is skipped here.
                if (!known && lightCounter >= materialLightCount) continue;
                SMaterialParameterDecl* decl = nullptr;
                // The effect's own declaration comes first, then one already in the renderer, and
                // only then is a new light parameter added. This way all members of one light
                // share a single declaration.
                const s32 declared = effect.findParameter(groupName);
                if (declared >= 0)
                    decl = declareParameter(m, effect.Params[static_cast<u32>(declared)]);
                else if (!(decl = m.getMaterialParameterHandle(groupName)))
                    decl = m.addMaterialParameter(groupName, ESPT_LIGHT, ESPVT_LIGHT, -1, false);
                if (!known) {
                    lights.MaterialLights.push_back(groupName);
                    ++lightCounter;
                }
                m.bindParameter(decl, e, technique, pass.Index, i, stage);
                continue;
            }
            if (isSceneParameterType(e)) continue; // globals (or nothing, for clip planes), bound by the build

            const s32 declared = effect.findParameter(name);
            if (declared >= 0) {
                const SEffectParameter& p = effect.Params[static_cast<u32>(declared)];
                m.bindParameter(declareParameter(m, p), declaredSemantic(p), technique, pass.Index, i, stage);
            } else {
                // A shader parameter the effect does not declare still gets a renderer parameter
                // under its own name, with no semantic and no value type given.
                m.bindParameter(m.addMaterialParameter(name, ESPT_NONE, ESPVT_NONE, -1, false), ESPT_NONE, technique,
                                pass.Index, i, stage);
            }
        }
    }
}

// Marks the effect parameters the pass shaders will bind by name or by binding, so that they can
// be declared in the effect's order before any binding.
void markUsedParameters(const SEffect& effect, const std::vector<std::vector<SAddedPass>>& techniques,
                        std::vector<bool>& used) {
    // Entry i of used stands for effect.Params[i]; createEffect() relies on the two having the
    // same length.
    used.assign(effect.Params.size(), false);
    for (const std::vector<SAddedPass>& passes : techniques)
        for (const SAddedPass& pass : passes) {
            // A binding marks its parameter even if no shader parameter turns out to carry the
            // bound name.
            for (const SEffectBinding& b : pass.Program->Bindings)
                if (b.Parameter >= 0) used[static_cast<u32>(b.Parameter)] = true;
            for (u32 stage = 0; stage < 2; ++stage)
                for (u16 i = pass.Shader->getAutomaticParameterCount(stage); i < pass.Shader->getParameterCount(stage);
                     ++i) {
                    const SShaderParameter& sp = *pass.Shader->getParameter(stage, i);
                    // These tests mirror the cases bindPass() handles before its lookup by name,
                    // and must change along with it. Since light parameters are passed over, a
                    // light of the effect that no binding names is declared only when bindPass()
                    // first reaches it, after the marked ones.
                    if (isAutomaticParameterType(sp.Semantic) || isLightParameterType(sp.Semantic) ||
                        isSceneParameterType(sp.Semantic) || findBinding(*pass.Program, stage, sp.Name.c_str()))
                        continue;
                    const s32 p = effect.findParameter(sp.Name.c_str());
                    if (p >= 0) used[static_cast<u32>(p)] = true;
                }
        }
}

} // namespace

// The local static is built once, on the first call, and C++ makes that safe across threads. The
// factory owns itself, so callers must not delete the pointer.
CColladaFactory* CColladaFactory::getDefault() {
    static CColladaFactory factory;
    return &factory;
}

// Takes effect for the shaders created afterwards. Storing null switches the hook off, and
// createPassShader() then returns null for GLSL passes.
void CColladaFactory::setGLSLProgramCreator(GLSLProgramCreator creator) { g_glslCreator.store(creator); }
CColladaFactory::GLSLProgramCreator CColladaFactory::getGLSLProgramCreator() { return g_glslCreator.load(); }
void CColladaFactory::setFixedShaderCreator(FixedShaderCreator creator) { g_fixedCreator.store(creator); }
CColladaFactory::FixedShaderCreator CColladaFactory::getFixedShaderCreator() { return g_fixedCreator.load(); }

// Gives the plain name for a stage without inline text, and name, "#" and the text's hash for one
// with it. Two stages that share a name but differ in text thus get different keys. Inline text
// that is empty still adds a hash, 811c9dc5.
core::stringc CColladaFactory::getGLSLStageKey(const SEffectShaderStage& stage) {
    core::stringc key(stage.Name.c_str());
    if (stage.HasText) {
        key += "#";
        key += hexWord(hashBytes(stage.Text.data(), stage.Text.size()));
    }
    return key;
}

// The defines are part of the name because the same sources with other defines make another
// program. The null driver path looks shaders up by this name, so anything that changes the
// program has to show in it.
core::stringc CColladaFactory::getGLSLProgramName(const SEffectPassGLSL& program) {
    core::stringc name = getGLSLStageKey(program.Vertex);
    name += program.Vertex.Defines.c_str();
    name += getGLSLStageKey(program.Fragment);
    name += program.Fragment.Defines.c_str();
    return name;
}

void CColladaFactory::addExternalEffectReferences(const CColladaDatabase&, CEffectList&) {}

// GLSL and fixed-function drivers accept only their own kind of program, even if the pass has the
// other. The null driver draws nothing and takes either, GLSL first. The result points into the
// pass, and createPassShader() relies on that address.
const SEffectPassProgram* CColladaFactory::choosePassProgram(IVideoDriver* driver, const SEffectPass& pass) {
    if (!driver) return nullptr;
    if (isGLSLFamily(driver)) return pass.GLSL.Present ? &pass.GLSL : nullptr;
    if (isFixedFamily(driver)) return pass.Fixed.Present ? &pass.Fixed : nullptr;
    if (driver->getDriverType() != EDT_NULL) return nullptr;
    if (pass.GLSL.Present) return &pass.GLSL;
    return pass.Fixed.Present ? &pass.Fixed : nullptr;
}

boost::intrusive_ptr<IShader> CColladaFactory::createPassShader(const CColladaDatabase&, IVideoDriver* driver,
                                                                const SEffect&, const SEffectPass& pass,
                                                                const SEffectPassProgram& program) {
    if (!driver) return nullptr;
    // The kind of program is recognised by address, so the argument must be the member of pass
    // itself. A copy of pass.GLSL would be treated as a fixed-function program.
    const bool glsl = &program == &pass.GLSL;

    if (isGLSLFamily(driver) || isFixedFamily(driver)) {
        if (glsl) {
            // The hook is read once into a local, so the null test and the call use the same
            // pointer even if the hook is changed in between.
            const GLSLProgramCreator creator = getGLSLProgramCreator();
            if (!creator) return nullptr;
            const core::stringc name = getGLSLProgramName(pass.GLSL);
            const core::stringc vertexFile = getGLSLStageKey(pass.GLSL.Vertex);
            const core::stringc fragmentFile = getGLSLStageKey(pass.GLSL.Fragment);
            auto reader = [](const SEffectShaderStage& stage, const core::stringc& fileName) -> io::IReadFile* {
                // A null reader means the stage has no inline text; the creator then has only the
                // file name to go by.
                if (!stage.HasText) return nullptr;
                // Empty text still needs a valid address for its zero bytes. Being static, the
                // character outlives the reader.
                static const char empty = 0;
                return io::createMemoryReadFile(stage.Text.empty() ? &empty : stage.Text.data(),
                                                static_cast<s32>(stage.Text.size()), fileName.c_str(), false);
            };
            io::IReadFile* vertexReader = reader(pass.GLSL.Vertex, vertexFile);
            io::IReadFile* fragmentReader = reader(pass.GLSL.Fragment, fragmentFile);
            const c8* vertexDefines = pass.GLSL.Vertex.Defines.empty() ? nullptr : pass.GLSL.Vertex.Defines.c_str();
            const c8* fragmentDefines =
                pass.GLSL.Fragment.Defines.empty() ? nullptr : pass.GLSL.Fragment.Defines.c_str();
            boost::intrusive_ptr<IShader> shader = creator(driver, name.c_str(), vertexFile.c_str(), vertexDefines,
                                                           fragmentFile.c_str(), fragmentDefines, vertexReader,
                                                           fragmentReader);
            // The readers were created here, so this function gives up its references once the
            // creator is done with them, whether or not a shader came back.
            if (vertexReader) vertexReader->drop();
            if (fragmentReader) fragmentReader->drop();
            return shader;
        }
        const FixedShaderCreator creator = getFixedShaderCreator();
        return creator ? creator(driver, "", pass.Fixed.VertexWord, pass.Fixed.Fragment) : nullptr;
    }

    if (driver->getDriverType() != EDT_NULL) return nullptr;
    // Only a generic shader manager can provide a shader by name alone, so any other manager type
    // yields no shader.
    auto* generic = dynamic_cast<CGenericShaderManager*>(driver->getShaderManager());
    if (!generic) return nullptr;
    core::stringc name;
    if (glsl) {
        name = getGLSLProgramName(pass.GLSL);
    } else {
        // A fixed-function program has no name of its own, so its state serves as one: a vertex
        // word of 0x1f gives "FixedGL 0000001f " followed by the hash of the whole fragment state.
        // Equal states therefore share a shader.
        name = "FixedGL ";
        name += hexWord(pass.Fixed.VertexWord);
        name += " ";
        name += hexWord(hashBytes(pass.Fixed.Fragment, sizeof(pass.Fixed.Fragment)));
    }
    // Has to be asked before getShader(), since afterwards the name may be registered already.
    // Only a shader new to the manager is described; one shared with an earlier pass keeps its
    // parameter block.
    const bool fresh = generic->getShaderID(name.c_str()) == IShaderManager::InvalidId;
    boost::intrusive_ptr<IShader> shader = generic->getShader(name.c_str());
    if (shader && fresh && glsl) describeGenericShader(*shader, pass.GLSL);
    return shader;
}

boost::intrusive_ptr<CMaterialRenderer> CColladaFactory::createEffect(const CColladaDatabase& database,
                                                                      IVideoDriver* driver, const SEffect* effect,
                                                                      u16 materialLightCount) {
    if (!driver) return nullptr;
    CMaterialRendererManager* m = driver->getMaterialRendererManager();
    if (!m) return nullptr;
    // A null effect is not an error to the caller: a renderer is built under the pink fallback
    // name, with no parameters or techniques added here.
    const c8* name = effect ? effect->Name.c_str() : PinkRendererName;
    if (!effect) os::Log::write("Effect could not be loaded, using pink wireframe.", 3);
    if (m->isBuilding()) {
        m->beginMaterialRenderer(name, true); // refused with its message; the open build is left alone
        return nullptr;
    }
    // If the manager declines to start a new build, whatever renderer its end call names is
    // returned as it is. Passes, bindings and defaults are not applied to it again.
    if (!m->beginMaterialRenderer(name, true)) return m->getMaterialRenderer(m->endMaterialRenderer());
    if (!effect) return m->getMaterialRenderer(m->endMaterialRenderer());

    // Shaders first, so that the effect's parameters the passes use can be declared in the
    // effect's order; the renderer's parameters then follow that order.
    std::vector<std::vector<SAddedPass>> shaders(effect->Techniques.size());
    for (size_t t = 0; t < effect->Techniques.size(); ++t)
        for (const SEffectPass& pass : effect->Techniques[t].Passes) {
            const SEffectPassProgram* program = choosePassProgram(driver, pass);
            // A pass without a program or shader still gets an entry, so shaders[t][k] always
            // belongs to Techniques[t].Passes[k]. The loop that adds the passes depends on this.
            shaders[t].push_back(
                {program ? createPassShader(database, driver, *effect, pass, *program) : nullptr, program, 0});
        }
    std::vector<std::vector<SAddedPass>> bound(effect->Techniques.size());
    // markUsedParameters() follows Shader and Program without testing them, so it is given only
    // the passes that have both.
    for (size_t t = 0; t < shaders.size(); ++t)
        for (const SAddedPass& pass : shaders[t])
            if (pass.Shader && pass.Program) bound[t].push_back(pass);
    std::vector<bool> used;
    markUsedParameters(*effect, bound, used);
    for (size_t p = 0; p < effect->Params.size(); ++p)
        if (used[p]) declareParameter(*m, effect->Params[p]);

    SLightState lights;
    for (size_t t = 0; t < effect->Techniques.size(); ++t) {
        if (!m->beginTechnique(effect->Techniques[t].Name.c_str(), true)) continue;
        std::vector<SAddedPass> added;
        for (size_t k = 0; k < shaders[t].size(); ++k) {
            SAddedPass& pass = shaders[t][k];
            // The number of open passes before the call is the index a newly accepted pass
            // receives. It can differ from k: if pass 0 is refused, pass 1 becomes index 0.
            const u32 before = m->getOpenPassCount();
            if (m->addRenderPass(pass.Shader, effect->Techniques[t].Passes[k].RenderState) && pass.Shader) {
                pass.Index = static_cast<u8>(before);
                added.push_back(pass);
            }
        }
        // Binding needs the finished technique, which is why the accepted passes are collected
        // first and bound only after this call.
        SMaterialTechniqueBuild* technique = m->endTechnique(false, materialLightCount);
        if (!technique) continue;
        // The counter starts again for each technique, while the list of known lights carries on
        // through the whole effect.
        u32 lightCounter = 0;
        for (const SAddedPass& pass : added)
            bindPass(*m, driver, *effect, technique, pass, lightCounter, materialLightCount, lights);
    }

    // Ends the build that was begun above. The defaults below are looked up by parameter ID in the
    // finished renderer, so they cannot be written earlier.
    boost::intrusive_ptr<CMaterialRenderer> renderer = m->getMaterialRenderer(m->endMaterialRenderer());
    if (!renderer) return nullptr;

    // Defaults of the parameters this driver's passes use.
    for (const SEffectParameter& p : effect->Params) {
        if (p.Default.empty() && p.Image < 0) continue;
        const u16 index = renderer->getParameterID(p.Name.c_str());
        const SMaterialParameterDesc* desc = renderer->getParameterDesc(index);
        // Parameters that no pass of this driver uses were never declared, so they have no
        // description and their defaults are dropped without a message.
        if (!desc) continue;
        if (!p.Default.empty()) applyNumbers(*renderer, index, *desc, p.Default, renderer->getName());
        // A negative image index means no texture. If the texture cannot be had, the parameter is
        // left as it is.
        if (p.Image >= 0 && database.isValid()) {
            boost::intrusive_ptr<ITexture> texture =
                database.getResFile()->getTexture(static_cast<u32>(p.Image), driver->getTextureManager());
            if (texture) renderer->setParameter(index, 0, texture);
        }
    }
    return renderer;
}

boost::intrusive_ptr<CMaterial> CColladaFactory::createMaterial(const CColladaDatabase& database, IVideoDriver* driver,
                                                                const SSceneMaterial* material, scene::ISceneNode*) {
    if (!material || !driver) return nullptr;
    const SEffect* effect = database.getEffect(material->Effect);
    // With a light count of 0, bindPass() takes no light by its name; only lights the effect binds
    // explicitly become parameters of the material.
    boost::intrusive_ptr<CMaterialRenderer> renderer = createEffect(database, driver, effect, 0);
    if (!renderer) return nullptr;
    boost::intrusive_ptr<CMaterial> result = CMaterial::allocate(renderer, material->Name.c_str());
    if (!result) return nullptr;
    // An unknown technique is only reported; the material is still returned and keeps the
    // technique it started with.
    if (!material->Technique.empty()) {
        const u8 technique = renderer->getTechniqueID(material->Technique.c_str());
        if (technique == CMaterialRenderer::InvalidTechnique || !result->setTechnique(technique))
            os::Log::writef(2, "%s: material technique %s not found", material->Name.c_str(),
                            material->Technique.c_str());
    }
    // The values refer to parameters by their index in the effect, so without one there is nothing
    // to look them up in, and the material on the fallback renderer is returned as it stands.
    if (!effect) return result;
    for (const SSceneMaterialValue& value : material->Values) {
        // The effect and the renderer number their parameters differently, so the index is first
        // turned into a name and then into the renderer's ID. The value is written to the
        // material, leaving the renderer's default for its other materials.
        const SEffectParameter& p = effect->Params[value.Parameter];
        const u16 index = renderer->getParameterID(p.Name.c_str());
        const SMaterialParameterDesc* desc = renderer->getParameterDesc(index);
        if (!desc) continue;
        if (!value.Values.empty()) applyNumbers(*result, index, *desc, value.Values, material->Name.c_str());
        if (value.Image >= 0 && database.isValid()) {
            boost::intrusive_ptr<ITexture> texture =
                database.getResFile()->getTexture(static_cast<u32>(value.Image), driver->getTextureManager());
            if (texture) result->setParameter(index, 0, texture);
        }
    }
    return result;
}

// Builds a map with one entry per technique and pass of the material's renderer. A filled cache is
// returned directly unless a rebuild is asked for.
boost::intrusive_ptr<CMaterialVertexAttributeMap> CColladaFactory::createVertexAttributeMap(
    const CColladaDatabase& database, IVideoDriver* driver, const CMaterial* material, const CVertexStreams* streams,
    boost::intrusive_ptr<CMaterialVertexAttributeMap>& cached, bool rebuild) {
    if (cached && !rebuild) return cached;
    if (!material || !material->getRenderer()) return nullptr;
    boost::intrusive_ptr<CMaterialRenderer> renderer(material->getRenderer());
    boost::intrusive_ptr<CMaterialVertexAttributeMap> map = CMaterialVertexAttributeMap::create(renderer);
    if (!map) return nullptr;

    // The effect is found by the renderer's name. If there is none, as can happen with the
    // fallback renderer, every pass gets the identity map.
    const SEffect* effect = database.getEffect(renderer->getName());
    boost::intrusive_ptr<CVertexAttributeMap> identity;
    for (u8 t = 0; t < renderer->getTechniqueCount(); ++t) {
        const SMaterialTechnique& technique = renderer->getTechniques()[t];
        // Techniques are matched by name, not by index, because createEffect() may have skipped
        // some and shifted the ones after them.
        const SEffectTechnique* source = effect ? effect->findTechnique(technique.Name.c_str()) : nullptr;
        for (u8 p = 0; p < technique.PassCount; ++p) {
            const SEffectAttributeList* list = nullptr;
            if (source && p < source->Passes.size()) {
                // Has to be the same choice createEffect() made for this driver, since each
                // program of a pass can name its own attribute list.
                const SEffectPassProgram* program = choosePassProgram(driver, source->Passes[p]);
                if (program && program->AttributeList >= 0)
                    list = &effect->AttributeLists[static_cast<u32>(program->AttributeList)];
            }
            if (list) {
                // The false given to the intrusive pointer makes it take over the reference the
                // new object starts with. Adding another would keep the object from ever being
                // freed.
                map->set(t, p,
                         boost::intrusive_ptr<CVertexAttributeMap>(
                             new CVertexAttributeMap(streams, list->Pairs.data(), list->getPairCount(), false), false));
            } else {
                // Created for the first pass without an attribute list and shared by all later
                // ones, as it depends only on the streams.
                if (!identity)
                    identity = boost::intrusive_ptr<CVertexAttributeMap>(new CVertexAttributeMap(streams), false);
                map->set(t, p, identity);
            }
        }
    }
    // Only an empty cache is filled. A rebuild over a filled one returns the new map and leaves
    // the cached one in place.
    if (!cached) cached = map;
    return map;
}

// Copies the inline text of both stages without their defines. When the pass has no GLSL program
// the result is false and both strings stay untouched.
bool CColladaFactory::getShaderCode(const CColladaDatabase&, const SEffectPass& pass, core::stringc& vertexCode,
                                    core::stringc& fragmentCode) {
    if (!pass.GLSL.Present) return false;
    vertexCode.assign(pass.GLSL.Vertex.Text.data(), pass.GLSL.Vertex.Text.size());
    fragmentCode.assign(pass.GLSL.Fragment.Text.data(), pass.GLSL.Fragment.Text.size());
    return true;
}

} // namespace zorvik::collada
