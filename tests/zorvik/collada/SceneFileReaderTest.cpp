// The scene-file container: what the writer library writes the reader reads back field by field,
// and damaged files are refused with one log line, never read out of range.
#include "zorvik/collada/SceneTestSupport.h"

#include "collada/CResFile.h"
#include "collada/CSceneFileReader.h"
#include "collada/SceneFileFormat.h"
#include "scene/SceneFileDump.h"
#include "scene/SceneSeeds.h"

#include <cstring>

// Everything below stays inside this file when unity builds join test files.
namespace scene_file_reader_test {

using namespace scenetest;
using namespace zorvik::collada;

namespace {

using SceneFileReader = SceneFixture;

// Touches each kind of field the effect sections have. References are written by name and stored
// as indices, so the order here fixes the numbers expected below: sky is image 0 and road 1;
// texture0 is parameter 0 and Tint 1. The second pass of "Day" gives its fixed-function words as
// plain numbers, next to the first one, which uses names.
const char kSource[] = R"json({
  "images": [{"id": "sky", "file": "textures/sky.png"}, {"id": "road", "file": "road.pvr"}],
  "effects": [{
    "name": "Road",
    "params": [
      {"name": "texture0", "type": "sampler2D", "image": "road"},
      {"name": "Tint", "type": "colorf", "semantic": "Color", "default": [0.5, 0.25, 1, 1]},
      {"name": "Bones", "type": "float4", "arraySize": 3},
      {"name": "Anything"}
    ],
    "attributeLists": {"lightmap": [["TexCoord0", "TexCoord1"], ["Position", "Position"]]},
    "techniques": [
      {"name": "Day", "passes": [
        {"renderState": {"blend": true, "blendSrc": "Source Alpha", "blendDst": "One", "depthFunc": "Less",
                         "cull": false, "lineWidth": 2.5, "blendColor": [1, 2, 3, 4]},
         "glsl": {"vertex": {"name": "Road.vsh", "source": "attribute vec4 Vertex;\nuniform mat4 wvp;\nvoid main() { gl_Position = wvp * Vertex; }\n"},
                  "fragment": {"name": "Road.fsh", "source": "precision mediump float;\nuniform sampler2D texture0;\nuniform vec4 Tint;\nvoid main() { gl_FragColor = texture2D(texture0, vec2(0.5)) * Tint; }\n"},
                  "vertexDefines": "#define A\n", "attributes": "lightmap",
                  "bindings": {"Tint": "Tint"}},
         "fixed": {"vertex": {"ShadeModel": "Smooth"}, "units": [{"EnvMode": "Modulate"}],
                   "bindings": {"Texture0": "texture0", "Fog Color0": {"global": "FogColor0", "stage": 1}}}},
        {"fixed": {"vertexWord": 7, "fragment": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,16]}}
      ]},
      {"name": "Night", "passes": [{"fixed": {}}]}
    ]
  }],
  "materials": [{"name": "Asphalt", "effect": "Road", "technique": "Night",
                 "values": {"Tint": [1, 1, 1, 0.5], "texture0": {"image": "sky"}}}]
})json";

// Works in two ways. Without an error pointer the document must parse, and a refusal fails the
// calling test; with one, the message is handed over and the caller judges it. The shader texts in
// the result are views into the given bytes, so those must outlive any use of the texts.
SSceneDocument read(const std::string& bytes, std::string* error = nullptr) {
    SSceneDocument doc;
    std::string e;
    const bool ok = parseSceneFile(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), doc, e);
    if (error) *error = e;
    EXPECT_TRUE(ok || error) << e;
    return doc;
}

// Turns a view into a string of its own for comparing and searching.
std::string text(std::string_view v) { return std::string(v); }

} // namespace

