// The per-thread build API of CMaterialRendererManager: techniques and passes, parameter
// declarations and bindings, the automatic binding of shader parameters by semantic, and the
// completion, layout and registration of the renderer, with the pink wireframe fallback.
#include "video/CMaterialRendererManager.h"

#include "MaterialRendererBuildState.h"
#include "os.h"
#include "video/CFixedGLShaderManager.h"
#include "video/CGLSLShaderManager.h"
#include "video/CGenericShaderManager.h"
#include "video/CGlobalMaterialParameterManager.h"
#include "video/EDriverTypes.h"
#include "video/IShader.h"
#include "video/IVideoDriver.h"
#include "video/MaterialParameterValues.h"
#include "video/ShaderNameMaps.h"

#include <cstdio>
#include <new>

namespace zorvik::video {

// What a shader parameter is bound to: a declaration or a global parameter, with the semantic,
// value type and array size the checks compare.
struct SMaterialBindTarget {
    // A non-null Decl makes this a material binding and GlobalId is then not read; with null,
    // bindShaderParameter stores GlobalId in the slot.
    SMaterialParameterDecl* Decl = nullptr;
    u16 GlobalId = 0xFFFF;
    u16 Semantic = ESPT_NONE;
    u8 ValueType = ESPVT_NONE;
    // -1 leaves the size open and skips the array size comparison, as ESPVT_NONE does for the
    // value type.
    s32 ArraySize = -1;

