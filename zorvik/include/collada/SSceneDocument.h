// What a loaded scene file holds, as native records built by the reader. Cross-references are
// indices, checked on load; texts of the binary chunk are views into the loaded file's memory
// and live as long as the resource file that holds the document.
#pragma once

#include "video/SRenderState.h"
#include "zorvikTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace zorvik::collada {

// An image the file references: textures are made from it through the texture loader.
struct SSceneImage {
    std::string Id;
    std::string File;
};

// A parameter an effect declares for its renderer. Semantic 255, value type 255 or array size
// -1 are left to deduction by the renderer build.
struct SEffectParameter {
    std::string Name;
    u16 Semantic = 255;
    u8 ValueType = 255;
    s32 ArraySize = -1;
    // Default values, as numbers (converted to the renderer parameter's value type when built);
    // empty when the renderer's neutral value is kept.
    std::vector<f64> Default;
    // Image of a texture parameter's default; -1 none.
    s32 Image = -1;
};

// Binds a shader parameter of a pass (by name and stage) to an effect parameter or to a global
// parameter of the driver.
struct SEffectBinding {
    std::string ShaderParameter;
    u8 Stage = 0;
    // Index into the effect's parameters; -1 for a global binding.
    s32 Parameter = -1;
    // Name of the global parameter when Parameter is -1.
    std::string Global;
};

// A uniform of a GLSL program as the content tool read it from the sources: what a linked
// program would report (name, value type, array size).
struct SEffectUniform {
    std::string Name;
    u8 ValueType = 255;
    u32 ArraySize = 1;
};

struct SEffectShaderStage {
    // File name of the stage; the program is registered under both names and defines.
    std::string Name;
    std::string Defines;
    // The source when the file carries it; empty when the stage is read from the named file.
    std::string_view Text;
    bool HasText = false;
};

// What a pass draws with on one driver family.
struct SEffectPassProgram {
    bool Present = false;
    // Index into the effect's attribute lists; -1 binds streams by their own semantics.
    s32 AttributeList = -1;
    std::vector<SEffectBinding> Bindings;
};

// The programmable form of a pass (OpenGL ES 2.0).
struct SEffectPassGLSL : SEffectPassProgram {
    SEffectShaderStage Vertex;
    SEffectShaderStage Fragment;
    std::vector<SEffectUniform> Uniforms;
    std::vector<std::string> Attributes;
};

// The fixed-function form of a pass (OpenGL ES 1.1): the vertex-attribute word and the 17-word
// fragment block of the fixed-function shader state, as the fixed-function shader manager's
// createShader takes them.
struct SEffectPassFixed : SEffectPassProgram {
    static constexpr u32 FragmentWords = 17;
    u32 VertexWord = 0;
    u32 Fragment[FragmentWords] = {};
};

struct SEffectPass {
    video::SRenderState RenderState;
    SEffectPassGLSL GLSL;
    SEffectPassFixed Fixed;
};

struct SEffectTechnique {
    std::string Name;
    std::vector<SEffectPass> Passes;
};

// (slot, semantic) byte pairs: the attribute slot and the stream semantic that feeds it.
struct SEffectAttributeList {
    std::vector<u8> Pairs;
    u32 getPairCount() const { return static_cast<u32>(Pairs.size() / 2); }
};

struct SEffect {
    static constexpr u32 MaxTechniques = 16;
    static constexpr u32 MaxPasses = 255;

    std::string Name;
    std::vector<SEffectParameter> Params;
    std::vector<SEffectTechnique> Techniques;
    std::vector<SEffectAttributeList> AttributeLists;

    // Index of the parameter with the name, or -1.
    s32 findParameter(const char* name) const {
        for (size_t i = 0; i < Params.size(); ++i)
            if (Params[i].Name == name) return static_cast<s32>(i);
        return -1;
    }
    const SEffectTechnique* findTechnique(const char* name) const {
        for (const SEffectTechnique& t : Techniques)
            if (t.Name == name) return &t;
        return nullptr;
    }
};

// A value a material gives one parameter of its effect: numbers, or an image for a texture.
struct SSceneMaterialValue {
    u32 Parameter = 0;
    std::vector<f64> Values;
    s32 Image = -1;
};

struct SSceneMaterial {
    std::string Name;
    u32 Effect = 0;
    // Technique selected by name; empty keeps technique 0.
    std::string Technique;
    std::vector<SSceneMaterialValue> Values;
};

struct SSceneDocument {
    u32 Version = 0;
    std::vector<SSceneImage> Images;
    std::vector<SEffect> Effects;
    std::vector<SSceneMaterial> Materials;

    const SEffect* findEffect(const char* name) const {
        if (!name) return nullptr;
        for (const SEffect& e : Effects)
            if (e.Name == name) return &e;
        return nullptr;
    }
};

} // namespace zorvik::collada