// Compiles kSource and compares what the reader returns with the numbers worked out from the
// source by hand, section by section.
TEST_F(SceneFileReader, ReadsBackEverySectionTheWriterWrote) {
    const std::string bytes = compileEffects(kSource);
    // Kept in a named variable for the whole test, because the shader texts checked below point
    // into it.
    const SSceneDocument doc = read(bytes);
    EXPECT_EQ(doc.Version, kSceneFileVersion);

    ASSERT_EQ(doc.Images.size(), 2u);
    EXPECT_EQ(doc.Images[0].Id, "sky");
    EXPECT_EQ(doc.Images[0].File, "textures/sky.png");
    EXPECT_EQ(doc.Images[1].File, "road.pvr");

    ASSERT_EQ(doc.Effects.size(), 1u);
    const SEffect& e = doc.Effects[0];
    EXPECT_EQ(e.Name, "Road");
    ASSERT_EQ(e.Params.size(), 4u);
    EXPECT_EQ(e.Params[0].Name, "texture0");
    EXPECT_EQ(e.Params[0].Semantic, video::ESPT_TEXTURE) << "a sampler is a texture";
    EXPECT_EQ(e.Params[0].ValueType, video::ESPVT_SAMPLER2D);
    // A typed parameter without an arraySize counts as one element. The parameter "Anything",
    // which has no type either, gets -1 instead, so undeclared and single stay apart.
    EXPECT_EQ(e.Params[0].ArraySize, 1);
    // The source says "road", the second image, so the stored index is 1. A parameter without an
    // image holds -1, since 0 is a valid index.
    EXPECT_EQ(e.Params[0].Image, 1);
    EXPECT_EQ(e.Params[1].Semantic, video::ESPT_COLOR);
    EXPECT_EQ(e.Params[1].ValueType, video::ESPVT_COLORF);
    EXPECT_EQ(e.Params[1].Default, (std::vector<f64>{0.5, 0.25, 1, 1}));
    EXPECT_EQ(e.Params[1].Image, -1);
    EXPECT_EQ(e.Params[2].ArraySize, 3);
    EXPECT_EQ(e.Params[2].Semantic, 255) << "left to deduction";
    // 255 marks a value type that the source did not give, as it does for the semantic above.
    EXPECT_EQ(e.Params[3].ValueType, 255);
    EXPECT_EQ(e.Params[3].ArraySize, -1);

    ASSERT_EQ(e.AttributeLists.size(), 1u);
    // The pairs are flattened into one list, two entries per pair. The closing 0, 0 is the pair of
    // Position with itself, as the position attribute is number 0.
    EXPECT_EQ(e.AttributeLists[0].Pairs, (std::vector<u8>{video::EVA_TEXCOORD0, video::EVA_TEXCOORD1, 0, 0}));

    ASSERT_EQ(e.Techniques.size(), 2u);
    EXPECT_EQ(e.Techniques[0].Name, "Day");
    EXPECT_EQ(e.Techniques[1].Name, "Night");
    ASSERT_EQ(e.Techniques[0].Passes.size(), 2u);

    const SEffectPass& p = e.Techniques[0].Passes[0];
    video::SRenderState state;
    // Clears the bits set by the constructor, so the flags hold just what the calls below put in.
    // Culling is off in the source and needs no call, because its bit is already zero.
    state.Flags = 0;
    state.setBlendEnable(true);
    state.setBlendSrc(video::EBLF_SRC_ALPHA);
    state.setBlendDst(video::EBLF_ONE);
    state.setDepthFunc(video::ECMP_LESS);
    // The source names neither the depth test, depth writing nor the shade mode. These three calls
    // spell out the defaults that the content tool fills in.
    state.setDepthTestEnable(true);
    state.setDepthWriteEnable(true);
    state.setShadeMode(1);
    state.BlendColor = video::SColor(1, 2, 3, 4);
    state.LineWidth = 2.5f;
    // Compares the whole state at once, so fields that the source does not mention must match the
    // defaults of a new SRenderState.
    EXPECT_EQ(p.RenderState, state);

    ASSERT_TRUE(p.GLSL.Present);
    EXPECT_EQ(p.GLSL.Vertex.Name, "Road.vsh");
    // The source gives defines for the vertex stage alone. The fragment stage must come back with
    // an empty string and not inherit them.
    EXPECT_EQ(p.GLSL.Vertex.Defines, "#define A\n");
    EXPECT_TRUE(p.GLSL.Vertex.HasText);
    EXPECT_EQ(text(p.GLSL.Vertex.Text), "attribute vec4 Vertex;\nuniform mat4 wvp;\nvoid main() { gl_Position = wvp * Vertex; }\n");
    EXPECT_EQ(p.GLSL.Fragment.Name, "Road.fsh");
    EXPECT_EQ(p.GLSL.Fragment.Defines, "");
    EXPECT_NE(text(p.GLSL.Fragment.Text).find("texture2D(texture0"), std::string::npos);
    // The texts are views into the file's bytes.
    EXPECT_GE(p.GLSL.Vertex.Text.data(), bytes.data());
    // Together with the line before, this pins both ends of the view inside the buffer. The end
    // may equal the buffer's end, since it is one past the last character.
    EXPECT_LE(p.GLSL.Vertex.Text.data() + p.GLSL.Vertex.Text.size(), bytes.data() + bytes.size());
    // The source has no list of uniforms; they are taken from the two shader texts in order of
    // appearance, vertex stage first: wvp, texture0, Tint. Their types follow the declarations, so
    // mat4 becomes FLOAT4X4 and vec4 becomes FLOAT4.
    ASSERT_EQ(p.GLSL.Uniforms.size(), 3u);
    EXPECT_EQ(p.GLSL.Uniforms[0].Name, "wvp");
    EXPECT_EQ(p.GLSL.Uniforms[0].ValueType, video::ESPVT_FLOAT4X4);
    EXPECT_EQ(p.GLSL.Uniforms[1].Name, "texture0");
    EXPECT_EQ(p.GLSL.Uniforms[2].ValueType, video::ESPVT_FLOAT4);
    EXPECT_EQ(p.GLSL.Attributes, (std::vector<std::string>{"Vertex"}));
    // The pass asks for "lightmap" by name and gets its position in the effect's attribute lists.
    // The fixed program further down names no list and holds -1.
    EXPECT_EQ(p.GLSL.AttributeList, 0);
    ASSERT_EQ(p.GLSL.Bindings.size(), 1u);
    EXPECT_EQ(p.GLSL.Bindings[0].ShaderParameter, "Tint");
    // The index of Tint among the effect's parameters, not among the shader's uniforms, where Tint
    // is number 2.
    EXPECT_EQ(p.GLSL.Bindings[0].Parameter, 1);

    ASSERT_TRUE(p.Fixed.Present);
    EXPECT_EQ(p.Fixed.VertexWord, 0x4u);
    EXPECT_EQ(p.Fixed.Fragment[1], 0x5862A000u);
    EXPECT_EQ(p.Fixed.Fragment[16], 1u << 4);
    EXPECT_EQ(p.Fixed.AttributeList, -1);
    ASSERT_EQ(p.Fixed.Bindings.size(), 2u);
    // Texture0 comes first in the source but second here: the bindings come back ordered by shader
    // parameter name, and F sorts before T. Code should look a binding up by name and not rely on
    // the source order.
    EXPECT_EQ(p.Fixed.Bindings[0].ShaderParameter, "Fog Color0");
    EXPECT_EQ(p.Fixed.Bindings[0].Global, "FogColor0");
    // A binding leads either to a global, by name, or to a parameter of the effect, by index. For
    // a global the index is -1, and the stage says which one of its kind is meant.
    EXPECT_EQ(p.Fixed.Bindings[0].Parameter, -1);
    EXPECT_EQ(p.Fixed.Bindings[0].Stage, 1);
    EXPECT_EQ(p.Fixed.Bindings[1].ShaderParameter, "Texture0");
    // The shader side is called "Texture0" and the effect's parameter "texture0"; the binding
    // joins the two, and 0 is the latter's index.
    EXPECT_EQ(p.Fixed.Bindings[1].Parameter, 0);

    // Words given as numbers must come through unchanged: 7 for the vertex word and 16 as the last
    // of the seventeen fragment words. The source gives this pass no render state, while the
    // reader refuses a pass without one, so the tool has to write it.
    const SEffectPass& raw = e.Techniques[0].Passes[1];
    EXPECT_FALSE(raw.GLSL.Present);
    EXPECT_EQ(raw.Fixed.VertexWord, 7u);
    EXPECT_EQ(raw.Fixed.Fragment[16], 16u);

    ASSERT_EQ(doc.Materials.size(), 1u);
    const SSceneMaterial& m = doc.Materials[0];
    EXPECT_EQ(m.Name, "Asphalt");
    EXPECT_EQ(m.Effect, 0u);
    EXPECT_EQ(m.Technique, "Night");
    ASSERT_EQ(m.Values.size(), 2u);
    // The values are not sorted by parameter index: Tint (1) comes before texture0 (0). Each entry
    // has to be matched by its Parameter field and not by its place in the list.
    EXPECT_EQ(m.Values[0].Parameter, 1u);
    EXPECT_EQ(m.Values[0].Values, (std::vector<f64>{1, 1, 1, 0.5}));
    EXPECT_EQ(m.Values[1].Parameter, 0u);
    // The material replaces the effect's own choice: texture0 points at road (1) in the effect and
    // at sky (0) here.
    EXPECT_EQ(m.Values[1].Image, 0);
    // A good file is read without a single log line.
    EXPECT_TRUE(Log.lines().empty());
}

