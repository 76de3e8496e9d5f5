// The state of a renderer under construction, kept per thread in that thread's process-buffer
// heap (fall-back to the general heap on) and freed in one sweep by endMaterialRenderer.
#pragma once

#include "CMaterialScratchMemory.h"
#include "SSharedString.h"
#include "video/CMaterialRenderer.h"
#include "video/SRenderState.h"

#include <boost/intrusive_ptr.hpp>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zorvik::video {

class CMaterialRendererManager;
class IShader;

template <typename T>
struct SBuildAllocator {
    using value_type = T;
    SBuildAllocator() noexcept = default;
    template <typename U>
    SBuildAllocator(const SBuildAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(detail::allocScratch(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { detail::releaseScratch(p); }
    template <typename U>
    bool operator==(const SBuildAllocator<U>&) const noexcept { return true; }
    template <typename U>
    bool operator!=(const SBuildAllocator<U>&) const noexcept { return false; }
};

template <typename T>
using BuildVector = std::vector<T, SBuildAllocator<T>>;
using BuildString = std::basic_string<c8, std::char_traits<c8>, SBuildAllocator<c8>>;

// A declared renderer parameter.
struct SMaterialParameterDecl {
    core::SSharedString Name;
    u16 Semantic = 255;
    u8 ValueType = 255;
    u8 SubID = 255;
    s32 ArraySize = -1;
    s32 Offset = -1;
    u16 Index = 0xFFFF;
    // Binding slots pointing at it.
    u32 UseCount = 0;
    // Set for each item the declaration left open (255 or -1).
    bool DeduceSemantic = false;
    bool DeduceValueType = false;
    bool DeduceArraySize = false;
};

// One slot per bindable shader parameter of a pass: unbound, a declaration, or a global id.
struct SParameterBinding {
    u8 Global = 0;
    u16 GlobalId = 0xFFFF;
    SMaterialParameterDecl* Decl = nullptr;

    bool isUnbound() const { return !Global && !Decl; }
};

struct SMaterialRenderPassBuild {
    SRenderState RenderState;
    boost::intrusive_ptr<IShader> Shader;
    BuildVector<SParameterBinding> Slots;
    u8 StateChanged = 1;
    u8 HashStale = 1;
    // The shader is a record of the pass's own (a keyed fixed-function record that a binding of
    // this pass re-typed was replaced by one).
    u8 OwnRecord = 0;
};

struct SMaterialTechniqueBuild {
    core::SSharedString Name;
    u8 PassCount = 0;
    BuildVector<SMaterialRenderPassBuild> Passes;
};

// A binding queued by the pink pass, applied by the next endTechnique.
struct SPendingBinding {
    SMaterialParameterDecl* Decl;
    u8 Pass;
    u16 Index;
};

struct CStringLess {
    bool operator()(const c8* a, const c8* b) const { return std::strcmp(a, b) < 0; }
};

struct SMaterialRendererBuildState {
    explicit SMaterialRendererBuildState(CMaterialRendererManager* owner) : Owner(owner) {}
    ~SMaterialRendererBuildState() {
        for (SMaterialParameterDecl* d : Decls) {
            d->~SMaterialParameterDecl();
            detail::releaseScratch(d);
        }
    }

    CMaterialRendererManager* Owner;
    BuildString RendererName;
    // Null while no technique is open.
    core::SSharedString TechniqueName;
    bool TechniqueOpen = false;
    SMaterialTechniqueBuild Techniques[CMaterialRenderer::MaxTechniques];
    u8 TechniqueCount = 0;
    // Passes of the open technique.
    BuildVector<SMaterialRenderPassBuild> OpenPasses;
    BuildVector<SPendingBinding> Pending;
    std::map<const c8*, SMaterialParameterDecl*, CStringLess,
             SBuildAllocator<std::pair<const c8* const, SMaterialParameterDecl*>>>
        DeclsByName;
    BuildVector<SMaterialParameterDecl*> Decls;
    u32 TotalSlots = 0;
};

} // namespace zorvik::video
