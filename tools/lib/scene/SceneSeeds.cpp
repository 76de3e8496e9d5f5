#include "scene/SceneSeeds.h"

#include "collada/SceneFileFormat.h"
#include "scene/EffectCompiler.h"
#include "scene/SceneFileWriter.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace qxtools::scene {

namespace {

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

Json::Value parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    reader->parse(text.data(), text.data() + text.size(), &v, nullptr);
    return v;
}

void putWord(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

const char* sampleEffectSource() { return kSampleSource; }

bool makeSceneFileSeeds(std::vector<std::pair<std::string, std::string>>& out, std::string* error) {
    SceneFileWriter writer;
    if (!compileEffectSource(parse(kSampleSource), ".", writer, error)) return false;
    const std::string good = writer.finish();
    const std::string json = sceneJsonText(writer.document());
    const std::string& binary = writer.binary();
    const uint32_t version = zorvik::collada::kSceneFileVersion;
    out.clear();
    out.emplace_back("sample.bdae", good);
    out.emplace_back("empty_document.bdae", buildSceneContainer("{}", "", version));
    out.emplace_back("newer_minor.bdae", buildSceneContainer(json, binary, version + 7));

    // Container damage.
    out.emplace_back("short_header.bdae", good.substr(0, 10));
    out.emplace_back("truncated.bdae", good.substr(0, good.size() - 7));
    out.emplace_back("trailing_bytes.bdae", good + std::string(5, 'x'));
    std::string bytes = good;
    bytes[0] = 'X';
    out.emplace_back("bad_magic.bdae", bytes);
    out.emplace_back("major_2.bdae", buildSceneContainer(json, binary, 2u << 16));
    bytes = good;
    putWord(bytes, 8, static_cast<uint32_t>(json.size() + 100));
    out.emplace_back("json_length_past_end.bdae", bytes);
    bytes = good;
    putWord(bytes, 8, 0xFFFFFFF0u);
    out.emplace_back("json_length_huge.bdae", bytes);
    bytes = good;
    putWord(bytes, 12, static_cast<uint32_t>(binary.size() + 64));
    out.emplace_back("binary_length_past_end.bdae", bytes);
    bytes = good;
    if (json.size() % 16) {
        bytes[16 + json.size()] = 1;
        out.emplace_back("dirty_padding.bdae", bytes);
    }

    // JSON damage.
    out.emplace_back("bad_json.bdae", buildSceneContainer("{\"effects\": [", binary, version));
    out.emplace_back("json_not_object.bdae", buildSceneContainer("[1, 2, 3]", binary, version));
    out.emplace_back("duplicate_keys.bdae", buildSceneContainer("{\"effects\": [], \"effects\": []}", binary, version));
    out.emplace_back(
        "deep_nesting.bdae",
        buildSceneContainer("{\"x\": " + std::string(200, '[') + std::string(200, ']') + "}", binary, version));

    // Reference damage, made from the sound document.
    const Json::Value doc = writer.document();
    auto variant = [&](const char* name, auto&& change) {
        Json::Value v = doc;
        change(v);
        out.emplace_back(name, buildSceneContainer(sceneJsonText(v), binary, version));
    };
    variant("text_range_outside.bdae", [&](Json::Value& v) {
        v["effects"][0]["techniques"][0]["passes"][0]["glsl"]["vertex"]["text"]["offset"] =
            static_cast<Json::UInt>(binary.size());
    });
    variant("text_range_wraps.bdae", [&](Json::Value& v) {
        v["effects"][0]["techniques"][0]["passes"][0]["glsl"]["fragment"]["text"]["length"] = 0xFFFFFFFFu;
    });
    variant("material_effect_out_of_range.bdae", [&](Json::Value& v) { v["materials"][0]["effect"] = 9; });
    variant("material_parameter_out_of_range.bdae",
            [&](Json::Value& v) { v["materials"][0]["values"][0]["parameter"] = 40; });
    variant("image_out_of_range.bdae", [&](Json::Value& v) { v["effects"][0]["params"][0]["image"] = 3; });
    variant("binding_out_of_range.bdae", [&](Json::Value& v) {
        v["effects"][0]["techniques"][0]["passes"][0]["fixed"]["bindings"][1]["parameter"] = 77;
    });
    variant("attribute_list_out_of_range.bdae",
            [&](Json::Value& v) { v["effects"][0]["techniques"][0]["passes"][0]["glsl"]["attributeList"] = 4; });
    variant("fragment_16_words.bdae", [&](Json::Value& v) {
        Json::Value& words = v["effects"][1]["techniques"][0]["passes"][0]["fixed"]["fragment"];
        Json::Value removed;
        words.removeIndex(16, &removed);
    });
    variant("seventeen_techniques.bdae", [&](Json::Value& v) {
        Json::Value& techniques = v["effects"][1]["techniques"];
        for (int i = 1; i < 17; ++i) {
            Json::Value t = techniques[0];
            t["name"] = "T" + std::to_string(i);
            techniques.append(t);
        }
    });
    variant("name_not_string.bdae", [&](Json::Value& v) { v["effects"][0]["name"] = 12; });
    variant("params_not_array.bdae", [&](Json::Value& v) { v["effects"][0]["params"] = "none"; });
    variant("negative_word.bdae",
            [&](Json::Value& v) { v["effects"][1]["techniques"][0]["passes"][0]["fixed"]["vertexWord"] = -1; });
    variant("huge_float.bdae", [&](Json::Value& v) {
        v["effects"][0]["techniques"][0]["passes"][0]["renderState"]["lineWidth"] = 1e300;
    });
    variant("duplicate_effect.bdae", [&](Json::Value& v) { v["effects"][1]["name"] = v["effects"][0]["name"]; });
    variant("pass_without_program.bdae", [&](Json::Value& v) {
        Json::Value& pass = v["effects"][1]["techniques"][0]["passes"][0];
        pass.removeMember("fixed");
    });
    variant("unknown_semantic.bdae", [&](Json::Value& v) { v["effects"][0]["params"][1]["semantic"] = 200; });
    variant("wrong_value_count.bdae", [&](Json::Value& v) { v["materials"][0]["values"][0]["values"].append(2); });
    variant("zero_in_name.bdae", [&](Json::Value& v) { v["effects"][0]["name"] = std::string("a\0b", 3); });
    return true;
}

bool writeSceneFileSeeds(const std::string& dir, std::string* error) {
    std::vector<std::pair<std::string, std::string>> seeds;
    if (!makeSceneFileSeeds(seeds, error)) return false;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(std::filesystem::path(dir) / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            if (error) *error = "cannot write " + (std::filesystem::path(dir) / name).string();
            return false;
        }
    }
    return true;
}

} // namespace qxtools::scene