TEST_F(SceneFileReader, SharesIdenticalTextsInTheBinaryChunk) {
    const std::string bytes = compileContentEffects("DefaultEffects");
    const SSceneDocument doc = read(bytes);
    ASSERT_EQ(doc.Effects.size(), 16u);
    // Relies on the first two effects of the content file using the same vertex shader; reordering
    // that file can break this test without any fault in the sharing.
    const SEffectShaderStage& a = doc.Effects[0].Techniques[0].Passes[0].GLSL.Vertex;
    const SEffectShaderStage& b = doc.Effects[1].Techniques[0].Passes[0].GLSL.Vertex;
    EXPECT_EQ(a.Name, "Color.vsh");
    // Compares the addresses of the texts. Equal content in two places would not pass, so this
    // shows that the writer stored the text once and both passes refer to it.
    EXPECT_EQ(a.Text.data(), b.Text.data());
}

// Two documents that must be accepted: one with a higher minor version and a section the reader
// does not know, and one that has no sections at all.
TEST_F(SceneFileReader, AcceptsANewerMinorVersionAndAnEmptyDocument) {
    std::string error;
    const std::string json = R"({"effects": [], "future": {"section": [1, 2]}})";
    // The minor version is the low half of the word, so adding 3 to it leaves the major version
    // alone. The unknown "future" section is skipped instead of refused.
    read(qxtools::scene::buildSceneContainer(json, "", kSceneFileVersion + 3), &error);
    EXPECT_TRUE(error.empty()) << error;
    // Forty bytes that nothing refers to are no reason for refusal either; the text dump is what
    // reports such bytes.
    read(qxtools::scene::buildSceneContainer("{}", std::string(40, '\x7f'), kSceneFileVersion), &error);
    EXPECT_TRUE(error.empty()) << error;
}

