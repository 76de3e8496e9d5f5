// What a loaded scene file holds, as native records built by the reader. Cross-references are
// indices, checked on load; texts of the binary chunk are views into the loaded file's memory
// and live as long as the resource file that holds the document.
#pragma once

#include "scene/SSceneFileGeometry.h"
#include "scene/SSpinningSpriteRecord.h"
#include "video/SRenderState.h"
#include "zorvikTypes.h"

#include <cstring>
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

// A mesh: one geometry and the material record of each of its primitives (-1: none).
struct SSceneMesh {
    std::string Name;
    u32 Geometry = 0;
    std::vector<s32> Materials;
};

// Morph weights over meshes; the root node's named entries are made from these.
struct SSceneMorpher {
    std::string Name;
    u32 Base = 0;
    std::vector<u32> Targets;
    std::vector<f32> Weights;
};

enum E_SCENE_NODE_KIND : u8 { ESNK_NODE = 0, ESNK_MESH, ESNK_CAMERA, ESNK_LIGHT, ESNK_SPRITE, ESNK_EMITTER, ESNK_FORCE };

struct SSceneNodeRecord {
    // Index of the parent node (always before this one), -1 under the scene's root.
    s32 Parent = -1;
    u8 Kind = ESNK_NODE; // E_SCENE_NODE_KIND
    std::string Name;
    std::string Uid;
    std::string Sid;
    std::string UserText;
    bool HasUserText = false;
    f32 Translation[3] = {0.f, 0.f, 0.f};
    f32 Rotation[4] = {0.f, 0.f, 0.f, 1.f}; // quaternion X, Y, Z, W
    f32 Scale[3] = {1.f, 1.f, 1.f};
    // Index into meshes, cameras, lights, sprites, emitters or forces by kind; -1 for a plain node.
    s32 Payload = -1;
    bool Visible = true;
};

// A camera looks down its node's -Z axis with +Y up.
struct SSceneCamera {
    std::string Name;
    bool Orthographic = false;
    f32 YFov = 1.2566371f;  // radians, perspective
    f32 YMag = 1.f;         // half height, orthographic
    f32 Aspect = 0.f;       // 0: from the render target
    f32 ZNear = 1.f;
    f32 ZFar = 3000.f;
};

// A spinning sprite: a camera-facing quad rolled by its distance from the camera.
using SSceneSprite = scene::SSpinningSpriteRecord;

struct SSceneLight {
    std::string Name;
    u8 Type = 0; // video::E_LIGHT_TYPE
    f32 Ambient[4] = {0.f, 0.f, 0.f, 1.f};
    f32 Diffuse[4] = {1.f, 1.f, 1.f, 1.f};
    f32 Specular[4] = {1.f, 1.f, 1.f, 1.f};
    f32 Attenuation[3] = {1.f, 0.f, 0.f};
    f32 Radius = 3.4028235e38f;
    f32 InnerCone = 0.f;
    f32 OuterCone = 45.f;
    f32 Falloff = 2.f;
    bool CastShadows = true;
};

// The particle families an emitter record can belong to.
enum E_SCENE_EMITTER_FAMILY : u8 {
    // The particle-system manager's systems ('daeg' nodes).
    ESEF_PS = 0,
    // The Collada particle systems ('daep' nodes).
    ESEF_COLLADA = 1
};

// How an emitter's particles are drawn.
enum E_SCENE_EMITTER_KIND : u8 { ESEK_BILLBOARD = 0, ESEK_MESH = 1 };

// Billboard orientation settings of an emitter, written into the particle system's core.
struct SSceneEmitterBillboard {
    u8 HasOrientation = 0;
    // 0 along the velocity, 1 a fixed up axis, 2 fixed right and/or up axes.
    u8 OrientationMode = 0;
    u8 AxesInNodeSpace = 0;
    u8 HasRightAxis = 0;
    u8 HasUpAxis = 0;
    f32 RightAxis[3] = {1.f, 0.f, 0.f};
    f32 UpAxis[3] = {0.f, 1.f, 0.f};
};

// Mesh settings of an emitter: the mesh copied per particle and its up vector.
struct SSceneEmitterMesh {
    f32 UpVector[3] = {0.f, 1.f, 0.f};
    u8 AlignUpToVelocity = 0;
    u8 KeepAlignUpToVelocity = 0;
    // Index into the file's meshes (-1 none).
    s32 Mesh = -1;
};

