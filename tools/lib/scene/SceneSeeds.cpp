/*
 * Builds a set of named scene files in memory, some sound and many damaged on purpose, and can
 * write them to a directory. Each group starts from a JSON description held here as a literal,
 * which is parsed and compiled into a SceneFileWriter. The group's sound container comes first,
 * and its variants are made by editing a copy of the compiled document and wrapping it with the
 * unchanged binary chunk. Because the edits come after compilation, the damage reaches the file
 * without passing through the compiler. makeSceneFileSeeds makes the effect group itself and then
 * runs the scene, emitter, Collada emitter and force groups in turn.
 */
#include "scene/SceneSeeds.h"

#include "collada/SceneFileFormat.h"
#include "scene/EffectCompiler.h"
#include "scene/SceneCompiler.h"
#include "scene/SceneFileWriter.h"

#include <filesystem>
#include <fstream>

namespace qxtools::scene {

namespace {

// Effect source for the container and reference seeds. The first effect has both GLSL and
// fixed-function passes, four parameters, an image and an attribute list; the second is a bare
// fixed-function pass with 17 fragment words. makeSceneFileSeeds edits the compiled result by
// position, such as effects[1] or params[0], so reordering or removing entries here means checking
// those variants too.
const char kSampleSource[] = R"json({
  "images": [{"id": "checker", "file": "checker.png"}],
  "effects": [
    {
      "name": "Sample Textured",
      "params": [
        {"name": "texture0", "type": "sampler2D", "image": "checker"},
        {"name": "DiffuseColor", "type": "colorf", "semantic": "Diffuse Color", "default": [1, 0.5, 0.25, 1]},
        {"name": "Shift", "type": "float2", "default": [0.25, -0.5]},
        {"name": "Bones", "type": "auto"}
      ],
      "attributeLists": {"swapped": [["TexCoord0", "TexCoord1"], ["Position", "Position"]]},
      "techniques": [
        {"name": "Blend", "passes": [{
          "renderState": {"blend": true, "blendSrc": "Source Alpha", "blendDst": "1 - Source Alpha", "depthWrite": false},
          "glsl": {
            "vertex": {"name": "Sample.vsh", "source": "attribute highp vec4 Vertex;\nattribute vec2 TexCoord0;\nuniform mat4 WorldViewProjectionMatrix;\nuniform vec2 Shift;\nvarying vec2 vUV;\nvoid main()\n{\n    vUV = TexCoord0 + Shift;\n    gl_Position = WorldViewProjectionMatrix * Vertex;\n}\n"},
            "fragment": {"name": "Sample.fsh", "source": "#ifdef GL_ES\nprecision mediump float;\n#endif\nuniform sampler2D texture0;\nuniform vec4 DiffuseColor;\nvarying vec2 vUV;\nvoid main()\n{\n    gl_FragColor = texture2D(texture0, vUV) * DiffuseColor;\n}\n"},
            "attributes": "swapped"
          },
          "fixed": {
            "units": [{"EnvMode": "Modulate"}],
            "bindings": {"Texture0": "texture0", "Diffuse Color": "DiffuseColor", "Fog Color0": {"global": "FogColor0"}}
          }
        }]},
        {"name": "Lit", "passes": [{
          "renderState": {"cull": false, "fill": "Line"},
          "fixed": {"vertex": {"LightCount": 2, "FogMode": "Linear", "TexGen": ["Sphere Map"], "ColorGen": 7},
                    "units": [{"EnvMode": "Combine", "RGBMode": "Interpolate"}], "AlphaTestEnable": true, "AlphaFunc": "Greater"}
        }]}
      ]
    },
    {
      "name": "Sample Fixed",
      "techniques": [{"name": "Only", "passes": [{"fixed": {"vertexWord": 16, "fragment": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]}}]}]
    }
  ],
  "materials": [
    {"name": "Checker", "effect": "Sample Textured", "technique": "Lit",
     "values": {"DiffuseColor": [0.5, 0.5, 0.5, 1], "texture0": {"image": "checker"}}}
  ]
})json";