TEST_F(SceneFileReader, RefusesDamagedContainersWithTheirReason) {
    const std::string good = compileEffects(kSource);
    // Takes the string by value and returns the changed copy, so "good" stays intact for the other
    // cases. The number is written lowest byte first, as the header stores it: 2 << 16 becomes the
    // bytes 0, 0, 2, 0.
    auto word = [](std::string s, size_t at, u32 v) {
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
        return s;
    };
    // The header has 16 bytes: magic at 0, version at 4, JSON length at 8, binary length at 12.
    // The cases below overwrite these places.
    const u32 jsonSize = readSceneFileWord(reinterpret_cast<const u8*>(good.data()) + 8);
    // The version word holds the major number in its upper half, so 2 << 16 reads as 2.0 and a
    // plain 5 as 0.5. A JSON length 64 too large is reported as a truncated file but a huge one as
    // too large: the size limit is checked first, before the length is added to anything.
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "file shorter than its header"},
        {"header only in part", good.substr(0, 15), "file shorter than its header"},
        {"bad magic", "ZSC2" + good.substr(4), "not a scene file (bad magic)"},
        {"major version 2", word(good, 4, 2u << 16), "unsupported scene file version 2.0 (this engine reads 1.x)"},
        {"major version 0", word(good, 4, 5), "unsupported scene file version 0.5"},
        {"truncated", good.substr(0, good.size() - 1), "file truncated"},
        {"JSON length past the end", word(good, 8, jsonSize + 64), "file truncated"},
        {"JSON length huge", word(good, 8, 0xFFFFFFFFu), "JSON chunk too large"},
        {"binary length huge", word(good, 12, 0x7FFFFFFFu), "binary chunk too large"},
        {"trailing bytes", good + "!", "bytes after the binary chunk"},
        {"no JSON", qxtools::scene::buildSceneContainer("", "", kSceneFileVersion), "empty JSON chunk"},
    };
    for (const Case& c : cases) {
        std::string error;
        read(c.bytes, &error);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    // The JSON chunk is padded with zeros to a multiple of 16. When its length already is one
    // there is no padding byte to spoil, and the case is left out.
    if (jsonSize % 16) {
        std::string dirty = good;
        // The first padding byte comes right after the header and the JSON. With 99 bytes of JSON
        // that would be byte 115, with the binary chunk starting at 128.
        dirty[16 + jsonSize] = 1;
        std::string error;
        read(dirty, &error);
        EXPECT_EQ(error, "non-zero padding before the binary chunk");
    }
}

