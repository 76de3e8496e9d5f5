// The material renderers of one video driver: kept by name under dense 16-bit ids, each with a
// shared material instance, built through a per-thread begin/end protocol, removed when unused.
//
// Building: beginMaterialRenderer; per technique beginTechnique, addRenderPass for each pass and
// endTechnique; then addMaterialParameter, bindParameter and bindGlobalParameter with the handles;
// last endMaterialRenderer, which completes and deduces the bindings, lays the renderer out in one
// block and registers it. Every thread has its own build state, so several threads can build at
// once. A renderer that cannot be built is replaced by a pink wireframe renderer of the same name.
//
// The built-in renderers are the effects of "./DefaultEffects.bdae", built on first request
// (CBuiltInRenderers.cpp). Not here: the GLSL and fixed-function pink shaders, which come with
// their shader managers (until then those driver families add no pink pass).
#pragma once

#include "CIdNameTable.h"
#include "SSharedString.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/EBuiltInRenderers.h"
#include "video/SRenderState.h"
#include "zorvikThread.h"

#include <boost/intrusive_ptr.hpp>

#include <set>
#include <string>

namespace zorvik::video {

class IShader;
class IVideoDriver;

// Handles of the build API, valid until endMaterialRenderer: a declared renderer parameter and a
// finished technique of the renderer under construction.
struct SMaterialParameterDecl;
struct SMaterialTechniqueBuild;
struct SMaterialRenderPassBuild;
struct SMaterialRendererBuildState;
struct SMaterialBindTarget;

// What the renderer table keeps per renderer.
struct SMaterialRendererNode {
    // Null until first asked for.
    boost::intrusive_ptr<CMaterial> SharedInstance;
    // Where the renderer's techniques start in the driver's technique map arrays; -1 none.
    s32 TechniqueRemapBase = -1;
    // 0 to 16; EBR_COUNT (17) when not built in.
    u16 BuiltInIndex = EBR_COUNT;
};

class CMaterialRendererManager {
public:
    using RendererTable = core::CIdNameTable<CMaterialRenderer, SMaterialRendererNode>;
    static constexpr u16 InvalidId = 0xFFFF;
    static constexpr u8 InvalidTechnique = 255;

    static constexpr const c8* PinkShaderName = "Pink Bad Shader";
    static constexpr const c8* PinkVertexShaderFile = "PinkBadShaderVS.glsl";
    static constexpr const c8* PinkFragmentShaderFile = "PinkBadShaderFS.glsl";
    static constexpr const c8* PinkVertexShaderSource =
        "attribute highp   vec4 Vertex;\n"
        "uniform   mediump mat4 WorldViewProjectionMatrix;\n"
        "void main(void)\n"
        "{\n"
        "    gl_Position = WorldViewProjectionMatrix * Vertex;\n"
        "}\n";
    static constexpr const c8* PinkFragmentShaderSource =
        "void main(void)\n"
        "{\n"
        "    gl_FragColor = vec4(0.8, 0.3, 0.5, 1.0);\n"
        "}\n";
    // The material parameter of the pink pass and its colour.
    static constexpr const c8* PinkParameterName = "invalid pink stuff";
    // The scene file whose effects are the built-in renderers.
    static constexpr const c8* BuiltInEffectFile = "./DefaultEffects.bdae";

    explicit CMaterialRendererManager(IVideoDriver* driver);
    // Frees a build state the calling thread still holds, cuts every registered renderer off the
    // driver (renderers that materials still hold outlive the manager) and releases the table.
    ~CMaterialRendererManager();
    CMaterialRendererManager(const CMaterialRendererManager&) = delete;
    CMaterialRendererManager& operator=(const CMaterialRendererManager&) = delete;

    IVideoDriver* getDriver() const { return m_driver; }

    static void* operator new(std::size_t size) { return EngineAlloc(size); }
    static void operator delete(void* p) noexcept { EngineFree(p); }

    u16 getMaterialRendererID(const c8* name) const;
    // The renderer (a reference), or null when the id has none.
    boost::intrusive_ptr<CMaterialRenderer> getMaterialRenderer(u16 id) const;
    // The renderer's shared material instance (a new reference), made on first request; with reset
    // it is put back to technique 0 and the defaults. Null for 0xffff or an id without renderer.
    boost::intrusive_ptr<CMaterial> getMaterialInstance(u16 id, bool reset);
    // Removes the renderer when only the table holds it (or always with force); a built-in
    // renderer's slot is emptied and the shared instance released with the table node.
    bool removeMaterialRenderer(u16 id, bool force);
    // removeMaterialRenderer on every renderer in name order; returns how many went.
    u32 removeUnusedMaterialRenderers(bool force);
    // Releases the shared instance of every renderer held only by the table and that instance,
    // when nobody else holds the instance.
    void releaseUnusedMaterialInstances();
    // Drops the cached batch baker of the shader of every pass of every renderer.
    void releaseBatchBakers();