// The values of a Collada-family emitter that the other family lacks or keeps in another form
// (scalar sizes and variations, direction and spin-axis data by kind). The shared fields of
// SSceneEmitter hold the rest: id, kind, render settings, EmitterType and Shape, MaxParticles,
// BirthRate, Life, LifeVariation, Speed, SpeedVariation, the four spin values, material, forces.
struct SSceneColladaEmitter {
    f32 TargetSize = 1.f;
    f32 SizeVariation = 0.f;
    f32 SizeGrowthTime = 0.f;
    f32 SizeFadeTime = 0.f;
    // 0 random directions, 1 DirectionValues x, y, z and variation, 2 only the variation
    // (DirectionValues[1]); other kinds write neither.
    s32 DirectionKind = 0;
    f32 DirectionValues[4] = {0.f, 0.f, 0.f, 0.f};
    f32 AnimOffset = 0.f;
    f32 AnimOffsetVariation = 0.f;
    s32 AnimKeyMappingType = 0;
    f32 AnimLength = 0.f;
    f32 AnimLengthVariation = 0.f;
    // 0 stands for 1.
    f32 AnimScaleMultiplier = 0.f;
    f32 AnimScaleMultiplierVariation = 0.f;
    // 0 random, 1 SpinAxisValues x, y, z and variation, 2 the velocity.
    s32 SpinAxisType = 0;
    f32 SpinAxisValues[4] = {0.f, 0.f, 0.f, 0.f};
};

// A particle emitter: the parameters a particle node transfers into its system, by the names of
// the system's properties. Byte fields are transferred as the integer value of the byte.
struct SSceneEmitter {
    // The node's unique id and the stem of its animation tracks' names.
    std::string Id;
    u8 Family = ESEF_PS; // E_SCENE_EMITTER_FAMILY
    // 0 box, 1 sphere, 2 cylinder; other values have no shape.
    s32 EmitterType = 0;
    // Shape values in the order the type reads them: box RadiusLength, Width, Height; sphere
    // RadiusLength; cylinder RadiusLength, Height.
    f32 Shape[3] = {2.f, 2.f, 2.f};
    f32 BirthRate = 1.f;
    f32 BirthRateVariation = 0.f;
    s32 MaxParticles = 1;
    s32 MaxParticlesVariation = 0;
    f32 Life = 0.f;
    f32 LifeVariation = 0.f;
    u8 Kind = ESEK_BILLBOARD; // E_SCENE_EMITTER_KIND
    SSceneEmitterBillboard Billboard;
    SSceneEmitterMesh MeshSettings;
    f32 TargetSize[3] = {0.f, 0.f, 0.f};
    f32 SizeVariation[3] = {0.f, 0.f, 0.f};
    f32 SizeScale[3] = {0.f, 0.f, 0.f};
    u8 SizeScaleOverLife = 0;
    f32 Speed = 0.f;
    f32 SpeedVariation = 0.f;
    f32 SpeedScale = 0.f;
    u8 SpeedScaleOverLife = 0;
    f32 Direction[3] = {0.f, 0.f, 0.f};
    f32 DirectionVariation[3] = {0.f, 0.f, 0.f};
    u8 StartAngleType = 0;
    u8 SpinKeepAlignedToMotion = 0;
    f32 SpinPhase = 0.f;
    f32 SpinPhaseVariation = 0.f;
    f32 SpinTime = 0.f;
    f32 SpinVariation = 0.f;
    f32 SpinScale = 0.f;
    u8 SpinScaleOverLife = 0;
    u8 SpinAxisType = 0;
    u8 SpinAxisInLocalSpace = 0;
    f32 SpinAxis[3] = {0.f, 0.f, 0.f};
    f32 SpinAxisVariation[3] = {0.f, 0.f, 0.f};
    f32 SpinPivotPoint[3] = {0.f, 0.f, 0.f};
    f32 MotionRandom = 0.f;
    f32 MotionRandomVariation = 0.f;
    f32 MotionRandomScale = 0.f;
    u8 MotionRandomScaleOverLife = 0;
    // Flip-book columns and rows (at least 1) and the random pick.
    u8 TextureSubDiviseH = 1;
    u8 TextureSubDiviseV = 1;
    u8 TextureSubDiviseRandomPick = 0;
    // Index into the file's materials (-1 none).
    s32 Material = -1;
    // Force nodes by unique id, each with one leading character the lookup skips.
    std::vector<std::string> Forces;
    // Family ESEF_COLLADA only.
    SSceneColladaEmitter Collada;
};

enum E_SCENE_FORCE_KIND : u8 { ESFK_GRAVITY = 0, ESFK_WIND = 1, ESFK_DEFLECTOR = 2 };

// A force record: the kind and its parameter array of 32-bit values, floats except the type entry
// (2) of gravity and wind, an integer. Gravity: strength, decay, type. Wind: strength, decay, type,
// turbulence, frequency, scale. Deflector: bounce, variation, chaos, friction, inheritVelocity,
// width, length.
struct SSceneForce {
    static constexpr u32 ParamCount = 7;
    u8 Kind = ESFK_GRAVITY; // E_SCENE_FORCE_KIND
    u32 Params[ParamCount] = {};