// The containers are sound here and the documents inside are not. Each case checks the reason
// together with the path to the bad value.
TEST_F(SceneFileReader, RefusesInconsistentDocumentsNamingThePlace) {
    // Sixty-four bytes, so that the text range at offset 60 with length 5 ends at 65, one byte too
    // far.
    const std::string bin(64, 'a');
    // Several cases pair a bad parameter with an empty technique list, which is an error of its
    // own. They expect the parameter's message, so parameters must be read before techniques. The
    // default of 1e39 fits a double but not a float, whose limit is near 3.4e38, and is refused
    // for that.
    struct Case {
        const char* json;
        const char* reason;
    } cases[] = {
        {"[1]", "document: the JSON chunk is not an object"},
        {"{\"effects\": 1}", "effects: expected an array"},
        {"{\"effects\": [", "invalid JSON"},
        {"{\"a\": 1, \"a\": 2}", "invalid JSON"},
        {"{\"a\": 1} x", "invalid JSON"},
        {"{\"images\": [{\"id\": \"a\"}]}", "images[0].file: missing"},
        {"{\"images\": [{\"id\": 3, \"file\": \"f\"}]}", "images[0].id: expected a string"},
        {"{\"effects\": [{\"name\": \"\", \"techniques\": []}]}", "effects[0].name: empty string"},
        {"{\"effects\": [{\"name\": \"e\", \"techniques\": []}]}", "effects[0].techniques: array too short"},
        {"{\"effects\": [{\"name\": \"e\"}]}", "effects[0].techniques: missing"},
        {"{\"effects\": [{\"name\": \"e\", \"techniques\": [{\"name\": \"t\", \"passes\": [{}]}]}]}",
         "effects[0].techniques[0].passes[0].renderState: missing"},
        {"{\"effects\": [{\"name\": \"e\", \"params\": [{\"name\": \"p\", \"semantic\": 65}], \"techniques\": []}]}",
         "effects[0].params[0].semantic: unknown semantic"},
        {"{\"effects\": [{\"name\": \"e\", \"params\": [{\"name\": \"p\", \"type\": 19}], \"techniques\": []}]}",
         "effects[0].params[0].type: unknown value type"},
        {"{\"effects\": [{\"name\": \"e\", \"params\": [{\"name\": \"p\", \"arraySize\": 0}], \"techniques\": []}]}",
         "effects[0].params[0].arraySize: expected -1 or 1 to 65535"},
        {"{\"effects\": [{\"name\": \"e\", \"params\": [{\"name\": \"p\", \"image\": 0}], \"techniques\": []}]}",
         "effects[0].params[0].image: index out of range"},
        {"{\"effects\": [{\"name\": \"e\", \"params\": [{\"name\": \"p\", \"default\": [1e39]}], \"techniques\": []}]}",
         "effects[0].params[0].default[0]: number out of range"},
        {"{\"effects\": [{\"name\": \"e\", \"params\": [{\"name\": \"p\"}, {\"name\": \"p\"}], \"techniques\": []}]}",
         "effects[0].params[1]: duplicate parameter name"},
        {"{\"effects\": [{\"name\": \"e\", \"attributeLists\": [[[0, 30]]], \"techniques\": []}]}",
         "effects[0].attributeLists[0][0][1]: value out of range"},
        {"{\"materials\": [{\"name\": \"m\", \"effect\": 0}]}", "materials[0].effect: index out of range"},
        {"{\"effects\": [{\"name\": \"e\", \"techniques\": [{\"name\": \"t\", \"passes\": [{\"renderState\": "
         "{\"flags\": 0, \"blendColor\": 0, \"lineWidth\": 1, \"pointSize\": 1, \"polygonOffsetFactor\": 0, "
         "\"polygonOffsetUnits\": 1, \"sampleCoverageValue\": 1}, \"glsl\": {\"vertex\": {\"name\": \"v\", "
         "\"text\": {\"offset\": 60, \"length\": 5}}, \"fragment\": {\"name\": \"f\"}}}]}]}]}",
         "effects[0].techniques[0].passes[0].glsl.vertex.text: range outside the binary chunk"},
        {"{\"effects\": [{\"name\": \"e\", \"techniques\": [{\"name\": \"t\", \"passes\": [{\"renderState\": "
         "{\"flags\": 0, \"blendColor\": 0, \"lineWidth\": 1, \"pointSize\": 1, \"polygonOffsetFactor\": 0, "
         "\"polygonOffsetUnits\": 1, \"sampleCoverageValue\": 1}, \"fixed\": {\"vertexWord\": 0, \"fragment\": "
         "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0], \"bindings\": [{\"shaderParameter\": \"x\", \"parameter\": 0}]}}]}]}]}",
         "effects[0].techniques[0].passes[0].fixed.bindings[0].parameter: index out of range"},
        {"{\"effects\": [{\"name\": \"e\", \"techniques\": [{\"name\": \"t\", \"passes\": [{\"renderState\": "
         "{\"flags\": 0, \"blendColor\": 0, \"lineWidth\": 1, \"pointSize\": 1, \"polygonOffsetFactor\": 0, "
         "\"polygonOffsetUnits\": 1, \"sampleCoverageValue\": 1}}]}]}]}",
         "effects[0].techniques[0].passes[0]: a pass needs a glsl or a fixed program"},
    };
    for (const Case& c : cases) {
        std::string error;
        const SSceneDocument doc = read(qxtools::scene::buildSceneContainer(c.json, bin, kSceneFileVersion), &error);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << "\n  gave: " << error;
        // Covers the sections read before the error as well: a document that fails late must not
        // hand back its earlier parts.
        EXPECT_TRUE(doc.Effects.empty() && doc.Images.empty() && doc.Materials.empty()) << "nothing half-read";
    }
}