    // Takes the declaration as it stands at this moment. What it has left open stays open in the
    // target, so such a parameter can bind first and be completed from the shader in
    // finishRenderer.
    static SMaterialBindTarget material(SMaterialParameterDecl* decl) {
        return {decl, 0xFFFF, decl->Semantic, decl->ValueType, decl->ArraySize};
    }
};

namespace {

// Also the "no renderer" mark in the thread's m_builderIndex, which is an s16: 0xFFFF is stored
// there as -1 and cast back to u16 before it is compared.
constexpr u16 NoId = 0xFFFF;
// Longest name the unique-name search makes (the name buffer holds 1015 characters).
constexpr std::size_t MaxGeneratedNameLength = 1014;

void logError(const c8* text) { os::Log::write(text, 3); }

const core::SSharedStringEntry* findSharedName(const c8* name) {
    core::CSharedStringHeap* heap = core::CSharedStringHeap::instance();
    return name && heap ? heap->getString(name, false) : nullptr;
}

// The base when free, else base + "A", "B", ... "Z", "AA", ... (an odometer of capital letters
// that grows by one letter each time its last letter passes Z).
template <typename IsFree>
bool makeUniqueName(const c8* base, IsFree isFree, BuildString& out) {
    out = base;
    if (isFree(out.c_str())) return true;
    const std::size_t baseLength = out.size();
    BuildString suffix("A");
    // The limit applies to suffixed names; the base itself is tried whatever its length. There are
    // 26 candidates for each suffix length, so the search ends: the 16 characters of
    // "MaterialRenderer" leave 998 lengths, or 25948 tries. A taken base of 1014 characters or
    // more fails at once.
    while (baseLength + suffix.size() <= MaxGeneratedNameLength) {
        out.resize(baseLength);
        out += suffix;
        if (isFree(out.c_str())) return true;
        if (suffix.back() != 'Z') {
            ++suffix.back();
            continue;
        }
        // The new last letter is A and the carry runs through the letters before it: "Z" becomes
        // "AA", and "AZ" becomes "BAA" because its Z wraps to A and the A before it moves to B.
        suffix.push_back('A');
        for (std::size_t i = suffix.size() - 1; i-- > 0;) {
            if (suffix[i] != 'Z') {
                ++suffix[i];
                break;
            }
            suffix[i] = 'A';
        }
    }
    return false;
}

// Relies on a stage's automatic parameters having its lowest indices, so that the bindable ones
// are a contiguous tail. slotOf and the loops of finishRenderer depend on the same order.
u32 bindableCount(const IShader* shader, u32 stage) {
    return static_cast<u32>(shader->getParameterCount(stage) - shader->getAutomaticParameterCount(stage));
}

// Slot of a bindable shader parameter in its pass (stage 0's bindable parameters, then stage
// 1's); -1 for an automatic parameter or one out of range.
s32 slotOf(const IShader* shader, u32 stage, u16 index) {
    if (stage > 1 || index >= shader->getParameterCount(stage) || index < shader->getAutomaticParameterCount(stage))
        return -1;
    // With 5 parameters in stage 0, 2 of them automatic, indices 2 to 4 get slots 0 to 2. In stage
    // 1 with 1 automatic parameter, index 1 then gets slot 3 + 0 = 3.
    const u32 inStage = index - shader->getAutomaticParameterCount(stage);
    return static_cast<s32>(stage == 0 ? inStage : bindableCount(shader, 0) + inStage);
}

// Both range tests depend on the order of the semantic enumeration; a value inserted between their
// end points changes what may be declared or bound.
bool isLightMember(u32 semantic) { return semantic >= ESPT_LIGHT_POSITION && semantic <= ESPT_LIGHT_CONE_ANGLES; }
bool isAutomaticRange(u32 semantic) { return semantic >= ESPT_TEXTURE_BIAS && semantic <= ESPT_TIME; }

// The pointer leads into the technique's pass vector, so it holds only until that vector is
// changed. An index at or past PassCount gives null, which callers report as an invalid pass.
SMaterialRenderPassBuild* passOf(SMaterialTechniqueBuild* technique, u8 pass) {
    return pass < technique->PassCount ? &technique->Passes[pass] : nullptr;
}

} // namespace

// Build state ---------------------------------------------------------------------------------

SMaterialRendererBuildState* CMaterialRendererManager::getBuildState() const {
    // The state hangs on the current thread, so a build can be continued only by the thread that
    // began it, and its techniques and declarations are changed without taking m_mutex. Null means
    // that no build is open here.
    return static_cast<SMaterialRendererBuildState*>(thread::getCurrentThread()->m_builderRenderer);
}

bool CMaterialRendererManager::isBuilding() const { return getBuildState() != nullptr; }

u32 CMaterialRendererManager::getOpenPassCount() const {
    const SMaterialRendererBuildState* state = getBuildState();
    return state && state->TechniqueOpen ? static_cast<u32>(state->OpenPasses.size()) : 0;
}

// The state was built with placement new in scratch memory, so its destructor is called by hand
// before the memory goes back. The thread's m_builderRenderer is left as it is and must be cleared
// by the caller.
void CMaterialRendererManager::freeBuildState(SMaterialRendererBuildState* state) {
    state->~SMaterialRendererBuildState();
    detail::releaseScratch(state);
}

// Names still under construction count as taken, so two threads generating names at the same time
// get different ones. The caller must hold m_mutex, since both containers are shared between
// threads.
bool CMaterialRendererManager::isRendererNameFree(const c8* name) const {
    return m_renderers.getId(name) == NoId && m_namesInProgress.find(name) == m_namesInProgress.end();
}

// Accepts addresses within the finished techniques of this build. The open technique has no entry
// there until endTechnique, so it cannot be bound to through a handle yet.
bool CMaterialRendererManager::isOwnTechnique(const SMaterialRendererBuildState& state,
                                              const SMaterialTechniqueBuild* technique) const {
    return technique >= state.Techniques && technique < state.Techniques + state.TechniqueCount;
}

// The name must lead back to this very pointer, so a declaration of equal name from another build
// is refused. The declaration is read for its name first and must therefore still exist.
bool CMaterialRendererManager::isOwnDecl(const SMaterialRendererBuildState& state,
                                         const SMaterialParameterDecl* decl) const {
    if (!decl || !decl->Name.get()) return false;
    auto it = state.DeclsByName.find(decl->Name.c_str());
    return it != state.DeclsByName.end() && it->second == decl;
}

// Opens a build on this thread. With exactName the given name is used or the call fails;
// otherwise, or when the name is null, a free name is derived from it or from "MaterialRenderer".
// An exact name being built by another thread is not refused here; finishRenderer settles that
// case when it registers.
bool CMaterialRendererManager::beginMaterialRenderer(const c8* name, bool exactName) {
    thread::CScopedLock lock(m_mutex);
    thread::CThread* self = thread::getCurrentThread();
    // Cleared before the checks, so that an id left by an earlier call cannot be returned by the
    // next endMaterialRenderer.
    self->m_builderIndex = static_cast<s16>(NoId);

    if (self->m_builderRenderer) {
        logError("Trying to create a newly material renderer while already creating one");
        return false;
    }

    BuildString rendererName;
    if (exactName && name) {
        const u16 existing = m_renderers.getId(name);
        if (existing != NoId) {
            // The following endMaterialRenderer returns this id instead of building, so a caller
            // can pair begin and end whether or not the renderer existed.
            self->m_builderIndex = static_cast<s16>(existing);
            os::Log::write("Material renderer name exists already", name, 1);
            return false;
        }
        rendererName = name;
    } else if (!makeUniqueName(name ? name : "MaterialRenderer",
                               [this](const c8* candidate) { return isRendererNameFree(candidate); },
                               rendererName)) {
        logError("Could not generate a unique material name");
        return false;
    }

    auto* state = new (detail::allocScratch(sizeof(SMaterialRendererBuildState))) SMaterialRendererBuildState(this);
    state->RendererName = rendererName;
    state->OpenPasses.reserve(4);
    // Reserved under the same lock as the search above; released in finishRenderer when the
    // renderer is registered or gives way to an existing one.
    m_namesInProgress.insert(rendererName.c_str());
    self->m_builderRenderer = state;
    return true;
}

// Opens a technique in this thread's build. Only the name and the open flag are set here; the
// technique gets its place and is counted in endTechnique, so one that ends without passes uses up
// no place.
bool CMaterialRendererManager::beginTechnique(const c8* name, bool exactName) {
    SMaterialRendererBuildState* state = getBuildState();
    if (!state) {
        logError("Trying to create a technique with no renderer in construction");
        return false;
    }
    if (state->TechniqueOpen) {
        logError("Trying to create a technique while already creating one");
        return false;
    }
    if (state->TechniqueCount >= CMaterialRenderer::MaxTechniques) {
        os::Log::writef(5, "creating material renderer %s: can not add technique %s, maximum number of techniques "
                           "reached (%d)",
                        state->RendererName.c_str(), name ? name : "Technique",
                        static_cast<int>(CMaterialRenderer::MaxTechniques));
        return false;
    }
    // An empty name is refused, while null asks for a generated one: the first such technique is
    // "Technique", the next "TechniqueA".
    if (name && !*name) {
        logError("Empty technique name");
        return false;
    }
    // Comparing with the finished techniques is enough, as no second technique can be open, and no
    // lock is needed because they belong to this thread's build.
    auto isFree = [state](const c8* candidate) {
        for (u32 i = 0; i < state->TechniqueCount; ++i)
            if (std::strcmp(state->Techniques[i].Name.c_str(), candidate) == 0) return false;
        return true;
    };
    BuildString techniqueName;
    if (exactName && name) {
        if (!isFree(name)) {
            logError("Technique name exists already in material renderer under construction");
            return false;
        }
        techniqueName = name;
    } else if (!makeUniqueName(name ? name : "Technique", isFree, techniqueName)) {
        logError("Could not generate a unique technique name within material renderer under construction");
        return false;
    }
    state->TechniqueName = core::SSharedString(techniqueName.c_str());
    state->TechniqueOpen = true;
    state->OpenPasses.clear();
    return true;
}

void CMaterialRendererManager::appendPass(SMaterialRendererBuildState& state,
                                          const boost::intrusive_ptr<IShader>& shader,
                                          const SRenderState& renderState) {
    // The shader must not be null; both callers test it before. The slot vector gets one entry for
    // each bindable parameter of the two stages, in the order slotOf counts them.
    SMaterialRenderPassBuild& pass = state.OpenPasses.emplace_back();
    pass.RenderState = renderState;
    pass.Shader = shader;
    const u32 slots = bindableCount(shader.get(), 0) + bindableCount(shader.get(), 1);
    pass.Slots.resize(slots);
    pass.StateChanged = 1;
    pass.HashStale = 1;
    // This total sizes the word storage in finishRenderer. Slots of a technique that is dropped
    // later stay in it, which leaves spare words at the end, not too few.
    state.TotalSlots += slots;
}

bool CMaterialRendererManager::addRenderPass(const boost::intrusive_ptr<IShader>& shader, const SRenderState& state) {
    SMaterialRendererBuildState* build = getBuildState();
    if (!build) return false;
    if (!build->TechniqueOpen) {
        logError("Adding a renderpass outside of technique definition");
        return false;
    }
    // PassCount and the pass index of a pending binding are u8, so 255 passes is the most a
    // technique can have.
    if (build->OpenPasses.size() >= 255) {
        logError("Too many render passes in technique under construction");
        return false;
    }
    // A pink pass stands in for the missing shader when one can be made, so passes added later
    // keep their expected indices, yet the call still reports false.
    if (!shader) {
        addPinkPass(*build);
        return false;
    }
    appendPass(*build, shader, state);
    return true;
}

// The driver type selects which shader manager is asked, and a manager of another class gives null
// instead of a shader. The last path takes m_mutex itself; the calls in this code are made without
// holding it.
boost::intrusive_ptr<IShader> CMaterialRendererManager::createPinkShader() {
    if (!m_driver) return nullptr;
    const u32 type = m_driver->getDriverType();
    if (type & EDT_FIXED_FUNCTION_FAMILY) {
        auto* fixed = dynamic_cast<CFixedGLShaderManager*>(m_driver->getShaderManager());
        return fixed ? fixed->createPinkShader() : nullptr;
    }
    if (type & EDT_GLSL_FAMILY) {
        auto* glsl = dynamic_cast<CGLSLShaderManager*>(m_driver->getShaderManager());
        return glsl ? glsl->createPinkShader() : nullptr;
    }
    if (type != EDT_NULL) return nullptr;
    auto* generic = dynamic_cast<CGenericShaderManager*>(m_driver->getShaderManager());
    if (!generic) return nullptr;
    thread::CScopedLock lock(m_mutex);
    return generic->getShader(PinkShaderName);
}

void CMaterialRendererManager::addPinkPass(SMaterialRendererBuildState& state) {
    if (state.OpenPasses.size() >= 255) return;
    boost::intrusive_ptr<IShader> shader = createPinkShader();
    if (!shader) return;
    appendPass(state, shader, SRenderState::pink());
    // A pink shader without a diffuse colour parameter still gives a usable pass; it just gets no
    // colour parameter to bind.
    const u16 diffuse = shader->getParameterIDBySemantic(ESPT_DIFFUSE_COLOR, 0, 0);
    if (diffuse == NoId) return;
    // The semantic, type and size are left open for deduction from the shader. A second pink pass
    // in the same renderer gets null here because the name is taken, and its slot is left to
    // automatic binding.
    SMaterialParameterDecl* decl = addMaterialParameter(PinkParameterName, ESPT_NONE, ESPVT_NONE, -1, true);
    // The binding has to wait: bindings go to passes of a finished technique, and endTechnique is
    // what copies the open passes there. The index is that of the pass just appended.
    if (decl)
        state.Pending.push_back({decl, static_cast<u8>(state.OpenPasses.size() - 1), diffuse});
}

// Closes the open technique: its passes move into the build's technique array, then automatic
// bindings are made if asked for, then the pending ones. The result is the handle that
// bindParameter and bindGlobalParameter take, or null when there were no passes.
SMaterialTechniqueBuild* CMaterialRendererManager::endTechnique(bool bindAutomatically, u16 materialLightCount) {
    SMaterialRendererBuildState* state = getBuildState();
    if (!state) return nullptr;
    if (!state->TechniqueOpen) {
        logError("Ending a technique when none is begun");
        return nullptr;
    }

    SMaterialTechniqueBuild* technique = nullptr;
    if (!state->OpenPasses.empty()) {
        technique = &state->Techniques[state->TechniqueCount++];
        technique->Name = state->TechniqueName;
        technique->PassCount = static_cast<u8>(state->OpenPasses.size());
        technique->Passes = state->OpenPasses;
    }
    state->TechniqueName = core::SSharedString();
    state->TechniqueOpen = false;
    state->OpenPasses.clear();
    if (!technique) {
        state->Pending.clear();
        return nullptr;
    }

    if (bindAutomatically) {
        // The count runs through the passes and stages of this technique, so materialLightCount
        // limits its material lights as a whole, not by pass. The next technique starts again at
        // 0.
        u32 counter = 0;
        for (SMaterialRenderPassBuild& pass : technique->Passes) {
            if (!pass.Shader) continue;
            for (u32 stage = 0; stage < 2; ++stage)
                for (u16 i = 0; i < pass.Shader->getParameterCount(stage); ++i)
                    if (!isAutomaticRange(pass.Shader->getParameter(stage, i)->Semantic))
                        counter = this->bindAutomatically(pass, i, stage, counter, materialLightCount);
        }
    }

    BuildVector<SPendingBinding> pending;
    // Swapped out, so the build's own list is empty again and nothing queued here can reach the
    // next technique.
    pending.swap(state->Pending);
    for (const SPendingBinding& p : pending) {
        SMaterialRenderPassBuild* pass = passOf(technique, p.Pass);
        if (!pass) {
            logError("invalid pass");
            continue;
        }
        // Made after the automatic pass, so a pending binding replaces one made there for the same
        // slot. A declaration that loses its last use this way is left out of the finished
        // renderer.
        bindShaderParameter(SMaterialBindTarget::material(p.Decl), p.Decl->Semantic, *pass, p.Index, 0);
    }
    return technique;
}

// Compares shared string entries, not text, so it relies on equal names having one entry. A name
// that has no entry cannot belong to a technique and gives null straight away.
SMaterialTechniqueBuild* CMaterialRendererManager::getTechniqueHandle(const c8* name) const {
    SMaterialRendererBuildState* state = getBuildState();
    const core::SSharedStringEntry* entry = findSharedName(name);
    if (!state || !entry) return nullptr;
    for (u32 i = 0; i < state->TechniqueCount; ++i)
        if (state->Techniques[i].Name.entry() == entry) return &state->Techniques[i];
    return nullptr;
}

// Tells whether this thread has a build open and nothing about the handle. Whether the technique
// belongs to the build is tested in bindParameter and bindGlobalParameter.
SMaterialTechniqueBuild* CMaterialRendererManager::checkTechniqueHandle(SMaterialTechniqueBuild* handle) const {
    return getBuildState() ? handle : nullptr;
}

// As with techniques, the handle is passed through while a build is open; isOwnDecl tests it when
// it is bound.
SMaterialParameterDecl* CMaterialRendererManager::checkParameterHandle(SMaterialParameterDecl* handle) const {
    return getBuildState() ? handle : nullptr;
}

// Parameters ------------------------------------------------------------------------------------

SMaterialParameterDecl* CMaterialRendererManager::addMaterialParameter(const c8* name, u16 semantic, u8 valueType,
                                                                       s32 arraySize, bool reportDuplicate) {
    if (!getBuildState() || !name) return nullptr;
    return addMaterialParameter(core::SSharedString(name), semantic, valueType, arraySize, reportDuplicate);
}

SMaterialParameterDecl* CMaterialRendererManager::addMaterialParameter(const core::SSharedString& name, u16 semantic,
                                                                       u8 valueType, s32 arraySize,
                                                                       bool reportDuplicate) {
    // Declares a parameter or finds one of the same name. The checks come before the name lookup,
    // so a semantic that materials may not have is refused even when the name exists.
    SMaterialRendererBuildState* state = getBuildState();
    if (!state || !name.get()) return nullptr;
    // A given value type must be a sampler exactly when the semantic is ESPT_TEXTURE. A sampler
    // type with ESPT_NONE is therefore refused; to leave the semantic open, leave the value type
    // open too.
    if (valueType != ESPVT_NONE && (semantic == ESPT_TEXTURE) != isSamplerValueType(valueType)) {
        logError("texture parameter type and value type mismatch");
        return nullptr;
    }
    if (isLightMember(semantic)) {
        logError("Light parameter subtypes not allowed in materials, only in shaders.");
        return nullptr;
    }
    if (semantic >= ESPT_POINT_SIZE && semantic <= ESPT_TIME) {
        logError("Can not add automatic parameters to materials.");
        return nullptr;
    }
    // Texture biases are not declared: finishRenderer gives them the word of the texture with the
    // same sub id.
    if (semantic == ESPT_TEXTURE_BIAS) {
        logError("Can not add automatically bound parameters to materials.");
        return nullptr;
    }
    auto it = state->DeclsByName.find(name.c_str());
    if (it != state->DeclsByName.end()) {
        // The existing declaration is returned unchanged, even if another semantic, type or size
        // was asked for. Automatic binding depends on this to let several shader parameters share
        // one declaration.
        if (!reportDuplicate) return it->second;
        os::Log::writef(3, "Duplicate parameter name : %s", name.c_str());
        return nullptr;
    }
    auto* decl = new (detail::allocScratch(sizeof(SMaterialParameterDecl))) SMaterialParameterDecl();
    decl->Name = name;
    decl->Semantic = semantic;
    decl->ValueType = valueType;
    decl->ArraySize = arraySize;
    // The flags remember what was left open, because the values themselves are filled by the first
    // use in finishRenderer. Later uses that differ are then reported as ambiguous.
    decl->DeduceSemantic = semantic == ESPT_NONE;
    decl->DeduceValueType = valueType == ESPVT_NONE;
    decl->DeduceArraySize = arraySize == -1;
    // The order of this list sets the parameter indices and value offsets of the finished
    // renderer.
    state->Decls.push_back(decl);
    state->DeclsByName.emplace(decl->Name.c_str(), decl);
    return decl;
}

SMaterialParameterDecl* CMaterialRendererManager::getMaterialParameterHandle(const c8* name) const {
    SMaterialRendererBuildState* state = getBuildState();
    if (!state || !name) return nullptr;
    auto it = state->DeclsByName.find(name);
    return it == state->DeclsByName.end() ? nullptr : it->second;
}

// Binding -----------------------------------------------------------------------------------------

bool CMaterialRendererManager::bindShaderParameter(const SMaterialBindTarget& target, u16 subtype,
                                                   SMaterialRenderPassBuild& pass, u16 index, u32 stage) {
    // Checks the target against the shader parameter, then changes the slot. The checks come
    // before the first change, so a refused binding leaves the slot, the use counts and the shader
    // as they were.
    IShader* shader = pass.Shader.get();
    const s32 slot = shader ? slotOf(shader, stage, index) : -1;
    if (slot < 0 || static_cast<u32>(slot) >= pass.Slots.size()) {
        logError("invalid shader parameter id");
        return false;
    }
    SShaderParameter& param = *shader->getParameter(stage, index);
    const u16 e = param.Semantic;
    const u16 d = target.Semantic;

    // A texture parameter of the shader takes a texture or a target whose semantic is still open.
    if (e == ESPT_TEXTURE && d != ESPT_TEXTURE && d != ESPT_NONE) {
        logError("texture parameter type mismatch");
        return false;
    }
    // The subtype repeats the target's semantic, except for a light: a target of ESPT_LIGHT may be
    // bound as ESPT_LIGHT_POSITION, for example, to name the member that the shader parameter
    // receives.
    if (subtype != d && !(d == ESPT_LIGHT && isLightMember(subtype))) {
        logError("invalid subtype");
        return false;
    }
    // With an open target the shader parameter's own semantic decides, since deduction would later
    // give that one to the declaration.
    if (isAutomaticRange(subtype) || (d == ESPT_NONE && isAutomaticRange(e))) {
        logError("parameter type is not bindable");
        return false;
    }
    const bool retype = subtype != ESPT_NONE && subtype != e;
    // A parameter may be given another semantic only while it still has the one its name implies.
    // Once re-typed it accepts the semantic it has now, or an open one, so two users cannot pull
    // it in different directions.
    if (retype && getShaderParameterTypeFromName(param.Name.c_str()) != e) {
        logError("subtype mismatch with shader parameter type");
        return false;
    }
    const u8 v = target.ValueType;
    // An open value type passes, and a whole light passes for whichever light member the shader
    // parameter is; other types go through the acceptance table.
    if (!(v == ESPVT_NONE || (v == ESPVT_LIGHT && isLightParameterType(e)) ||
          isShaderParameterValueTypeAccepted(param.ValueType, v))) {
        logError("parameter value type mismatch");
        return false;
    }
    if (target.ArraySize != -1 && static_cast<u32>(target.ArraySize) != param.ArraySize) {
        logError("parameter array size mismatch");
        return false;
    }
    if (retype) {
        // A keyed fixed-function record is shared by every renderer of its state: the pass
        // re-types a record of its own over the same keys, so the others keep the semantics the
        // state gives. Any other shader record takes the new semantic for its later users.
        if (!pass.OwnRecord) {
            auto* fixed = dynamic_cast<CFixedGLShaderManager*>(shader->getDriver() ? shader->getDriver()->getShaderManager()
                                                                                   : nullptr);
            if (boost::intrusive_ptr<IShader> own = fixed ? fixed->createOwnRecord(shader) : nullptr) {
                pass.Shader = own;
                pass.OwnRecord = 1;
                shader = own.get();
            }
        }
        // Fetched again instead of written through param, which still refers to the record the
        // pass had before the exchange. The sub id below is read through shader for the same
        // reason.
        shader->getParameter(stage, index)->Semantic = subtype;
    }

    SParameterBinding& b = pass.Slots[slot];
    // The old declaration gives up its use before the new one is counted. Binding the same
    // declaration again takes its count from 1 to 0 and back to 1, and the sub id reset here is
    // set again below.
    if (!b.Global && b.Decl && --b.Decl->UseCount == 0) b.Decl->SubID = 255;
    if (target.Decl) {
        b.Global = 0;
        b.GlobalId = NoId;
        b.Decl = target.Decl;
        ++target.Decl->UseCount;
        // A declaration has one sub id, so with several uses the last binding decides it.
        target.Decl->SubID = shader->getParameter(stage, index)->SubID;
    } else {
        b.Global = 1;
        b.GlobalId = target.GlobalId;
        b.Decl = nullptr;
    }
    return true;
}

bool CMaterialRendererManager::bindParameter(SMaterialParameterDecl* parameter, u16 subtype,
                                             SMaterialTechniqueBuild* technique, u8 pass, u16 shaderParameter,
                                             u32 stage) {
    SMaterialRendererBuildState* state = getBuildState();
    if (!state || !parameter || !technique) return false;
    // Handles must come from this thread's current build; others are refused without a log entry.
    if (!isOwnTechnique(*state, technique) || !isOwnDecl(*state, parameter)) return false;
    SMaterialRenderPassBuild* p = passOf(technique, pass);
    if (!p) {
        logError("invalid pass");
        return false;
    }
    return bindShaderParameter(SMaterialBindTarget::material(parameter), subtype, *p, shaderParameter, stage);
}

bool CMaterialRendererManager::bindGlobalParameter(u16 globalId, SMaterialTechniqueBuild* technique, u8 pass,
                                                   u16 shaderParameter, u32 stage) {
    SMaterialRendererBuildState* state = getBuildState();
    if (!state) return false;
    CGlobalMaterialParameterManager* globals = m_driver ? m_driver->getGlobalMaterialParameterManager() : nullptr;
    // A descriptor without a name is treated as no such parameter.
    const CGlobalMaterialParameterManager::SParameter* desc = globals ? &globals->getParameterDesc(globalId) : nullptr;
    if (!desc || !desc->Name.get()) {
        logError("invalid global parameter");
        return false;
    }
    SMaterialBindTarget target;
    target.GlobalId = globalId;
    target.Semantic = desc->Semantic;
    target.ValueType = desc->ValueType;
    target.ArraySize = static_cast<s32>(desc->ArraySize);

    if (!technique || !isOwnTechnique(*state, technique)) {
        logError("invalid technique");
        return false;
    }
    SMaterialRenderPassBuild* p = passOf(technique, pass);
    // Other globals are bound under their own semantic. A light has members, so its subtype is
    // taken from the shader parameter it is bound to.
    if (desc->Semantic != ESPT_LIGHT) {
        if (!p) {
            logError("invalid pass");
            return false;
        }
        if (!p->Shader) {
            logError("no shader in render pass");
            return false;
        }
        return bindShaderParameter(target, desc->Semantic, *p, shaderParameter, stage);
    }
    // The index is tested here because the semantic is read from the shader before
    // bindShaderParameter makes its own checks.
    if (p && p->Shader && stage < 2 && shaderParameter < p->Shader->getParameterCount(stage))
        return bindShaderParameter(target, p->Shader->getParameter(stage, shaderParameter)->Semantic, *p,
                                   shaderParameter, stage);
    logError("invalib global bind parameters");
    return false;
}

u32 CMaterialRendererManager::bindAutomatically(SMaterialRenderPassBuild& pass, u16 index, u32 stage, u32 counter,
                                                u16 materialLightCount) {
    // Binds one shader parameter by its semantic: light members to a material or dynamic light,
    // ambient light and fog to globals, others to a material parameter of the same name. Returns
    // the number of material lights taken so far, which the caller passes to the next call.
    IShader* shader = pass.Shader.get();
    const SShaderParameter& param = *shader->getParameter(stage, index);
    const u16 e = param.Semantic;
    CGlobalMaterialParameterManager* globals = m_driver ? m_driver->getGlobalMaterialParameterManager() : nullptr;

    // Binds the global when it exists and otherwise leaves the slot alone. A subtype of NoId means
    // the global's own semantic; lights pass the member's semantic instead.
    auto bindGlobal = [&](u16 id, u16 subtype) {
        if (!globals || id == NoId) return;
        const CGlobalMaterialParameterManager::SParameter& g = globals->getParameterDesc(id);
        if (!g.Name.get()) return;
        SMaterialBindTarget target;
        target.GlobalId = id;
        target.Semantic = g.Semantic;
        target.ValueType = g.ValueType;
        target.ArraySize = static_cast<s32>(g.ArraySize);
        bindShaderParameter(target, subtype == NoId ? g.Semantic : subtype, pass, index, stage);
    };

    if (isLightParameterType(e)) {
        // The group name is what joins the members of a light in one declaration; without one, the
        // parameter's own name is used.
        core::SSharedString lightName = getLightParameterGroupName(param.Name.c_str());
        if (!lightName.get()) lightName = param.Name;
        SMaterialParameterDecl* decl = getMaterialParameterHandle(lightName.c_str());
        // Every member of a light already taken as a material light binds to it, so that a
        // light's members are not split between the material and the dynamic lights.
        if (counter < materialLightCount || (decl && decl->Semantic == ESPT_LIGHT)) {
            if (!decl) {
                decl = addMaterialParameter(lightName, ESPT_LIGHT, ESPVT_LIGHT, -1, false);
                // Counted for a new declaration, not for each member. With materialLightCount 1,
                // the first light raises the counter to 1, its other members still find the
                // declaration, and the next light goes to the dynamic lights.
                ++counter;
            }
            if (decl) bindShaderParameter(SMaterialBindTarget::material(decl), e, pass, index, stage);
            return counter;
        }
        const u32 maxLights = m_driver ? m_driver->getDynamicLightParameterCount() : 0;
        if (maxLights == 0) return counter;
        // Light ids are counted from the shader's lowest one, with the material lights first. Sub
        // id 3 with lowest id 1 and one material light gives 2, then 1 after the subtraction, and
        // so "DynamicLight1".
        u32 k = static_cast<u8>(param.SubID - shader->getLowestLightIndex());
        if (k < materialLightCount) {
            os::Log::write(param.Name.c_str(),
                           "binding dynamic light with ID value less than IDs of lights in material instance", 2);
            k = 0;
        } else {
            k -= materialLightCount;
        }
        if (k >= maxLights) {
            // Clamped to the last light instead of left unbound: with 4 dynamic lights, 6 becomes
            // 3.
            os::Log::write(param.Name.c_str(), "light ID exceeds max dynamic light count", 2);
            k = maxLights - 1;
        }
        if (globals) {
            char name[32];
            std::snprintf(name, sizeof(name), "DynamicLight%u", k);
            bindGlobal(globals->getParameterID(name), e);
        }
        return counter;
    }
    switch (e) {
    case ESPT_SCENE_AMBIENT_LIGHT:
        if (globals) bindGlobal(globals->getParameterID("SceneAmbientLight"), NoId);
        return counter;
    case ESPT_FOG_DENSITY:
    case ESPT_FOG_START_END:
    case ESPT_FOG_COLOR: {
        const u16 color = m_driver ? m_driver->getFogColorId(param.SubID) : NoId;
        if (color == NoId) return counter;
        // The fog globals of one sub id lie side by side as colour, density, start and end. If the
        // colour has id 20, density is 21 and start and end is 22.
        const u16 offset = e == ESPT_FOG_DENSITY ? 1 : e == ESPT_FOG_START_END ? 2 : 0;
        bindGlobal(static_cast<u16>(color + offset), NoId);
        return counter;
    }
    // Left unbound on purpose of the rule here; finishRenderer gives no warning for it either.
    case ESPT_CLIP_PLANE: return counter;
    default: break;
    }
    // Goes by name, so equally named parameters of different passes and stages share one
    // declaration and one value. A new declaration is left open and takes its semantic and type
    // from the shader later.
    SMaterialParameterDecl* decl = getMaterialParameterHandle(param.Name.c_str());
    if (!decl) decl = addMaterialParameter(param.Name, ESPT_NONE, ESPVT_NONE, -1, false);
    if (decl) bindShaderParameter(SMaterialBindTarget::material(decl), decl->Semantic, pass, index, stage);
    return counter;
}

// Completion --------------------------------------------------------------------------------------

u16 CMaterialRendererManager::endMaterialRenderer() { return finishRenderer(true); }

// Completes the deductions, lays out the renderer, frees the build state and registers the result.
// With allowFallback false a renderer without techniques is returned as it is, which limits the
// rebuild at the end to one round.
u16 CMaterialRendererManager::finishRenderer(bool allowFallback) {
    thread::CThread* self = thread::getCurrentThread();
    const u16 pendingId = static_cast<u16>(self->m_builderIndex);
    if (pendingId != NoId) {
        self->m_builderIndex = static_cast<s16>(NoId);
        thread::CScopedLock lock(m_mutex);
        // beginMaterialRenderer found this renderer under the exact name. If it has been removed
        // since, the code goes on, and with no build open the result is NoId.
        if (m_renderers.get(pendingId)) return pendingId;
    }
    SMaterialRendererBuildState* state = getBuildState();
    if (!state) return NoId;

    // A technique left open is dropped.
    if (state->TechniqueOpen) {
        state->TechniqueName = core::SSharedString();
        state->TechniqueOpen = false;
        state->OpenPasses.clear();
        state->Pending.clear();
    }
    // A renderer without techniques gets one pink technique. If no pink shader can be made,
    // endTechnique drops it again and the count stays 0, which the end of this function deals
    // with.
    if (state->TechniqueCount == 0 && beginTechnique("**invalid**", true)) {
        addPinkPass(*state);
        endTechnique(false, 0);
    }

    // Deduction: complete every slot left unbound and what declarations left open.
    for (u32 t = 0; t < state->TechniqueCount; ++t) {
        for (SMaterialRenderPassBuild& pass : state->Techniques[t].Passes) {
            IShader* shader = pass.Shader.get();
            for (u32 stage = 0; stage < 2; ++stage) {
                for (u16 i = shader->getAutomaticParameterCount(stage); i < shader->getParameterCount(stage); ++i) {
                    const SShaderParameter& param = *shader->getParameter(stage, i);
                    const s32 slot = slotOf(shader, stage, i);
                    // Texture biases get their word during layout, and a global needs no deduction
                    // because its descriptor gives its type and size.
                    if (param.Semantic == ESPT_TEXTURE_BIAS || pass.Slots[slot].Global) continue;
                    if (pass.Slots[slot].isUnbound()) {
                        // Semantics from ESPT_LIGHT to ESPT_CLIP_PLANE are left out of the
                        // warning.
                        if (param.Semantic < ESPT_LIGHT || param.Semantic > ESPT_CLIP_PLANE) {
                            core::stringc text("unbound parameter ");
                            text += param.Name.c_str();
                            text += " for shader ";
                            text += shader->getName();
                            os::Log::write(text.c_str(), 2);
                        }
                        // With a light count of 0 no new material light is made here: a member
                        // joins a light already declared under its group name or goes to the
                        // dynamic lights.
                        bindAutomatically(pass, i, stage, 0, 0);
                        if (pass.Slots[slot].Global || pass.Slots[slot].isUnbound()) continue;
                    }
                    SMaterialParameterDecl* decl = pass.Slots[slot].Decl;
                    // The semantic is settled before the value type, because the value type of a
                    // light follows from it.
                    if (decl->DeduceSemantic) {
                        if (decl->Semantic == ESPT_NONE) decl->Semantic = param.Semantic;
                        else if (decl->Semantic != param.Semantic)
                            os::Log::write("parameter type deduction ambiguous", 2);
                    }
                    if (decl->DeduceValueType) {
                        if (decl->Semantic == ESPT_LIGHT) decl->ValueType = ESPVT_LIGHT;
                        else if (decl->ValueType == ESPVT_NONE) decl->ValueType = param.ValueType;
                        else if (decl->ValueType != param.ValueType)
                            os::Log::write("parameter value type deduction ambiguous", 2);
                    }
                    if (decl->DeduceArraySize) {
                        if (decl->ArraySize == -1) decl->ArraySize = static_cast<s32>(param.ArraySize);
                        else if (static_cast<u32>(decl->ArraySize) != param.ArraySize)
                            os::Log::writef(2, "finalizing renderer %s: parameter %s array size deduction ambiguous",
                                            state->RendererName.c_str(), decl->Name.c_str());
                    }
                }
            }
        }
    }

    // Indexing: used declarations in declaration order, their values one after another.
    u16 parameterCount = 0;
    // Values are packed without padding: array sizes 3 and 1 with element sizes 4 and 16 give
    // offsets 0 and 12 and a block of 28. The sum is kept in 64 bits while it is built up.
    u64 blockSize = 0;
    for (SMaterialParameterDecl* decl : state->Decls) {
        // An unused declaration gets neither index nor space, so the loop that fills the
        // descriptors has to skip the same ones.
        if (decl->UseCount == 0) {
            os::Log::writef(2, "finalizing renderer %s: unused parameter: %s", state->RendererName.c_str(),
                            decl->Name.c_str());
            continue;
        }
        if (decl->ArraySize < 0) decl->ArraySize = 1;
        decl->Index = parameterCount++;
        decl->Offset = static_cast<s32>(blockSize);
        blockSize += static_cast<u64>(decl->ArraySize & SMaterialParameterDesc::ArraySizeMask) *
                     getParameterValueElementSize(decl->ValueType);
    }

    // Layout and registration.
    u32 passCount = 0;
    for (u32 t = 0; t < state->TechniqueCount; ++t) passCount += state->Techniques[t].PassCount;
    // The 32-bit bindings follow the 16-bit maps in one block of u16 words, hence the even count.
    // With 3 slots the maps take 4 words, the bindings 6, and the bindings start at word 4 of 10.
    const u32 slotWords = (state->TotalSlots + 1) & ~1u; // parameter maps, padded to 32 bits
    CMaterialRenderer* renderer =
        CMaterialRenderer::allocate(m_driver, state->RendererName.c_str(), state->TechniqueCount, passCount,
                                    parameterCount, static_cast<u32>(blockSize), slotWords + 2 * state->TotalSlots);

    // The getters give const access; writing through them is possible here because the renderer
    // has not been registered yet and no other thread can find it.
    SMaterialParameterDesc* descs = const_cast<SMaterialParameterDesc*>(renderer->getParameters());
    for (SMaterialParameterDecl* decl : state->Decls) {
        if (decl->UseCount == 0) continue;
        SMaterialParameterDesc& d = descs[decl->Index];
        d.Name = decl->Name;
        d.Semantic = decl->Semantic;
        d.ValueType = decl->ValueType;
        d.SubID = decl->SubID;
        d.ArraySize = static_cast<u32>(decl->ArraySize);
        d.Offset = static_cast<u32>(decl->Offset);
    }

    struct STextureWord {
        u8 SubID;
        u16 Word;
    };
    CGlobalMaterialParameterManager* globals = m_driver ? m_driver->getGlobalMaterialParameterManager() : nullptr;
    u16* mapWords = renderer->getBindingWords();
    u32* bindingWords = mapWords ? reinterpret_cast<u32*>(mapWords + slotWords) : nullptr;
    u32 passIndex = 0;
    for (u32 t = 0; t < state->TechniqueCount; ++t) {
        const SMaterialTechniqueBuild& source = state->Techniques[t];
        auto& technique = const_cast<SMaterialTechnique&>(renderer->getTechniques()[t]);
        technique.Name = source.Name;
        technique.PassCount = source.PassCount;
        // Passes of successive techniques lie one after another in a single array, so a technique
        // needs just its first pass and a count.
        technique.FirstPass = renderer->getPasses() + passIndex;

        for (const SMaterialRenderPassBuild& sp : source.Passes) {
            SRenderPass& pass = renderer->getPasses()[passIndex++];
            IShader* shader = sp.Shader.get();
            pass.RenderState = sp.RenderState;
            pass.Shader = sp.Shader;
            pass.StateChanged = sp.StateChanged;
            pass.HashStale = sp.HashStale;
            const u32 n = static_cast<u32>(sp.Slots.size());
            if (n == 0) continue;
            pass.ParameterMap = mapWords;
            pass.Bindings = bindingWords;
            // Both pointers move on by the same number of slots, so a pass has equal shares of the
            // map and the bindings.
            mapWords += n;
            bindingWords += n;

            // Parameter map words; a texture records its word under its sub id for the texture
            // biases of the same pass.
            BuildVector<STextureWord> textures;
            for (u32 stage = 0; stage < 2; ++stage) {
                for (u16 i = shader->getAutomaticParameterCount(stage); i < shader->getParameterCount(stage); ++i) {
                    const s32 slot = slotOf(shader, stage, i);
                    const SParameterBinding& b = sp.Slots[slot];
                    // The word is the global's id with GlobalBit set, the index of the
                    // declaration, or Unbound. Indices come from the numbering above, so this must
                    // follow it.
                    const u16 word = b.Global ? static_cast<u16>(SRenderPass::GlobalBit | b.GlobalId)
                                     : b.Decl ? b.Decl->Index
                                              : SRenderPass::Unbound;
                    pass.ParameterMap[slot] = word;
                    const SShaderParameter& param = *shader->getParameter(stage, i);
                    if (param.Semantic == ESPT_TEXTURE) textures.push_back({param.SubID, word});
                }
            }
            // A second sweep, because a bias may belong to a texture of the other stage or of a
            // later index, and the textures must have been collected first. The first texture with
            // the same sub id is taken; without one the bias keeps its word.
            for (u32 stage = 0; stage < 2; ++stage) {
                for (u16 i = shader->getAutomaticParameterCount(stage); i < shader->getParameterCount(stage); ++i) {
                    const SShaderParameter& param = *shader->getParameter(stage, i);
                    if (param.Semantic != ESPT_TEXTURE_BIAS) continue;
                    for (const STextureWord& tw : textures)
                        if (tw.SubID == param.SubID) {
                            pass.ParameterMap[slotOf(shader, stage, i)] = tw.Word;
                            break;
                        }
                }
            }

            // Bindings in their groups: plain material values, then textures, lights and texture
            // biases, then globals, then unbound slots.
            u32 counts[4] = {0, 0, 0, 0};
            auto groupOf = [&](u16 word) -> u32 {
                // Unbound is tested before GlobalBit, as its word may contain that bit too; the
                // counting of global bindings below excludes it for the same reason.
                if (word == SRenderPass::Unbound) return 3;
                if (word & SRenderPass::GlobalBit) return 2;
                const u16 semantic = descs[word].Semantic;
                return semantic == ESPT_TEXTURE || semantic == ESPT_LIGHT || semantic == ESPT_TEXTURE_BIAS ? 1 : 0;
            };
            for (u32 s = 0; s < n; ++s) ++counts[groupOf(pass.ParameterMap[s])];
            // Start position of each group, the sum of the counts before it. Counts of 3, 2, 1 and
            // 0 give starts of 0, 3, 5 and 6.
            u32 next[4] = {0, counts[0], counts[0] + counts[1], counts[0] + counts[1] + counts[2]};
            for (u32 stage = 0; stage < 2; ++stage) {
                for (u16 i = shader->getAutomaticParameterCount(stage); i < shader->getParameterCount(stage); ++i) {
                    const u16 word = pass.ParameterMap[slotOf(shader, stage, i)];
                    const u32 group = groupOf(word);
                    const u32 high = group == 2 ? (word & ~SRenderPass::GlobalBit) : word;
                    // The upper half holds the material index or global id, the lower half the
                    // shader parameter index with the stage bit. Material parameter 2 for index 5
                    // of stage 0 gives 0x00020005.
                    pass.Bindings[next[group]++] = high << 16 | (i + (stage ? SRenderPass::Stage1Bit : 0));
                }
            }
            pass.FirstGroupSize = static_cast<u16>(counts[0]);
            pass.SecondGroupSize = static_cast<u16>(counts[1]);
            pass.GlobalGroupSize = static_cast<u16>(counts[2]);
        }
        if (const SRenderPass* first = renderer->getPass(static_cast<u8>(t), 0))
            renderer->getTechniqueKeys()[t] = static_cast<u32>(first->Shader->getID()) << 16 |
                                              CMaterialRenderer::computeRenderStateHash(first->RenderState);
    }

    // Copied because the name lives in the build state, which is freed on the next line but is
    // still needed for registration, logging and the fallback.
    const core::stringc name(state->RendererName.c_str());
    freeBuildState(state);
    // Cleared before the fallback below, which opens a new build on this thread and would be
    // refused while one is recorded.
    self->m_builderRenderer = nullptr;

    // Takes over the reference that came with the allocation without adding another, so the early
    // returns below release the renderer when held goes out of scope.
    boost::intrusive_ptr<CMaterialRenderer> held(renderer, false);
    u16 id;
    {
        // Giving up the reserved name, looking for an existing renderer and adding this one happen
        // under one lock, so no other thread can register the name in between.
        thread::CScopedLock lock(m_mutex);
        auto inProgress = m_namesInProgress.find(name.c_str());
        if (inProgress != m_namesInProgress.end()) m_namesInProgress.erase(inProgress);
        // Another thread may have registered the same exact name meanwhile: its renderer is the
        // one of that name, and this one goes without having bound anything.
        const u16 existing = m_renderers.getId(renderer->getName());
        if (existing != NoId) {
            renderer->setDriver(nullptr);
            os::Log::write("Material renderer name exists already", name.c_str(), 1);
            return existing;
        }
        // Done after the check for an existing name, so a renderer that gives way adds no
        // bindings. A global is added once for each slot it fills, so one used in three slots is
        // added three times.
        if (globals) {
            for (u32 p = 0; p < renderer->getPassCount(); ++p) {
                const SRenderPass& pass = renderer->getPasses()[p];
                const u32 n = pass.ParameterMap ? pass.getBindableParameterCount() : 0;
                for (u32 w = 0; w < n; ++w) {
                    const u16 word = pass.ParameterMap[w];
                    if ((word & SRenderPass::GlobalBit) && word != SRenderPass::Unbound)
                        globals->addBinding(word & ~SRenderPass::GlobalBit);
                }
            }
        }
        id = m_renderers.add(renderer->getName(), held, false);
        if (id != NoId) renderer->setID(id);
    }
    if (id == NoId) {
        os::Log::write("Material renderer table full", name.c_str(), 3);
        return NoId;
    }

    // The parameter is found only if a pink pass declared it and it was bound, since unused
    // declarations were left out of the layout.
    const u16 pink = renderer->getParameterID(PinkParameterName);
    if (pink != NoId) renderer->setParameterCvt(pink, 0, SColor(204, 76, 127, 255));

    if (renderer->getTechniqueCount() == 0 && allowFallback) {
        logError("MaterialRenderer is not valid, using pink wireframe.");
        {
            thread::CScopedLock lock(m_mutex);
            SMaterialRendererNode* node = m_renderers.getValue(id);
            // The node's shared instance is dropped only if nothing else refers to it; one in use
            // elsewhere is kept.
            if (node && node->SharedInstance && node->SharedInstance->getReferenceCount() == 1)
                node->SharedInstance = nullptr;
        }
        // Released before the removal, so that this function does not itself keep the renderer
        // alive. The renderer pointer must not be used after this.
        held = nullptr;
        removeMaterialRenderer(id, false);
        // The removal should have made the exact name free again. If it is still registered,
        // beginMaterialRenderer records that renderer's id instead, and the call below returns it.
        if (beginMaterialRenderer(name.c_str(), true) && beginTechnique("invalid", true)) {
            addPinkPass(*getBuildState());
            endTechnique(false, 0);
        }
        return finishRenderer(false);
    }
    return id;
}

} // namespace zorvik::video