// Scene source with two meshes, a morpher, five nodes, two cameras, a light, eight animation
// channels and two clips. addSceneSeeds relies on the order: its variants treat the first channel,
// clip, camera and morpher as known entries. The root's rotation is a unit quaternion, as 0.6 *
// 0.6 + 0.8 * 0.8 = 1, so the zero rotation among the variants is a clear contrast.
const char kSceneSource[] = R"json({
  "effects": [{"name": "Flat", "params": [{"name": "DiffuseColor", "type": "colorf", "semantic": "Diffuse Color"}],
    "techniques": [{"name": "Default", "passes": [{"renderState": {},
    "glsl": {"vertex": {"name": "F.vsh", "source": "attribute vec4 Vertex;\nattribute vec4 Color;\nuniform mat4 WorldViewProjectionMatrix;\nuniform vec4 DiffuseColor;\nvarying vec4 c;\nvoid main() { c = Color * DiffuseColor; gl_Position = WorldViewProjectionMatrix * Vertex; }\n"},
             "fragment": {"name": "F.fsh", "source": "varying lowp vec4 c;\nvoid main() { gl_FragColor = c; }\n"}},
    "fixed": {"vertex": {"ShadeModel": "Smooth"}}}]}]}],
  "materials": [{"name": "Paint", "effect": "Flat"}],
  "meshes": [{"name": "Box", "box": [1, 2, 3], "color": [10, 20, 30, 255], "material": "Paint"},
             {"name": "Lines", "positions": [0, 0, 0, 1, 1, 1, 2, 0, 2], "primitives": [
               {"type": "lineStrip", "indices": [0, 1, 2]}, {"type": "triangles", "indices": [0, 2, 1], "material": "Paint"}]}],
  "morphers": [{"name": "Morph", "base": "Box", "targets": ["Lines"], "weights": [0.5]}],
  "nodes": [{"name": "Root", "userText": "text", "rotation": [0, 0.6, 0, 0.8], "children": [
              {"name": "Box", "mesh": "Box", "scale": [1, 2, 1]},
              {"name": "Lines", "mesh": "Lines", "visible": false},
              {"name": "Eye", "translation": [0, 0, 9], "camera": {"yfov": 1, "znear": 0.1, "zfar": 50}},
              {"name": "Ortho", "camera": {"type": "orthographic", "ymag": 4}},
              {"name": "Sun", "light": {"type": "directional"}}]}],
  "animation": {
    "channels": [
      {"target": "Box", "type": "translation", "times": [0, 500, 1000], "values": [0, 0, 0, 1, 2, 3, 0, 0, 0]},
      {"target": "Box", "type": "rotation", "times": [0, 1000], "values": [0, 0, 0, 1, 0, 0, 1, 0]},
      {"target": "Lines", "type": "visibility", "interpolation": "step", "times": [0, 300], "values": [0, 1]},
      {"target": "Morph", "type": "namedEntry", "subIndex": 0, "times": [0, 1000], "values": [0, 1]},
      {"target": "Paint", "type": "material", "times": [0, 1000], "values": [1, 1, 1, 1, 0, 0, 0, 1]},
      {"target": "Paint", "type": "materialParameter", "parameter": "DiffuseColor", "times": [0], "values": [1, 0, 0, 1]},
      {"target": "Paint", "type": "textureRotate", "parameter": "DiffuseColor", "times": [0, 10], "values": [0, 1]},
      {"target": "Box", "type": "matrix", "times": [2000], "values": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]}
    ],
    "clips": [{"id": "A", "start": 0, "end": 500}, {"id": "B", "start": 500, "end": 2000}]
  }
})json";

// Two emitters of the family used when no "family" is given: a billboard one at index 0 and a mesh
// one at index 1. addEmitterSeeds depends on that order, since the mesh index it damages belongs
// to the second. The sizes here are triples, while the Collada-family source below gives single
// numbers.
const char kParticleSource[] = R"json({
  "effects": [{"name": "Particle", "params": [{"name": "DiffuseColor", "type": "colorf", "semantic": "Diffuse Color"}],
    "techniques": [{"name": "Default", "passes": [{"renderState": {"blend": true, "blendSrc": "Source Alpha", "blendDst": "1 - Source Alpha", "depthWrite": false},
    "glsl": {"vertex": {"name": "P.vsh", "source": "attribute vec4 Vertex;\nattribute vec4 Color;\nuniform mat4 WorldViewProjectionMatrix;\nuniform vec4 DiffuseColor;\nvarying vec4 c;\nvoid main() { c = Color * DiffuseColor; gl_Position = WorldViewProjectionMatrix * Vertex; }\n"},
             "fragment": {"name": "P.fsh", "source": "varying lowp vec4 c;\nvoid main() { gl_FragColor = c; }\n"}},
    "fixed": {"vertex": {"ShadeModel": "Smooth"}}}]}]}],
  "materials": [{"name": "Smoke", "effect": "Particle"}, {"name": "Debris", "effect": "Particle"}],
  "meshes": [{"name": "Chip", "box": [0.2, 0.1, 0.3], "color": [200, 180, 160, 255]}],
  "emitters": [
    {"id": "Smoke", "EmitterType": 1, "RadiusLength": 0.5, "BirthRate": 30, "MaxParticles": 64, "Life": 2,
     "LifeVariation": 0.5, "TargetSize": [1, 1, 1], "SizeScale": [1, 1, 1], "Speed": 1.5, "SpeedScale": 1,
     "Direction": [0, 1, 0], "DirectionVariation": [0.3, 0, 0.3], "SpinTime": 45, "TextureSubDiviseH": 4,
     "TextureSubDiviseV": 2, "material": "Smoke", "orientation": {"mode": 1, "up": [0, 2, 0]}, "forces": ["Wind"]},
    {"id": "Chips", "kind": "mesh", "mesh": "Chip", "EmitterType": 0, "Width": 1, "Height": 0.5,
     "BirthRate": 20, "MaxParticles": 32, "MaxParticlesVariation": 4, "Life": 1.5, "TargetSize": [1, 1, 1],
     "SizeScale": [1, 1, 1], "Speed": 3, "SpeedScale": 1, "Direction": [0, 1, 0], "SpinTime": 180,
     "SpinAxis": [0, 0, 1], "AlignUpToVelocity": true, "UpVector": [0, 1, 0], "material": "Debris"}
  ],
  "nodes": [{"name": "Effects", "children": [
    {"name": "SmokeNode", "translation": [0, 1, 0], "emitter": "Smoke"},
    {"name": "ChipsNode", "emitter": "Chips"},
    {"name": "Wind"}]}],
  "animation": {"channels": [
    {"target": "Smoke", "type": "color", "times": [0, 1000], "values": [1, 1, 1, 1, 0.2, 0.2, 0.2, 0]},
    {"name": "Smoke_particle_size_scale", "target": "SmokeSize", "type": "scaleX", "times": [0, 1000], "values": [0.5, 2]}]}
})json";