TEST_F(SceneFileReader, RefusesTooDeepJsonWithoutExhaustingTheStack) {
    // The brackets are balanced, so the depth of 100000 is all that is wrong with the text. A
    // parser that calls itself for each level without a limit would run out of stack here and take
    // the whole test run down.
    const std::string deep = "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    std::string error;
    read(qxtools::scene::buildSceneContainer(deep, "", kSceneFileVersion), &error);
    // Too much nesting is reported like a syntax error, so callers have one message to handle.
    EXPECT_NE(error.find("invalid JSON"), std::string::npos) << error;
}

// Runs the generated seed files through the resource loader and holds each to one of two outcomes:
// accepted in silence, or refused with one error line.
TEST_F(SceneFileReader, LogsExactlyOneLinePerRefusedSeed) {
    std::vector<std::pair<std::string, std::string>> seeds;
    std::string error;
    ASSERT_TRUE(qxtools::scene::makeSceneFileSeeds(seeds, &error)) << error;
    // Without a lower bound, a generator that returned almost nothing would let the loop below
    // pass with hardly a file tried.
    ASSERT_GT(seeds.size(), 20u);
    int accepted = 0;
    for (const auto& [name, bytes] : seeds) {
        // Cleared per seed, so that the line count belongs to this file alone.
        Log.clear();
        boost::intrusive_ptr<CResFile> file = CResFile::loadFromMemory(bytes.data(), bytes.size(), name.c_str(), 0);
        if (file) {
            ++accepted;
            EXPECT_TRUE(Log.lines().empty()) << name;
            continue;
        }
        ASSERT_EQ(Log.lines().size(), 1u) << name;
        // Searching backwards from position 0 can match at the very start only, so this tests for
        // a prefix. The reason after it differs from seed to seed.
        EXPECT_EQ(Log.lines()[0].text.rfind("Scene file refused: ", 0), 0u) << Log.lines()[0].text;
        // The name given to the loader must come back as the hint, so a refusal can be traced to
        // its file.
        EXPECT_EQ(Log.lines()[0].hint, name);
        EXPECT_EQ(Log.lines()[0].level, 3);
    }
    // An exact count, so that a seed which changes sides is noticed. When an acceptable seed is
    // added, raise the number and extend the list in the message.
    EXPECT_EQ(accepted, 16) << "sample, empty document, newer minor, value count (checked when built), scene, "
                               "non-interleaved scene, particles, flip-book of no rows, uncapped emitters, Collada "
                               "particles, Collada kinds outside the listed values, uncapped Collada emitters, forces, "
                               "another prefix character, an unbound channel type, dangling force references";
}