    f32 getFloat(u32 i) const {
        f32 f;
        std::memcpy(&f, &Params[i], 4);
        return f;
    }
    s32 getInt(u32 i) const { return static_cast<s32>(Params[i]); }
    void setFloat(u32 i, f32 f) { std::memcpy(&Params[i], &f, 4); }
    void setInt(u32 i, s32 v) { Params[i] = static_cast<u32>(v); }
};

// How a channel's value runs between two keys.
enum E_ANIMATION_INTERPOLATION : u8 {
    EAI_STEP = 0,   // the earlier key's value until the next key
    EAI_LINEAR = 1, // per component
    EAI_SLERP = 2   // quaternions (X, Y, Z, W), shortest arc
};

// What a channel drives (the target types of the binding). Node targets are found by unique id.
enum E_ANIMATION_TARGET_TYPE : u16 {
    EATT_TRANSLATION = 1,   // node translation, 3 values
    EATT_TRANSLATION_X = 2, // one component, 1 value
    EATT_TRANSLATION_Y = 3,
    EATT_TRANSLATION_Z = 4,
    EATT_ROTATION = 5,      // node rotation quaternion, 4 values
    EATT_SCALE = 9,         // node scale, 3 values
    EATT_SCALE_X = 10,
    EATT_SCALE_Y = 11,
    EATT_SCALE_Z = 12,
    EATT_VISIBILITY = 13,   // visible while the value is 0.5 or more, 1 value
    EATT_NAMED_ENTRY = 14,  // element SubIndex of a named entry (morph weight), 1 value
    EATT_ROOT_TRANSLATION = 15, // the root node's translation, 3 values
    EATT_ANIMATED_VALUE = 16,   // an animated node's value, 1 value
    EATT_MATRIX = 20,       // node relative transformation, 16 values
    EATT_COLOR = 25,        // RGBA in 0..1, sampled to a 32-bit colour
    EATT_MATERIAL = 26,     // a material's diffuse colour, 4 values
    EATT_MATERIAL_PARAMETER = 104, // a renderer parameter by name, 1 to 16 values
    EATT_TEXTURE_OFFSET_U = 105,   // texture transform of a texture parameter, 1 value each
    EATT_TEXTURE_OFFSET_V = 106,
    EATT_TEXTURE_ROTATE = 107,
    EATT_TEXTURE_SCALE_U = 108,
    EATT_TEXTURE_SCALE_V = 109,
    // Only for searches: any of the texture-transform types 105 to 109.
    EATT_ANY_TEXTURE_TRANSFORM = 256
};

struct SAnimationChannel {
    // Unique id of the target (node uid, named entry, material or particle node).
    std::string Target;
    // The exact name of the channel ("<target>/<type>" unless the file names it).
    std::string Name;
    u16 Type = EATT_TRANSLATION; // E_ANIMATION_TARGET_TYPE (1 to 109)
    // Component or element index (type 14); 255 when none.
    u8 SubIndex = 255;
    // Parameter name for types 104 to 109.
    std::string Parameter;
    u8 Interpolation = EAI_LINEAR; // E_ANIMATION_INTERPOLATION
    // Values per key (1 to 16).
    u8 Components = 1;
    // Key times in ms, non-decreasing; Values holds Components values per key.
    std::vector<u32> Times;
    std::vector<f32> Values;

    u32 getKeyCount() const { return static_cast<u32>(Times.size()); }
    const f32* getKeyValues(u32 key) const { return Values.data() + static_cast<size_t>(key) * Components; }
};

struct SAnimationClipRecord {
    std::string Id;
    u32 Start = 0;
    u32 End = 0;
};

struct SSceneDocument {
    u32 Version = 0;
    std::vector<SSceneImage> Images;
    std::vector<SEffect> Effects;
    std::vector<SSceneMaterial> Materials;
    std::vector<scene::SSceneFileGeometry> Geometries;
    std::vector<SSceneMesh> Meshes;
    std::vector<SSceneMorpher> Morphers;
    std::vector<SSceneNodeRecord> Nodes;
    std::vector<SSceneCamera> Cameras;
    std::vector<SSceneLight> Lights;
    std::vector<SSceneSprite> Sprites;
    std::vector<SSceneEmitter> Emitters;
    std::vector<SSceneForce> Forces;
    std::vector<SAnimationChannel> Channels;
    std::vector<SAnimationClipRecord> Clips;
    // Used when Clips is empty: the whole length of the channels unless the file says otherwise.
    SAnimationClipRecord DefaultClip;
    // Channels the document carries itself (0: the animation comes from elsewhere).
    u32 AnimationLibrary = 0;

    const SEffect* findEffect(const char* name) const {
        if (!name) return nullptr;
        for (const SEffect& e : Effects)
            if (e.Name == name) return &e;
        return nullptr;
    }
};

} // namespace zorvik::collada
