// glTF 2.0 import of the content tool: a small model generated here (embedded buffer) with a
// sidecar becomes a scene file whose tree, meshes, camera, light, material and animation load in
// the engine as they are placed in glTF.
#include "zorvik/collada/SceneTestSupport.h"

#include "collada/CCameraSceneNode.h"
#include "collada/CColladaDatabase.h"
#include "collada/CMeshSceneNode.h"
#include "collada/CResFile.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneNodeAnimator.h"
#include "scene/GltfImporter.h"
#include "scene/CLightSceneNode.h"
#include "video/CLight.h"

#include "support/TestSupport.h"

#include <cmath>
#include <cstring>
#include <filesystem>

// Everything below stays inside this file when unity builds join test files.
namespace scene_gltf_import_test {

using namespace scenetest;
using namespace zorvik::collada;

namespace {

using SceneGltfImport = SceneFixture;

// Packs three bytes at a time into a 24-bit value and emits four 6-bit digits; a missing byte
// counts as zero and its digit becomes '='. The 76-byte model buffer is 25 full groups plus one
// byte, so its text has 104 characters and ends in "==". Empty input gives an empty string.
std::string base64(const std::string& bytes) {
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to u8 comes before the widening: a signed char of 0x80 or more would otherwise
        // extend its sign and spoil the digits of the whole group.
        u32 v = static_cast<u8>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<u8>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<u8>(bytes[i + 2]);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

// Callers name T explicitly, so the integer literals in the list are stored as f32 or u16 rather
// than int. The bytes are appended in the host's order with no padding, while glTF buffers are
// little-endian.
template <typename T>
void put(std::string& out, std::initializer_list<T> values) {
    for (T v : values) out.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

// A triangle under a turned parent, a camera, a point light and a two-key slide of the triangle.
std::string makeGltf() {
    std::string buffer;
    put<f32>(buffer, {0, 0, 0, 1, 0, 0, 0, 1, 0}); // positions, 36 bytes
    // Three indices take 6 bytes; the fourth value fills up to offset 44, so the float key times
    // that follow start on a multiple of four. The index buffer view states 6 bytes and leaves the
    // filler out.
    put<u16>(buffer, {0, 1, 2, 0});                // indices + padding, 8 bytes
    put<f32>(buffer, {0, 1});                      // key times, 8 bytes
    put<f32>(buffer, {0, 0, 1, 0, 0, 3});          // translations, 24 bytes
    // The sine and cosine of 45 degrees are both sqrt(0.5), so the quaternion (0, s, 0, s) in x,
    // y, z, w order turns by 90 degrees about Y. std::to_string keeps six decimals, a rounding
    // that the tolerance of near() absorbs.
    const f32 s = std::sqrt(0.5f);
    // glTF refers to its objects by array position, so reordering an array means renumbering its
    // users. The scene lists nodes 0, 2 and 3 only, because node 1 (Tri) is reached as a child of
    // node 0. The view offsets 0, 36, 44 and 52 and the total of 76 follow the order of the put
    // calls above and must change with them.
    return R"({"asset": {"version": "2.0"}, "scene": 0,
      "scenes": [{"nodes": [0, 2, 3]}],
      "nodes": [
        {"name": "Rig", "translation": [1, 2, 3], "rotation": [0, )" + std::to_string(s) + ", 0, " + std::to_string(s) + R"(], "children": [1]},
        {"name": "Tri", "mesh": 0, "translation": [0, 0, 1]},
        {"name": "Eye", "camera": 0, "translation": [0, 0, 5]},
        {"name": "Bulb", "translation": [0, 4, 0], "extensions": {"KHR_lights_punctual": {"light": 0}}}
      ],
      "extensionsUsed": ["KHR_lights_punctual"],
      "extensions": {"KHR_lights_punctual": {"lights": [{"type": "point", "color": [1, 0.5, 0], "intensity": 2, "range": 50}]}},
      "cameras": [{"type": "perspective", "perspective": {"yfov": 0.9, "znear": 0.1, "zfar": 200, "aspectRatio": 2}}],
      "materials": [{"name": "gltfPaint"}],
      "meshes": [{"name": "Triangle", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]}],
      "buffers": [{"byteLength": 76, "uri": "data:application/octet-stream;base64,)" + base64(buffer) + R"("}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6},
                      {"buffer": 0, "byteOffset": 44, "byteLength": 8}, {"buffer": 0, "byteOffset": 52, "byteLength": 24}],
      "accessors": [
        {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
        {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"},
        {"bufferView": 2, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [1]},
        {"bufferView": 3, "componentType": 5126, "count": 2, "type": "VEC3"}
      ],
      "animations": [{"name": "Slide", "channels": [{"sampler": 0, "target": {"node": 1, "path": "translation"}}],
                      "samplers": [{"input": 2, "output": 3, "interpolation": "LINEAR"}]}]
    })";
}

// The raw string leaves each \n in the shader sources as a backslash and a letter, which the JSON
// parser then turns into a line break. The material map is keyed by the glTF material name and the
// user text by the node name, so both must match the names in makeGltf.
const char kSidecar[] = R"json({
  "effects": [{"name": "Flat", "techniques": [{"name": "Default", "passes": [{"renderState": {},
    "glsl": {"vertex": {"name": "F.vsh", "source": "attribute highp vec4 Vertex;\nuniform highp mat4 WorldViewProjectionMatrix;\nvoid main() { gl_Position = WorldViewProjectionMatrix * Vertex; }\n"},
             "fragment": {"name": "F.fsh", "source": "void main() { gl_FragColor = vec4(1.0); }\n"}}}]}]}],
  "materials": [{"name": "Paint", "effect": "Flat"}],
  "materialMap": {"gltfPaint": "Paint"},
  "userText": {"Tri": "hello"}
})json";