// The dump is meant for comparing files as text, so its form is fixed down to the spaces: sorted
// keys, ranges in order of offset, and bytes that no range covers.
TEST_F(SceneFileReader, DumpsAFileAsCanonicalText) {
    // The keys are out of order on purpose, z before a, to show that the dump sorts them. The
    // binary parts pass explicit lengths because they contain zero bytes, which would otherwise
    // end the string early. They put the text at 0 to 5, the blob at 8 to 10 and a stray 9 at 14.
    const std::string bytes = qxtools::scene::buildSceneContainer(
        R"({"z": [1, 2.5, "x"], "a": {"text": {"offset": 0, "length": 6}, "blob": {"length": 3, "offset": 8}}})",
        std::string("hello\n\0\0\x01\x02\xff", 11) + std::string("\0\0\0\x09", 4), kSceneFileVersion);
    std::string text, error;
    ASSERT_TRUE(qxtools::scene::dumpSceneFile(bytes, text, &error)) << error;
    // The 99 bytes are the length of the JSON as stored, not of the indented print below it. Text
    // ranges are shown as lines and others as hex, each with its path. The uncovered zeros at 6 to
    // 7 and 11 to 13 are not listed; the uncovered 9 at byte 14 is.
    const std::string expected = "ZSC1 version 1.0\n"
                                 "json 99 bytes\n"
                                 "binary 15 bytes\n"
                                 "--- json\n"
                                 "{\n"
                                 "  \"a\": {\n"
                                 "    \"blob\": {\n"
                                 "      \"length\": 3,\n"
                                 "      \"offset\": 8\n"
                                 "    },\n"
                                 "    \"text\": {\n"
                                 "      \"length\": 6,\n"
                                 "      \"offset\": 0\n"
                                 "    }\n"
                                 "  },\n"
                                 "  \"z\": [1, 2.5, \"x\"]\n"
                                 "}\n"
                                 "--- binary\n"
                                 "range 0 +6 a.text\n"
                                 "  | hello\n"
                                 "range 8 +3 a.blob\n"
                                 "  01 02 ff\n"
                                 "unreferenced 14 +1\n"
                                 "  09\n";
    EXPECT_EQ(text, expected);
    std::string again;
    ASSERT_TRUE(qxtools::scene::dumpSceneFile(bytes, again, &error));
    // A second dump of the same bytes must be identical, or comparing two dumps would show
    // differences that are not in the files.
    EXPECT_EQ(again, text);
    // Twenty bytes hold the full header and four bytes of JSON, so the header passes and the
    // failure comes from the lengths it announces.
    EXPECT_FALSE(qxtools::scene::dumpSceneFile(bytes.substr(0, 20), text, &error));
    EXPECT_EQ(error, "file truncated");
}

}  // namespace scene_file_reader_test