// Collada-family emitters: billboard sparks with a colour track, growth and fade, a given
// direction, spin and a force reference; mesh shards with random directions spinning about a
// given axis.
const char kColladaParticleSource[] = R"json({
  "effects": [{"name": "Particle", "params": [{"name": "DiffuseColor", "type": "colorf", "semantic": "Diffuse Color"}],
    "techniques": [{"name": "Default", "passes": [{"renderState": {"blend": true, "blendSrc": "Source Alpha", "blendDst": "1 - Source Alpha", "depthWrite": false},
    "glsl": {"vertex": {"name": "P.vsh", "source": "attribute vec4 Vertex;\nattribute vec4 Color;\nuniform mat4 WorldViewProjectionMatrix;\nuniform vec4 DiffuseColor;\nvarying vec4 c;\nvoid main() { c = Color * DiffuseColor; gl_Position = WorldViewProjectionMatrix * Vertex; }\n"},
             "fragment": {"name": "P.fsh", "source": "varying lowp vec4 c;\nvoid main() { gl_FragColor = c; }\n"}},
    "fixed": {"vertex": {"ShadeModel": "Smooth"}}}]}]}],
  "materials": [{"name": "Sparks", "effect": "Particle"}, {"name": "Shards", "effect": "Particle"}],
  "meshes": [{"name": "Shard", "box": [0.1, 0.1, 0.4], "color": [210, 200, 190, 255]}],
  "emitters": [
    {"id": "Sparks", "family": "collada", "EmitterType": 1, "RadiusLength": 0.3, "MaxParticles": 40, "BirthRate": 20,
     "Life": 1.5, "LifeVariation": 0.5, "TargetSize": 0.4, "SizeVariation": 0.2, "SizeGrowthTime": 0.2,
     "SizeFadeTime": 0.5, "Speed": 2, "SpeedVariation": 0.25, "Direction": [0, 1, 0], "DirectionVariation": 0.2,
     "AnimKeyMappingType": 1, "AnimLength": 1, "SpinTime": 0.5, "SpinPhase": 0.3, "material": "Sparks",
     "orientation": {"mode": 1, "up": [0, 1, 0]}, "forces": ["Gravity"]},
    {"id": "Shards", "family": "collada", "kind": "mesh", "mesh": "Shard", "EmitterType": 2, "RadiusLength": 0.5,
     "Height": 0.2, "MaxParticles": 24, "BirthRate": 12, "Life": 1, "TargetSize": 1, "Speed": 3,
     "DirectionVariation": 0.5, "SpinTime": 0.4, "SpinAxis": [0, 1, 0], "SpinAxisVariation": 0.1, "material": "Shards"}
  ],
  "nodes": [{"name": "Effects", "children": [
    {"name": "SparksNode", "translation": [0, 1, 0], "emitter": "Sparks"},
    {"name": "ShardsNode", "emitter": "Shards"},
    {"name": "Gravity"}]}],
  "animation": {"channels": [
    {"target": "Sparks", "type": "color", "times": [0, 1000], "values": [1, 1, 0.6, 1, 0.8, 0.1, 0, 0]}]}
})json";

// Force nodes of the three kinds under one node, named by emitters of both families: the smoke
// by another case of the id and by a node without force children, the sparks twice; channels of
// particle properties and a clip.
const char kForceSource[] = R"json({
  "effects": [{"name": "Particle", "params": [{"name": "DiffuseColor", "type": "colorf", "semantic": "Diffuse Color"}],
    "techniques": [{"name": "Default", "passes": [{"renderState": {"blend": true, "blendSrc": "Source Alpha", "blendDst": "1 - Source Alpha", "depthWrite": false},
    "glsl": {"vertex": {"name": "P.vsh", "source": "attribute vec4 Vertex;\nuniform mat4 WorldViewProjectionMatrix;\nvoid main() { gl_Position = WorldViewProjectionMatrix * Vertex; }\n"},
             "fragment": {"name": "P.fsh", "source": "void main() { gl_FragColor = vec4(1.0); }\n"}},
    "fixed": {"vertex": {"ShadeModel": "Smooth"}}}]}]}],
  "materials": [{"name": "Smoke", "effect": "Particle"}],
  "emitters": [
    {"id": "Smoke", "EmitterType": 1, "RadiusLength": 0.2, "BirthRate": 20, "MaxParticles": 64, "Life": 1.5,
     "TargetSize": [0.5, 0.5, 0.5], "SizeScale": [1, 1, 1], "Speed": 2, "SpeedScale": 1, "Direction": [0, 1, 0],
     "material": "Smoke", "forces": ["forces", "Empty"]},
    {"id": "Sparks", "family": "collada", "EmitterType": 1, "RadiusLength": 0.2, "MaxParticles": 64, "BirthRate": 20,
     "Life": 1.5, "TargetSize": 0.3, "Speed": 2, "Direction": [0, 1, 0], "DirectionVariation": 0.1,
     "material": "Smoke", "forces": ["Forces", "Forces"]}
  ],
  "forces": [
    {"name": "Pull", "kind": "gravity", "strength": 0.0098, "decay": 0, "type": 0},
    {"name": "Breeze", "kind": "wind", "strength": 0.001, "decay": 0.1, "type": 1, "turbulence": 0.5,
     "frequency": 2, "scale": 3},
    {"name": "Floor", "kind": "deflector", "bounce": 0.6, "variation": 0.2, "chaos": 0.1, "friction": 0.3,
     "inheritVelocity": 0.5, "width": 4, "length": 4}
  ],
  "nodes": [{"name": "Effects", "children": [
    {"name": "SmokeNode", "translation": [0, 1, 0], "emitter": "Smoke"},
    {"name": "SparksNode", "emitter": "Sparks"},
    {"name": "Forces", "children": [{"name": "Pull", "force": "Pull"}, {"name": "Breeze", "force": "Breeze", "translation": [0, 3, 0]},
                                    {"name": "Floor", "force": "Floor", "translation": [0, 2, 0]}]},
    {"name": "Empty"}]}],
  "animation": {"channels": [
    {"target": "Smoke", "type": "birthRate", "times": [0, 500, 1000], "values": [20, 60, 5]},
    {"target": "sparks", "type": "speed", "times": [0, 1000], "values": [2, 4]},
    {"target": "Smoke", "type": "directionX", "times": [0, 1000], "values": [0, 1]}],
   "clips": [{"id": "Puff", "start": 0, "end": 1000}]}
})json";