// Compares each axis on its own with a strict bound. A NaN in a coordinate makes its comparison
// false, so a broken transform fails the check instead of slipping through.
bool near(const core::vector3df& a, const core::vector3df& b, f32 e = 1e-4f) {
    return std::fabs(a.X - b.X) < e && std::fabs(a.Y - b.Y) < e && std::fabs(a.Z - b.Z) < e;
}

} // namespace

TEST_F(SceneGltfImport, GeneratedModelLoadsAsPlacedInGltf) {
    const std::string gltf = writeFile("model.gltf", makeGltf());
    // The import call is given only the model's path, so the sidecar has to lie beside the model
    // under the same base name before the import runs.
    writeFile("model.json", kSidecar);
    qxtools::scene::SceneFileWriter writer;
    std::string error;
    ASSERT_TRUE(qxtools::scene::importGltfFile(gltf, writer, &error)) << error;
    const std::string bytes = writer.finish();

    // The string is declared before the database and therefore outlives it, so the memory handed
    // over stays valid for as long as the database exists.
    CColladaDatabase database(CResFile::loadFromMemory(bytes.data(), bytes.size(), "model.bdae", 0));
    ASSERT_TRUE(database.isValid());
    boost::intrusive_ptr<CSceneNodeAnimator> animator;
    // The animator comes back through the second argument. Both smart pointers release at the end
    // of the test body, before TearDown drops the driver and turns anything logged at engine stop
    // into a failure.
    boost::intrusive_ptr<CRootSceneNode> root = database.constructScene(Driver, &animator);
    ASSERT_TRUE(root);

    scene::ISceneNode* rig = root->getSceneNodeFromName("Rig");
    scene::ISceneNode* tri = root->getSceneNodeFromName("Tri");
    ASSERT_TRUE(rig && tri);
    EXPECT_EQ(tri->getParent(), rig);
    EXPECT_TRUE(near(rig->getPosition(), {1, 2, 3}));
    // The parent's quarter turn about Y takes the child's (0, 0, 1) to (1, 0, 0): (2, 2, 3).
    EXPECT_TRUE(near(tri->getAbsolutePosition(), {2, 2, 3}))
        << tri->getAbsolutePosition().X << " " << tri->getAbsolutePosition().Y << " " << tri->getAbsolutePosition().Z;
    EXPECT_STREQ(tri->getSourceText(), "hello");
    // A node that the sidecar does not mention has a null text, not an empty one.
    EXPECT_EQ(rig->getSourceText(), nullptr);

    // The mesh as given, with the sidecar's material through the map.
    ASSERT_EQ(tri->getType(), CMeshSceneNode::Type);
    const auto& mesh = static_cast<CMeshSceneNode*>(tri)->getMesh();
    ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
    // Pointers are compared, so the mesh has to use the very material object that the root finds
    // under the sidecar's name, not an equal copy.
    EXPECT_EQ(mesh->getMaterial(0), root->findMaterial("Paint"));
    const scene::SSceneFileGeometry* geometry = database.getGeometry(0);
    ASSERT_NE(geometry, nullptr);
    ASSERT_EQ(geometry->VertexCount, 3u);
    // The indices are read as 16-bit values, the width in which the model stores them.
    const u16* indices = reinterpret_cast<const u16*>(geometry->Primitives[0].Indices);
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 1);
    EXPECT_EQ(indices[2], 2);
    f32 second[3];
    // Stepping one stride from the start reaches the second vertex, whose first 12 bytes are read
    // as its three position floats. Copying them avoids a float access through a byte pointer.
    std::memcpy(second, geometry->VertexData + geometry->VertexStride, 12);
    EXPECT_TRUE(near({second[0], second[1], second[2]}, {1, 0, 0}));

    // The camera looks down its -Z axis, as in glTF.
    auto* eye = static_cast<CCameraSceneNode*>(root->getSceneNodeFromType(CCameraSceneNode::Type));
    ASSERT_NE(eye, nullptr);
    EXPECT_STREQ(eye->getName(), "Eye");
    EXPECT_FLOAT_EQ(eye->getFOV(), 0.9f);
    EXPECT_FLOAT_EQ(eye->getAspectRatio(), 2.f);
    EXPECT_FLOAT_EQ(eye->getFarValue(), 200.f);
    // The target has to be derived from the node's transformation before it is read. From (0, 0,
    // 5), one unit along -Z gives (0, 0, 4).
    eye->updateTargetFromTransformation();
    EXPECT_TRUE(near(eye->getTarget(), {0, 0, 4}));

    scene::ISceneNode* bulb = root->getSceneNodeFromType(scene::ESNT_LIGHT);
    ASSERT_NE(bulb, nullptr);
    auto& light = static_cast<scene::CLightSceneNode*>(bulb)->getLight();
    EXPECT_EQ(light.Type, video::ELT_POINT);
    // The intensity is multiplied into the colour: 1 * 2 gives 2 for red and 0.5 * 2 gives 1 for
    // green. The glTF range arrives unchanged as the radius.
    EXPECT_FLOAT_EQ(light.DiffuseColor.r, 2.f);
    EXPECT_FLOAT_EQ(light.DiffuseColor.g, 1.f);
    EXPECT_FLOAT_EQ(light.Radius, 50.f);

    // The slide: seconds to milliseconds, one clip named after the animation.
    ASSERT_TRUE(animator);
    ASSERT_EQ(database.getAnimationClipCount(), 1u);
    EXPECT_EQ(database.getAnimationClip(0)->Id, "Slide");
    EXPECT_EQ(database.getAnimationClip(0)->End, 1000u);
    // Sampling moves the node itself, so this comes after the placement checks, which need the
    // rest position (0, 0, 1). Halfway through the 1000 ms, the keys (0, 0, 1) and (0, 0, 3) blend
    // to (0, 0, 2), relative to the parent.
    animator->sampleAt(500);
    EXPECT_TRUE(near(tri->getPosition(), {0, 0, 2}));
}