    u16 getMaterialRendererCount() const;
    // Remap base of the renderer's table node (-1 none, and for an id without renderer).
    s32 getTechniqueRemapBase(u16 id) const;
    bool setTechniqueRemapBase(u16 id, s32 base);
    // Built-in index of the renderer's node (17 when not built in or no renderer).
    u16 getBuiltInIndex(u16 id) const;
    // The id held in a built-in slot (0xffff when empty or the index is out of range); nothing is
    // loaded.
    u16 getBuiltInSlot(u32 index) const { return index < EBR_COUNT ? m_builtInIds[index] : InvalidId; }
    // Puts a registered renderer into a built-in slot and records the index in its node.
    bool setBuiltInMaterialRenderer(u32 index, u16 id);
    // The id of built-in renderer index (0 to 16), or 0xffff. A missing one makes every empty slot
    // be built from "./DefaultEffects.bdae" first.
    u16 getBuiltInMaterialRendererID(u32 index);
    // A new material instance (not the shared one) of the built-in renderer, or null.
    boost::intrusive_ptr<CMaterial> createBuiltInMaterial(u32 index);

    // --- Build API (per calling thread) ---

    // With exactName the renderer gets exactly the name; a taken name is refused (false, notice
    // logged) and the following endMaterialRenderer returns that renderer's id. Otherwise a unique
    // name is made from the name (or "MaterialRenderer").
    bool beginMaterialRenderer(const c8* name, bool exactName);
    // Opens a technique; exactly that name or a unique one made from it (or "Technique").
    bool beginTechnique(const c8* name, bool exactName);
    // Appends a pass to the open technique; a null shader adds the pink pass and gives false.
    bool addRenderPass(const boost::intrusive_ptr<IShader>& shader, const SRenderState& state);
    // Closes the open technique; null when it has no pass (nothing is added) or on refusal. With
    // bindAutomatically every shader parameter not automatic is bound by its semantic; the first
    // materialLightCount lights become material parameters, the others dynamic lights.
    SMaterialTechniqueBuild* endTechnique(bool bindAutomatically, u16 materialLightCount);
    // The finished technique with the name, or null (no shared string is made).
    SMaterialTechniqueBuild* getTechniqueHandle(const c8* name) const;
    // The handle when the calling thread has a build state, else null.
    SMaterialTechniqueBuild* checkTechniqueHandle(SMaterialTechniqueBuild* handle) const;
    SMaterialParameterDecl* checkParameterHandle(SMaterialParameterDecl* handle) const;
    // Declares a renderer parameter; 255 for the semantic or the value type and -1 for the array
    // size leave that item to be deduced. An existing name is an error with reportDuplicate, else
    // its declaration is returned.
    SMaterialParameterDecl* addMaterialParameter(const core::SSharedString& name, u16 semantic, u8 valueType,
                                                 s32 arraySize, bool reportDuplicate);
    SMaterialParameterDecl* addMaterialParameter(const c8* name, u16 semantic, u8 valueType, s32 arraySize,
                                                 bool reportDuplicate);
    SMaterialParameterDecl* getMaterialParameterHandle(const c8* name) const;
    // Binds shader parameter index (within the stage's parameters, automatic ones first) of a pass
    // of a finished technique to a declared parameter. subtype: the semantic under which the value
    // is bound (a light member 18..28 for a whole light, else the parameter's own, or 255).
    bool bindParameter(SMaterialParameterDecl* parameter, u16 subtype, SMaterialTechniqueBuild* technique, u8 pass,
                       u16 shaderParameter, u32 stage);
    // Binds the shader parameter to a global parameter of the driver.
    bool bindGlobalParameter(u16 globalId, SMaterialTechniqueBuild* technique, u8 pass, u16 shaderParameter,
                             u32 stage);
    // Completes the renderer and registers it; returns its id (0xffff without build state).
    u16 endMaterialRenderer();

    // Whether the calling thread has a renderer under construction.
    bool isBuilding() const;
    // Passes of the calling thread's open technique so far (0 without one).
    u32 getOpenPassCount() const;

private:
    SMaterialRendererBuildState* getBuildState() const;
    void freeBuildState(SMaterialRendererBuildState* state);
    // Caller holds the mutex.
    bool isRendererNameFree(const c8* name) const;
    void appendPass(SMaterialRendererBuildState& state, const boost::intrusive_ptr<IShader>& shader,
                    const SRenderState& renderState);
    void addPinkPass(SMaterialRendererBuildState& state);
    boost::intrusive_ptr<IShader> createPinkShader();
    bool bindShaderParameter(const SMaterialBindTarget& target, u16 subtype, SMaterialRenderPassBuild& pass, u16 index,
                             u32 stage);
    // Binds one shader parameter by its semantic; returns the material light counter.
    u32 bindAutomatically(SMaterialRenderPassBuild& pass, u16 index, u32 stage, u32 counter, u16 materialLightCount);
    bool isOwnTechnique(const SMaterialRendererBuildState& state, const SMaterialTechniqueBuild* technique) const;
    bool isOwnDecl(const SMaterialRendererBuildState& state, const SMaterialParameterDecl* decl) const;
    u16 finishRenderer(bool allowFallback);

    RendererTable m_renderers;
    IVideoDriver* m_driver;
    u16 m_builtInIds[EBR_COUNT];
    // Names of the renderers under construction on every thread: generated names avoid them.
    std::multiset<std::string> m_namesInProgress;
    // Held while a build begins and around every table access (builds run on several threads).
    mutable thread::CMutex m_mutex;
};

} // namespace zorvik::video