Json::Value parse(const std::string& text) {
    Json::Value v;
    parseJsonText(text, v, nullptr);
    return v;
}

// Overwrites four bytes in place, low byte first, so 0xFFFFFFF0 is stored as F0 FF FF FF. The
// string keeps its size, and at + 4 must not pass its end. The calls below patch the header words
// at 8 (JSON length) and 12 (binary length), which buildSceneContainer would otherwise fill with
// the true sizes.
void putWord(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

// This and the next four functions return string literals with static storage: the pointers stay
// valid for the whole run and must not be freed.
const char* sampleEffectSource() { return kSampleSource; }

const char* sampleSceneSource() { return kSceneSource; }

const char* sampleParticleSource() { return kParticleSource; }

const char* sampleColladaParticleSource() { return kColladaParticleSource; }

const char* sampleForceSource() { return kForceSource; }

namespace {

// Scene content and its damaged variants.
bool addSceneSeeds(std::vector<std::pair<std::string, std::string>>& out, std::string* error) {
    // The writer has to outlive the variant calls, because binary below is a reference into it.
    SceneFileWriter writer;
    if (!compileSceneSource(parse(kSceneSource), ".", writer, error)) return false;
    const std::string& binary = writer.binary();
    const uint32_t version = zorvik::collada::kSceneFileVersion;
    out.emplace_back("scene.bdae", writer.finish());
    // A copy of the compiled document, taken once and left unchanged as the starting point of each
    // variant.
    const Json::Value doc = writer.document();
    // Works on a fresh copy, so damage does not pile up from one variant to the next. The
    // container is rebuilt afterwards, which gives it a correct header: the fault lies in the JSON
    // alone. Non-const operator[] of Json::Value creates a missing member instead of failing, so a
    // path that no longer matches the compiler's output adds a stray member and leaves the
    // intended one untouched.
    auto variant = [&](const char* name, auto&& change) {
        Json::Value v = doc;
        change(v);
        out.emplace_back(name, buildSceneContainer(sceneJsonText(v), binary, version));
    };
    // Index 3 lies after the node's own index 0, which breaks a parent-before-child order.
    variant("scene_parent_forward.bdae", [&](Json::Value& v) { v["nodes"][0]["parent"] = 3; });
    // The source declares two meshes, so 40 is far outside.
    variant("scene_payload_out_of_range.bdae", [&](Json::Value& v) { v["nodes"][1]["mesh"] = 40; });
    // A quaternion of length zero names no rotation, and normalizing it would divide by zero.
    variant("scene_zero_rotation.bdae", [&](Json::Value& v) {
        Json::Value& r = v["nodes"][0]["rotation"];
        r = Json::Value(Json::arrayValue);
        for (int i = 0; i < 4; ++i) r.append(0);
    });
    // Lowers the vertex count alone; the index bytes in the binary chunk stay as compiled and can
    // still name higher vertices.
    variant("scene_index_past_vertices.bdae", [&](Json::Value& v) { v["geometries"][0]["vertexCount"] = 3; });
    // Moves the start by 2 and keeps the length, so an offset that was a multiple of 4 now leaves
    // a remainder of 2.
    variant("scene_data_unaligned.bdae", [&](Json::Value& v) {
        v["geometries"][0]["data"]["offset"] = v["geometries"][0]["data"]["offset"].asUInt() + 2;
    });
    variant("scene_source_past_stride.bdae", [&](Json::Value& v) { v["geometries"][0]["sources"][0]["offset"] = 40; });
    // 0x7FFFFFF0 is 16 below 2^31: it still fits a signed 32-bit integer, but adding an offset of
    // 16 or more in that type would overflow.
    variant("scene_indices_outside.bdae",
            [&](Json::Value& v) { v["geometries"][0]["primitives"][0]["indices"]["length"] = 0x7FFFFFF0u; });
    // Asks for 67108864 while the index range keeps its compiled length, so the count and the
    // bytes behind it disagree.
    variant("scene_count_huge.bdae", [&](Json::Value& v) { v["geometries"][0]["primitives"][0]["count"] = 1u << 26; });
    // The first channel of the source is a translation with 3 keys of 3 values, 9 in all. Four
    // components per key would need 12.
    variant("scene_keys_mismatch.bdae", [&](Json::Value& v) { v["animation"]["channels"][0]["components"] = 4; });
    variant("scene_bad_type.bdae", [&](Json::Value& v) { v["animation"]["channels"][1]["type"] = 0; });
    // The first clip of the source ends at 500, well before this start.
    variant("scene_clip_backwards.bdae", [&](Json::Value& v) { v["animation"]["clips"][0]["start"] = 99999; });
    // Puts the far plane at 0.001, in front of the near plane of 0.1 that the source gives its
    // first camera.
    variant("scene_camera_planes.bdae", [&](Json::Value& v) { v["cameras"][0]["zfar"] = 0.001; });
    // Adds a complete sprite record first, so that the list is not empty and the node's index is
    // what is wrong. The source declares no sprites, which leaves the appended one at index 0
    // while the node asks for 3. The node's kind is switched as well, so that the sprite index is
    // the payload it names.
    variant("scene_sprite_out_of_range.bdae", [&](Json::Value& v) {
        Json::Value sprite(Json::objectValue);
        sprite["name"] = "glow";
        sprite["width"] = 2.0;
        sprite["spinRate"] = 0.5;
        sprite["valueA"] = 7;
        sprite["flag"] = true;
        v["sprites"].append(sprite);
        v["nodes"][1]["kind"] = "sprite";
        v["nodes"][1]["sprite"] = 3;
    });
    // Again an index past the two meshes of the source, this time reached through a morph target.
    variant("scene_morpher_target.bdae", [&](Json::Value& v) { v["morphers"][0]["targets"][0] = 12; });
    // Switches the geometry to one data range per source. Each source receives a copy of the whole
    // shared range, so the ranges still lie inside the binary chunk and no new bytes are needed.
    variant("scene_non_interleaved.bdae", [&](Json::Value& v) {
        Json::Value& g = v["geometries"][0];
        g["interleaved"] = false;
        for (Json::Value& source : g["sources"]) source["data"] = g["data"];
    });
    return true;
}

// Particle emitters of both kinds and their damaged variants.
bool addEmitterSeeds(std::vector<std::pair<std::string, std::string>>& out, std::string* error) {
    // Same scheme as addSceneSeeds with its own writer, so offsets and indices of this group have
    // nothing to do with those of the others.
    SceneFileWriter writer;
    if (!compileSceneSource(parse(kParticleSource), ".", writer, error)) return false;
    const std::string& binary = writer.binary();
    const uint32_t version = zorvik::collada::kSceneFileVersion;
    out.emplace_back("particles.bdae", writer.finish());
    const Json::Value doc = writer.document();
    auto variant = [&](const char* name, auto&& change) {
        Json::Value v = doc;
        change(v);
        out.emplace_back(name, buildSceneContainer(sceneJsonText(v), binary, version));
    };
    // A count below zero turns into a huge one if it is read as unsigned.
    variant("emitter_negative_count.bdae", [&](Json::Value& v) { v["emitters"][0]["MaxParticles"] = -3; });
    // Leaves MaxParticles at the source's 32 and raises the variation, so a check of the base
    // count alone would not notice the total.
    variant("emitter_count_over_limit.bdae", [&](Json::Value& v) { v["emitters"][1]["MaxParticlesVariation"] = 20000; });
    // 1e300 is a finite double and valid JSON, but it lies beyond the float range of about 3.4e38.
    // A check for finite values has to come after the narrowing, or compare against the float
    // limit before it.
    variant("emitter_huge_number.bdae", [&](Json::Value& v) { v["emitters"][0]["Speed"] = 1e300; });
    variant("emitter_unknown_kind.bdae", [&](Json::Value& v) { v["emitters"][0]["kind"] = "ribbon"; });
    // For a mesh emitter the compiled index sits under "render", not beside "kind" as in the
    // source. The source has a single mesh, so 0 is the valid index.
    variant("emitter_mesh_out_of_range.bdae", [&](Json::Value& v) { v["emitters"][1]["render"]["mesh"] = 5; });
    variant("emitter_material_out_of_range.bdae", [&](Json::Value& v) { v["emitters"][0]["material"] = 9; });
    // With two emitters the valid indices are 0 and 1, so 2 is the first one past the end and
    // catches a comparison that is off by one.
    variant("emitter_node_out_of_range.bdae", [&](Json::Value& v) { v["nodes"][1]["emitter"] = 2; });
    // The source divides the texture 4 by 2; a zero here is a zero divisor for code that works out
    // a cell size or a cell row.
    variant("emitter_flip_book_zero.bdae", [&](Json::Value& v) { v["emitters"][0]["TextureSubDiviseV"] = 0; });
    // Removes the cap from both emitters and raises their birth rates. If rate and life share a
    // time unit, the first would hold about 5000 * 2 = 10000 particles and the second about 3000 *
    // 1.5 = 4500, so a limit has to come from somewhere other than MaxParticles.
    variant("emitter_uncapped.bdae", [&](Json::Value& v) {
        v["emitters"][0]["MaxParticles"] = 0;
        v["emitters"][0]["BirthRate"] = 5000;
        v["emitters"][1]["MaxParticles"] = 0;
        v["emitters"][1]["BirthRate"] = 3000;
    });
    return true;
}

// Collada-family emitters of both kinds and their damaged variants.
bool addColladaEmitterSeeds(std::vector<std::pair<std::string, std::string>>& out, std::string* error) {
    SceneFileWriter writer;
    if (!compileSceneSource(parse(kColladaParticleSource), ".", writer, error)) return false;
    const std::string& binary = writer.binary();
    const uint32_t version = zorvik::collada::kSceneFileVersion;
    out.emplace_back("collada_particles.bdae", writer.finish());
    const Json::Value doc = writer.document();
    auto variant = [&](const char* name, auto&& change) {
        Json::Value v = doc;
        change(v);
        out.emplace_back(name, buildSceneContainer(sceneJsonText(v), binary, version));
    };
    variant("collada_negative_count.bdae", [&](Json::Value& v) { v["emitters"][0]["MaxParticles"] = -1; });
    // Exceeds the count directly through MaxParticles, where the other family's seed goes through
    // the variation.
    variant("collada_count_over_limit.bdae", [&](Json::Value& v) { v["emitters"][1]["MaxParticles"] = 20000; });
    variant("collada_huge_number.bdae", [&](Json::Value& v) { v["emitters"][0]["SizeFadeTime"] = 1e300; });
    // The compiled key is "direction" in lower case, unlike "Direction" in the source, and JSON
    // names are case-sensitive. Resizing cuts the array to its first three numbers, so a reader
    // that expects more has to check the size before indexing.
    variant("collada_direction_short.bdae", [&](Json::Value& v) { v["emitters"][0]["direction"].resize(3); });
    // Takes the member away altogether, which a reader may handle on a different path from an
    // array that is too short.
    variant("collada_direction_missing.bdae", [&](Json::Value& v) { v["emitters"][0].removeMember("direction"); });
    // The second emitter has a DirectionVariation but no Direction in the source, so this cuts the
    // array of the other direction form, down to one number.
    variant("collada_variation_short.bdae", [&](Json::Value& v) { v["emitters"][1]["direction"].resize(1); });
    // Two numbers cannot hold the three components of an axis.
    variant("collada_spin_axis_short.bdae", [&](Json::Value& v) { v["emitters"][1]["spinAxis"].resize(2); });
    variant("collada_unknown_kind.bdae", [&](Json::Value& v) { v["emitters"][0]["kind"] = "ribbon"; });
    // Gives this family the three-number size that the other one uses; its own source has the
    // single number 0.4 here.
    variant("collada_vector_size.bdae", [&](Json::Value& v) {
        Json::Value size(Json::arrayValue);
        for (int i = 0; i < 3; ++i) size.append(1);
        v["emitters"][0]["TargetSize"] = size;
    });
    // Puts unlisted selector values into both emitters within one file, one of them negative, so a
    // reader that uses them as a table index or in a switch meets values on both sides of the
    // range.
    variant("collada_other_kinds.bdae", [&](Json::Value& v) {
        v["emitters"][0]["directionKind"] = 7;
        v["emitters"][0]["EmitterType"] = -4;
        v["emitters"][1]["SpinAxisType"] = 9;
    });
    // Same rates as in emitter_uncapped.bdae, here with lives of 1.5 and 1.
    variant("collada_uncapped.bdae", [&](Json::Value& v) {
        v["emitters"][0]["MaxParticles"] = 0;
        v["emitters"][0]["BirthRate"] = 5000;
        v["emitters"][1]["MaxParticles"] = 0;
        v["emitters"][1]["BirthRate"] = 3000;
    });
    return true;
}

// Force records of the three kinds with particle channels, and their damaged variants.
bool addForceSeeds(std::vector<std::pair<std::string, std::string>>& out, std::string* error) {
    SceneFileWriter writer;
    if (!compileSceneSource(parse(kForceSource), ".", writer, error)) return false;
    const std::string& binary = writer.binary();
    const uint32_t version = zorvik::collada::kSceneFileVersion;
    out.emplace_back("forces.bdae", writer.finish());
    const Json::Value doc = writer.document();
    auto variant = [&](const char* name, auto&& change) {
        Json::Value v = doc;
        change(v);
        out.emplace_back(name, buildSceneContainer(sceneJsonText(v), binary, version));
    };
    // Changes just the first character class of the reference: the name is still Forces, but it
    // follows "@" where the dangling seeds below use "#".
    variant("force_other_prefix.bdae", [&](Json::Value& v) { v["emitters"][1]["forces"][0] = "@Forces"; });
    variant("force_huge_number.bdae", [&](Json::Value& v) { v["forces"][0]["strength"] = 1e300; });
    // This and the next seed take the deflector's friction of 0.3 to either side of the span from
    // 0 to 1.
    variant("force_friction_above_one.bdae", [&](Json::Value& v) { v["forces"][2]["friction"] = 1.5; });
    variant("force_friction_negative.bdae", [&](Json::Value& v) { v["forces"][2]["friction"] = -0.25; });
    // A kind that is present but unknown; the next seed drops the member, so the two cases can be
    // told apart.
    variant("force_unknown_kind.bdae", [&](Json::Value& v) { v["forces"][1]["kind"] = "vortex"; });
    variant("force_no_kind.bdae", [&](Json::Value& v) { v["forces"][1].removeMember("kind"); });
    // A fraction where the source has the whole number 0. Converting it to an integer without a
    // type check would quietly give 0 again.
    variant("force_type_float.bdae", [&](Json::Value& v) { v["forces"][0]["type"] = 0.5; });
    // Text in place of a number: asking jsoncpp for the numeric value of such a string raises an
    // error, so the type has to be tested first.
    variant("force_text_value.bdae", [&](Json::Value& v) { v["forces"][2]["width"] = "wide"; });
    // Finds the force nodes by their kind instead of by position, so the seed does not depend on
    // how nested nodes are ordered in the compiled list. The source has three forces with indices
    // 0 to 2, which makes 3 the first one outside.
    variant("force_node_out_of_range.bdae", [&](Json::Value& v) {
        for (Json::Value& n : v["nodes"])
            if (n["kind"] == "force") n["force"] = 3;
    });
    // The second channel of the source animates a particle property, speed, so the unknown number
    // lands on a channel aimed at an emitter.
    variant("force_unknown_particle_type.bdae", [&](Json::Value& v) { v["animation"]["channels"][1]["type"] = 99; });
    // Combines a reference with nothing after the prefix, a reference to a name no node in the
    // source has, and a negative type. The first tests code that takes the text after the prefix
    // without checking that there is any.
    variant("force_dangling_references.bdae", [&](Json::Value& v) {
        v["emitters"][0]["forces"][0] = "#";
        v["emitters"][1]["forces"][0] = "#Nobody";
        v["forces"][0]["type"] = -7;
    });
    return true;
}

} // namespace

bool makeSceneFileSeeds(std::vector<std::pair<std::string, std::string>>& out, std::string* error) {
    SceneFileWriter writer;
    if (!compileEffectSource(parse(kSampleSource), ".", writer, error)) return false;
    // Both good and json come from sceneJsonText over the same document, so json.size() equals the
    // length in good's header. The byte patches below depend on that.
    const std::string good = writer.finish();
    const std::string json = sceneJsonText(writer.document());
    const std::string& binary = writer.binary();
    const uint32_t version = zorvik::collada::kSceneFileVersion;
    // Cleared once the effect source has compiled, so a failure there leaves the caller's list
    // untouched. If a later group fails, the list keeps the seeds made up to that point.
    out.clear();
    out.emplace_back("sample.bdae", good);
    out.emplace_back("empty_document.bdae", buildSceneContainer("{}", "", version));
    // Adds to the low half of the version word and so leaves the high half alone, whereas
    // major_2.bdae sets the high half to 2 and the low half to 0.
    out.emplace_back("newer_minor.bdae", buildSceneContainer(json, binary, version + 7));

    // Container damage.
    out.emplace_back("short_header.bdae", good.substr(0, 10));
    // Cuts the end of the file while the header still states the full lengths.
    out.emplace_back("truncated.bdae", good.substr(0, good.size() - 7));
    // The five extra bytes are not covered by either length in the header.
    out.emplace_back("trailing_bytes.bdae", good + std::string(5, 'x'));
    std::string bytes = good;
    bytes[0] = 'X';
    out.emplace_back("bad_magic.bdae", bytes);
    out.emplace_back("major_2.bdae", buildSceneContainer(json, binary, 2u << 16));
    // Starts again from the sound bytes before each patch, so a file carries one kind of damage.
    bytes = good;
    putWord(bytes, 8, static_cast<uint32_t>(json.size() + 100));
    out.emplace_back("json_length_past_end.bdae", bytes);
    bytes = good;
    // Adding the 16-byte header to this length gives exactly 2^32, which is 0 in 32 bits. A bounds
    // check done in that width would accept it.
    putWord(bytes, 8, 0xFFFFFFF0u);
    out.emplace_back("json_length_huge.bdae", bytes);
    bytes = good;
    putWord(bytes, 12, static_cast<uint32_t>(binary.size() + 64));
    out.emplace_back("binary_length_past_end.bdae", bytes);
    bytes = good;
    // Padding exists when the JSON does not end on a 16-byte boundary. With 37 bytes of JSON the
    // text ends at 16 + 37 = 53 and byte 53 is the first padding byte, which becomes 1 instead of
    // 0. With a length that is a multiple of 16 that byte would belong to the binary chunk, so the
    // seed is left out and the list is one shorter.
    if (json.size() % 16) {
        bytes[16 + json.size()] = 1;
        out.emplace_back("dirty_padding.bdae", bytes);
    }

    // JSON damage.
    out.emplace_back("bad_json.bdae", buildSceneContainer("{\"effects\": [", binary, version));
    out.emplace_back("json_not_object.bdae", buildSceneContainer("[1, 2, 3]", binary, version));
    out.emplace_back("duplicate_keys.bdae", buildSceneContainer("{\"effects\": [], \"effects\": []}", binary, version));
    // Well-formed JSON with 200 arrays inside an object, 201 levels in all, aimed at depth limits
    // and at recursive parsers.
    out.emplace_back(
        "deep_nesting.bdae",
        buildSceneContainer("{\"x\": " + std::string(200, '[') + std::string(200, ']') + "}", binary, version));

    // Reference damage, made from the sound document.
    const Json::Value doc = writer.document();
    // Same helper as in the group functions above, over the effect document.
    auto variant = [&](const char* name, auto&& change) {
        Json::Value v = doc;
        change(v);
        out.emplace_back(name, buildSceneContainer(sceneJsonText(v), binary, version));
    };
    // The offset equals the size of the chunk, so the range begins exactly at its end, and its
    // unchanged length takes it past. A check of the offset alone with "greater than" would let it
    // through.
    variant("text_range_outside.bdae", [&](Json::Value& v) {
        v["effects"][0]["techniques"][0]["passes"][0]["glsl"]["vertex"]["text"]["offset"] =
            static_cast<Json::UInt>(binary.size());
    });
    // In 32 bits, offset + 0xFFFFFFFF comes out as offset - 1: from offset 100 the end would be
    // 99, which looks as if it were inside. Comparing the length with size - offset avoids the
    // wrap.
    variant("text_range_wraps.bdae", [&](Json::Value& v) {
        v["effects"][0]["techniques"][0]["passes"][0]["glsl"]["fragment"]["text"]["length"] = 0xFFFFFFFFu;
    });
    variant("material_effect_out_of_range.bdae", [&](Json::Value& v) { v["materials"][0]["effect"] = 9; });
    // The source writes material values as an object keyed by name; in the compiled document they
    // are an array of records that hold a parameter index. The effect has four parameters, so 40
    // names none.
    variant("material_parameter_out_of_range.bdae",
            [&](Json::Value& v) { v["materials"][0]["values"][0]["parameter"] = 40; });
    variant("image_out_of_range.bdae", [&](Json::Value& v) { v["effects"][0]["params"][0]["image"] = 3; });
    // Bindings are likewise edited as an array of records here, though the source writes them as
    // an object.
    variant("binding_out_of_range.bdae", [&](Json::Value& v) {
        v["effects"][0]["techniques"][0]["passes"][0]["fixed"]["bindings"][1]["parameter"] = 77;
    });
    // The source refers to its attribute list by the name "swapped"; the compiled pass uses an
    // index, and the effect has one list.
    variant("attribute_list_out_of_range.bdae",
            [&](Json::Value& v) { v["effects"][0]["techniques"][0]["passes"][0]["glsl"]["attributeList"] = 4; });
    // Removes the last of the 17 words, at index 16, leaving an array that is one short.
    variant("fragment_16_words.bdae", [&](Json::Value& v) {
        Json::Value& words = v["effects"][1]["techniques"][0]["passes"][0]["fixed"]["fragment"];
        Json::Value removed;
        words.removeIndex(16, &removed);
    });
    // Sixteen copies join the one technique already there, 17 in all. They are renamed T1 to T16
    // so that the count is at fault and not a repeated name. The copy is taken by value before
    // append, which may move the array's elements.
    variant("seventeen_techniques.bdae", [&](Json::Value& v) {
        Json::Value& techniques = v["effects"][1]["techniques"];
        for (int i = 1; i < 17; ++i) {
            Json::Value t = techniques[0];
            std::string name = "T";
            name += std::to_string(i);
            t["name"] = name;
            techniques.append(t);
        }
    });
    variant("name_not_string.bdae", [&](Json::Value& v) { v["effects"][0]["name"] = 12; });
    variant("params_not_array.bdae", [&](Json::Value& v) { v["effects"][0]["params"] = "none"; });
    // A word read as unsigned would turn -1 into 0xFFFFFFFF.
    variant("negative_word.bdae",
            [&](Json::Value& v) { v["effects"][1]["techniques"][0]["passes"][0]["fixed"]["vertexWord"] = -1; });
    // lineWidth is not set in the source pass, so this adds the member; the value again fits a
    // double but not a float.
    variant("huge_float.bdae", [&](Json::Value& v) {
        v["effects"][0]["techniques"][0]["passes"][0]["renderState"]["lineWidth"] = 1e300;
    });
    variant("duplicate_effect.bdae", [&](Json::Value& v) { v["effects"][1]["name"] = v["effects"][0]["name"]; });
    // This pass has a fixed-function part and no GLSL in the source, so removing "fixed" leaves
    // nothing to draw with.
    variant("pass_without_program.bdae", [&](Json::Value& v) {
        Json::Value& pass = v["effects"][1]["techniques"][0]["passes"][0];
        pass.removeMember("fixed");
    });
    variant("unknown_semantic.bdae", [&](Json::Value& v) { v["effects"][0]["params"][1]["semantic"] = 200; });
    // Adds one number to a value list that had the right length, so the count no longer fits the
    // parameter's type.
    variant("wrong_value_count.bdae", [&](Json::Value& v) { v["materials"][0]["values"][0]["values"].append(2); });
    // The explicit length of 3 is needed: built from the bare literal, the string would stop at
    // the zero byte and hold just "a". Code that passes the name on as a C string sees that
    // shorter name.
    variant("zero_in_name.bdae", [&](Json::Value& v) { v["effects"][0]["name"] = std::string("a\0b", 3); });
    // Runs the groups in this order and stops at the first that fails, so error comes from that
    // group.
    return addSceneSeeds(out, error) && addEmitterSeeds(out, error) && addColladaEmitterSeeds(out, error) &&
           addForceSeeds(out, error);
}

bool writeSceneFileSeeds(const std::string& dir, std::string* error) {
    std::vector<std::pair<std::string, std::string>> seeds;
    // Builds the whole list before touching the disk, so a compile failure writes nothing.
    if (!makeSceneFileSeeds(seeds, error)) return false;
    std::error_code ec;
    // The error code is not examined, as a directory that could not be made shows up below when
    // the first file fails to open.
    std::filesystem::create_directories(dir, ec);
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(std::filesystem::path(dir) / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // One test covers both a failed open and a failed write, since the stream keeps its
        // failure state. Files written before the failure stay in the directory.
        if (!out) {
            if (error) *error = "cannot write " + (std::filesystem::path(dir) / name).string();
            return false;
        }
    }
    return true;
}

} // namespace qxtools::scene