TEST_F(SceneGltfImport, RefusesBrokenModelsWithAReason) {
    // The reason is a fragment that must occur in the error text, so a model refused on other
    // grounds still fails its case. The text is a std::string because some models are assembled at
    // run time. In the last case, 65 arrays inside the outer object pass the limit of 64 levels.
    struct Case {
        std::string gltf;
        const char* reason;
    } cases[] = {
        {"{", "glTF"},
        {R"({"asset": {"version": "2.0"}, "meshes": [{"primitives": [{"attributes": {"NORMAL": 0}}]}],
             "accessors": [{"componentType": 5126, "count": 1, "type": "VEC3"}]})",
         "a primitive has no positions"},
        {R"({"asset": {"version": "2.0"}, "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
             "buffers": [{"byteLength": 12, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"}],
             "bufferViews": [{"buffer": 0, "byteLength": 12}],
             "accessors": [{"bufferView": 0, "componentType": 5126, "count": 1, "type": "VEC3"},
                           {"bufferView": 0, "byteOffset": 8, "componentType": 5125, "count": 3, "type": "SCALAR"}]})",
         "accessor runs past its buffer"},
        // A count without a buffer view is never checked against bytes: it is bounded on its own.
        {R"({"asset": {"version": "2.0"}, "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
             "accessors": [{"componentType": 5126, "count": 1000000000, "type": "MAT4"}]})",
         "more than the importer takes"},
        {R"({"asset": {"version": "2.0"}, "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
             "buffers": [{"byteLength": 12, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"}],
             "bufferViews": [{"buffer": 0, "byteLength": 12}],
             "accessors": [{"bufferView": 0, "componentType": 5126, "count": 4000000, "type": "VEC3"}]})",
         "accessor runs past its buffer"},
        // One accessor within its bound, named by a thousand primitives: the model as a whole is bounded.
        {[] {
             std::string primitives;
             // The comma is wrapped in std::string because two character pointers cannot be added.
             // The thousand primitives each name 4000000 elements, 4000000000 together, though the
             // accessor alone is accepted.
             for (int i = 0; i < 1000; ++i) primitives += std::string(i ? "," : "") + R"({"attributes": {"POSITION": 0}})";
             return R"({"asset": {"version": "2.0"}, "meshes": [{"primitives": [)" + primitives + R"(]}],
               "accessors": [{"componentType": 5126, "count": 4000000, "type": "VEC3"}]})";
         }(),
         "elements in all"},
        {std::string(100000, '[') + std::string(100000, ']'), "deeper than 64 levels"},
        {R"({"asset": {"version": "2.0"}, "extras": )" + std::string(65, '[') + std::string(65, ']') + "}",
         "deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        // Writer and error text are new for each case, so nothing left by one refusal can satisfy
        // the next.
        qxtools::scene::SceneFileWriter writer;
        std::string error;
        // The text is imported directly, with a null JSON value in the sidecar's place. The
        // failure message is cut to 200 characters because one case is 200000 characters long.
        EXPECT_FALSE(qxtools::scene::importGltfText(c.gltf, ".", Json::Value(), ".", writer, &error)) << c.gltf.substr(0, 200);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// External buffers come only from files inside the model's folder: a path outside it, a climb
// out of it or a link that leads out is refused with the reason, and nothing outside is read.
TEST_F(SceneGltfImport, BuffersAreReadOnlyFromTheModelsFolder) {
    qxtest::TempDir tmp;
    // The model gets a subfolder of the temporary folder, so that "../outside.bin" names a file
    // that really exists.
    const std::filesystem::path models = tmp.path() / "models";
    std::filesystem::create_directories(models);
    std::string triangle;
    put<f32>(triangle, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    qxtest::writeFileBytes((models / "tri.bin").string(), triangle);
    // The outside file holds the same valid triangle as the inside one, so only its location can
    // be the ground for refusing it.
    qxtest::writeFileBytes((tmp.path() / "outside.bin").string(), triangle);
    // The link's own name lies inside the folder, so comparing path text would accept it; the
    // refusal depends on resolving where the link leads.
    std::filesystem::create_symlink(tmp.path() / "outside.bin", models / "link.bin");
    // The URI is pasted into the JSON without escaping, so it must not contain quotes or
    // backslashes. The byte length of 36 matches the nine floats written above.
    auto model = [](const std::string& uri) {
        return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
          "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
          "buffers": [{"byteLength": 36, "uri": ")" + uri + R"("}],
          "bufferViews": [{"buffer": 0, "byteLength": 36}],
          "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]}]})";
    };
    // The accepted case shows that the model is otherwise valid, so the refusals that follow come
    // from the URI alone.
    const struct {
        std::string uri;
        bool ok;
    } cases[] = {
        {"tri.bin", true},
        {"../outside.bin", false},
        {(tmp.path() / "outside.bin").string(), false},
        {"/etc/passwd", false},
        {"link.bin", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        const std::string path = (models / "model.gltf").string();
        // Each turn overwrites the same model file inside the models folder, since the location of
        // that file decides which folder its buffers may come from.
        qxtest::writeFileBytes(path, model(c.uri));
        qxtools::scene::SceneFileWriter writer;
        std::string error;
        EXPECT_EQ(qxtools::scene::importGltfFile(path, writer, &error), c.ok) << error;
        // The wording is checked as well, so a refusal because a file is missing or unreadable
        // would not pass for a refusal by location.
        if (!c.ok) EXPECT_NE(error.find("outside the model's folder"), std::string::npos) << error;
    }
}

}  // namespace scene_gltf_import_test
