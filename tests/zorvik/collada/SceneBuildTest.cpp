// Scenes of scene files: a description compiled by the content tool loads into the node tree it
// describes (kinds, names, ids, user texts, transforms, meshes, cameras, lights, named entries),
// through the database or by path; damaged scene sections are refused naming the place.
#include "zorvik/collada/SceneTestSupport.h"

#include "collada/CCameraSceneNode.h"
#include "collada/CColladaDatabase.h"
#include "collada/CColladaMesh.h"
#include "collada/CLightSceneNode.h"
#include "collada/CMeshSceneNode.h"
#include "collada/CResFile.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneFileReader.h"
#include "collada/CSceneNodeAnimator.h"
#include "collada/SceneFileFormat.h"
#include "scene/SceneFileWriter.h"

#include <cmath>
#include <cstring>

// Everything below stays inside this file when unity builds join test files.
namespace scene_build_test {

using namespace scenetest;
using namespace zorvik::collada;

namespace {

using SceneBuild = SceneFixture;

// The order of entries matters to the tests below, because names turn into indices: in "meshes"
// Body is 0 and Wheel is 1, and the morpher checks compare those numbers. Body names a material
// and Wheel does not, so both kinds of buffer are covered. Car alone gives a uid and a sid of its
// own, which leaves the other nodes to show what happens when the uid is left out.
const char kScene[] = R"json({
  "effects": [{"name": "Flat", "techniques": [{"name": "Default", "passes": [{"renderState": {},
    "glsl": {"vertex": {"name": "Flat.vsh", "source": "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\nuniform highp mat4 WorldViewProjectionMatrix;\nvarying lowp vec4 vColor;\nvoid main() { vColor = Color; gl_Position = WorldViewProjectionMatrix * Vertex; }\n"},
             "fragment": {"name": "Flat.fsh", "source": "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n"}}}]}]}],
  "materials": [{"name": "Paint", "effect": "Flat"}],
  "meshes": [
    {"name": "Body", "box": [2, 1, 4], "color": [255, 0, 0, 255], "material": "Paint"},
    {"name": "Wheel", "positions": [0, 0, 0, 1, 0, 0, 0, 1, 0], "indices": [0, 1, 2]}
  ],
  "morphers": [{"name": "Squash", "base": "Body", "targets": ["Wheel", "Body"], "weights": [0.25, 0.75]}],
  "nodes": [
    {"name": "Car", "uid": "car_uid", "sid": "car_sid", "userText": "lane=2", "translation": [1, 2, 3],
     "rotation": [0, 0.70710678, 0, 0.70710678], "scale": [2, 2, 2],
     "children": [
       {"name": "Body", "mesh": "Body"},
       {"name": "Wheel_FL", "mesh": "Wheel", "translation": [-1, 0, 2], "visible": false},
       {"name": "Cam", "camera": {"yfov": 0.8, "znear": 0.5, "zfar": 500, "aspect": 1.5}},
       {"name": "Lamp", "light": {"type": "spot", "diffuse": [1, 0.5, 0.25, 1], "radius": 40, "outerCone": 30}}
     ]},
    {"name": "Empty", "userText": ""}
  ]
})json";

// Copies the child list, in its order, into a vector so that tests can compare counts and pick
// nodes by position. The pointers are raw and hold no reference, so the root must stay alive while
// they are used.
std::vector<scene::ISceneNode*> children(scene::ISceneNode* node) {
    std::vector<scene::ISceneNode*> out;
    for (scene::ISceneNode* child : node->getChildren()) out.push_back(child);
    return out;
}

// Compares per axis with an absolute tolerance, since rotations built from 0.70710678 do not come
// out exact. The comparison is strict, and a NaN in any axis makes it false, so a broken transform
// cannot pass.
bool near(const core::vector3df& a, const core::vector3df& b, f32 e = 1e-4f) {
    return std::fabs(a.X - b.X) < e && std::fabs(a.Y - b.Y) < e && std::fabs(a.Z - b.Z) < e;
}

} // namespace

// Compiles kScene in memory, builds it and walks the result from the root down. The ASSERT checks
// guard what is dereferenced or indexed next; the EXPECT checks let the walk go on, so that one
// run shows several mismatches.
TEST_F(SceneBuild, ToolSceneLoadsIntoTheDescribedNodeTree) {
    const std::string bytes = compileScene(kScene);
    CColladaDatabase database(CResFile::loadFromMemory(bytes.data(), bytes.size(), "car.bdae", 0));
    ASSERT_TRUE(database.isValid());
    boost::intrusive_ptr<CRootSceneNode> root = database.buildScene(Driver);
    ASSERT_TRUE(root);
    // The root is not described in the JSON. Its name is the resource name handed to
    // loadFromMemory.
    EXPECT_STREQ(root->getName(), "car.bdae");
    // A count of one means that the local pointer is the sole owner: the database keeps no
    // reference to a tree it has built.
    EXPECT_EQ(root->getReferenceCount(), 1u);

    const auto top = children(root.get());
    ASSERT_EQ(top.size(), 2u);
    scene::ISceneNode* car = top[0];
    EXPECT_STREQ(car->getName(), "Car");
    // A node without a mesh, camera or light becomes the plain empty kind, which still carries a
    // transform and children.
    EXPECT_EQ(car->getType(), scene::ESNT_EMPTY);
    EXPECT_STREQ(car->getUID(), "car_uid");
    EXPECT_STREQ(car->getSID(), "car_sid");
    EXPECT_STREQ(car->getSourceText(), "lane=2");
    // This is the position relative to the parent. The wheel check further down adds it to the
    // turned and scaled offset: (-4, 0, -2) + (1, 2, 3) = (-3, 2, 1).
    EXPECT_TRUE(near(car->getPosition(), {1, 2, 3}));
    EXPECT_TRUE(near(car->getScale(), {2, 2, 2}));
    // The rotation is a quaternion in x, y, z, w order, not a set of angles. 0.70710678 is both
    // the sine and the cosine of 45 degrees, half of the 90 degree turn about Y.
    EXPECT_NEAR(car->getRotation().Y, 0.70710678f, 1e-6f);
    EXPECT_NEAR(car->getRotation().W, 0.70710678f, 1e-6f);
    // An empty user text is a text; a node without one answers null.
    EXPECT_STREQ(top[1]->getSourceText(), "");
    // The description gives this node no uid, so its name serves as one. The four parts of the car
    // are checked for the same rule in the loop below.
    EXPECT_STREQ(top[1]->getUID(), "Empty");

    // Rows stand in the order of Car's children in kScene and are matched by position, so a child
    // added or moved there needs the same change here.
    struct Expected {
        const char* name;
        u32 type;
        bool visible;
    } expected[] = {{"Body", CMeshSceneNode::Type, true},
                    {"Wheel_FL", CMeshSceneNode::Type, false},
                    {"Cam", CCameraSceneNode::Type, true},
                    {"Lamp", scene::ESNT_LIGHT, true}};
    const auto parts = children(car);
    // The loop indexes the table with the child count, so a differing count has to stop the test
    // before a row past the end is read.
    ASSERT_EQ(parts.size(), std::size(expected));
    for (size_t i = 0; i < parts.size(); ++i) {
        // Adds the part's name to failures inside the loop, which would otherwise show the same
        // source line for each of the four parts.
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(parts[i]->getName(), expected[i].name);
        EXPECT_EQ(parts[i]->getType(), expected[i].type);
        EXPECT_EQ(parts[i]->isVisible(), expected[i].visible);
        EXPECT_STREQ(parts[i]->getUID(), expected[i].name);
        EXPECT_EQ(parts[i]->getSourceText(), nullptr);
    }
    // Searches by type and id reach the scene-file kinds.
    EXPECT_EQ(root->getSceneNodeFromType(CMeshSceneNode::Type), parts[0]);
    EXPECT_EQ(root->getSceneNodeFromType(CCameraSceneNode::Type), parts[2]);
    // The uid is written "car_uid" in the scene, so this lookup ignores case. Named entries behave
    // differently: "squash" does not find "Squash" below.
    EXPECT_EQ(root->getSceneNodeFromUID("CAR_UID"), car);

    // Transforms compose: the quarter turn about Y and scale 2 take (-1, 0, 2) to (-4, 0, -2).
    EXPECT_TRUE(near(parts[1]->getAbsolutePosition(), {-3, 2, 1})) << parts[1]->getAbsolutePosition().X << " "
                                                                   << parts[1]->getAbsolutePosition().Z;

    // The box mesh: one buffer with the record's material, its box the description's size.
    auto* body = static_cast<CMeshSceneNode*>(parts[0]);
    ASSERT_TRUE(body->getMesh());
    // One material on the whole box gives one buffer, which is why index 0 is used for the
    // material, the attribute map and the streams that follow.
    ASSERT_EQ(body->getMesh()->getMeshBufferCount(), 1u);
    const core::aabbox3df& box = body->getMesh()->getBoundingBox();
    // The description's box is given as full edge lengths around the origin, so [2, 1, 4] becomes
    // half of each to either side: -1 to 1, -0.5 to 0.5 and -2 to 2.
    EXPECT_TRUE(near(box.MinEdge, {-1, -0.5f, -2}) && near(box.MaxEdge, {1, 0.5f, 2}));
    boost::intrusive_ptr<video::CMaterial> paint = body->getMesh()->getMaterial(0);
    ASSERT_TRUE(paint);
    // Compares addresses, not contents: the mesh and the root's lookup by name must share one
    // material object, so that a change made through either is seen by both.
    EXPECT_EQ(root->findMaterial("Paint"), paint);
    EXPECT_TRUE(body->getMesh()->getMaterialVertexAttributeMap(0));
    const auto buffer = body->getMesh()->getMeshBuffer(0);
    // Six faces of two triangles with three indices each make 36 indices.
    EXPECT_EQ(buffer->getPrimitiveStream().ElementCount, 36u);
    // Six faces with four corners each make 24 vertices. The eight corners of the box are not
    // shared between faces, because each face needs its own normal.
    EXPECT_EQ(buffer->getPrimitiveStream().EndVertex, 24u);
    // The mask is compared as a whole, so an extra stream fails just as a missing one does. kScene
    // gives the box a size and a colour only; the normals and texture coordinates are added when
    // the scene is compiled.
    EXPECT_EQ(buffer->getVertexStreams()->getAttributeMask(),
              (1u << video::EVA_POSITION) | (1u << video::EVA_TEXCOORD0) | (1u << video::EVA_NORMAL) |
                  (1u << video::EVA_COLOR0));
    // Without a material record the buffer has none.
    auto* wheel = static_cast<CMeshSceneNode*>(parts[1]);
    // A mesh without a material must still load, and the next check wants its buffer ready to draw
    // rather than held back by the missing material.
    EXPECT_FALSE(wheel->getMesh()->getMaterial(0));
    EXPECT_EQ(static_cast<CColladaMesh*>(wheel->getMesh().get())->getBufferDrawState(0, Driver, 0),
              CColladaMesh::DrawReady);

    // Camera: the record's projection; it looks down its node's -Z (turned to +X by the car).
    auto* cam = static_cast<CCameraSceneNode*>(parts[2]);
    // The camera and light numbers come back as they were written, without a change of unit on the
    // way: 0.8 for the field of view here, 30 for the lamp's outer cone below.
    EXPECT_FLOAT_EQ(cam->getFOV(), 0.8f);
    EXPECT_FLOAT_EQ(cam->getNearValue(), 0.5f);
    EXPECT_FLOAT_EQ(cam->getFarValue(), 500.f);
    EXPECT_FLOAT_EQ(cam->getAspectRatio(), 1.5f);
    // Target and up vector are derived from the node's absolute transform by this call, so it has
    // to come before both are read.
    cam->updateTargetFromTransformation();
    // The car's quarter turn takes (x, z) to (-z, x), so the view direction (0, 0, -1) becomes (1,
    // 0, 0). The length stays 1 although the car scales by 2: the scale must not reach the view
    // direction.
    EXPECT_TRUE(near(cam->getTarget() - cam->getAbsolutePosition(), {1, 0, 0}));
    // A turn about Y leaves the Y axis where it is, so the up vector stays (0, 1, 0), again
    // without the car's scale.
    EXPECT_TRUE(near(cam->getUpVector(), {0, 1, 0}));

    auto* lamp = static_cast<collada::CLightSceneNode*>(parts[3]);
    EXPECT_EQ(lamp->getLight().Type, video::ELT_SPOT);
    // The green part is the second number of the description's [1, 0.5, 0.25, 1]. The first three
    // differ from one another, so swapped channels would show.
    EXPECT_FLOAT_EQ(lamp->getLight().DiffuseColor.g, 0.5f);
    EXPECT_FLOAT_EQ(lamp->getLight().Radius, 40.f);
    EXPECT_FLOAT_EQ(lamp->getLight().OuterCone, 30.f);

    // Morphers become named entries of weights over meshes.
    SNamedEntry* squash = root->findNamedEntry("Squash");
    ASSERT_NE(squash, nullptr);
    // Elements keep the order of the description's targets, and the weights are paired with them
    // by position: 0.25 goes with Wheel and 0.75 with Body.
    ASSERT_EQ(squash->Elements.size(), 2u);
    EXPECT_FLOAT_EQ(squash->Elements[0].Weight, 0.25f);
    // Targets are stored as indices into "meshes", where Wheel is the second entry.
    EXPECT_EQ(squash->Elements[0].Mesh, 1u);
    EXPECT_EQ(root->findNamedEntry("squash"), nullptr);
    // The same entry can be had from the database itself, without going through a built root.
    ASSERT_NE(database.findNamedEntry("Squash"), nullptr);
    EXPECT_EQ(database.findNamedEntry("Squash")->Base, 0u);

    // Each build is a new tree; the file has no animation.
    boost::intrusive_ptr<CRootSceneNode> again = database.buildScene(Driver);
    // Had the database cached its tree, both pointers would be equal and moving a node in one
    // scene would move it in the other.
    EXPECT_NE(again, root);
    // Without an animation section the answer is null rather than an animator with no channels, so
    // callers have to test the pointer.
    EXPECT_FALSE(database.buildAnimator());
    // Runs last so that it covers the load, both builds and the lookups: none of them may log at
    // level 2 or higher.
    for (const auto& line : Log.lines()) EXPECT_LT(line.level, 2) << line.text;
}

// Takes the static route, which opens the file, builds the tree and hands back the animator
// through the last argument, first with a good file and then with one that does not exist.
TEST_F(SceneBuild, ConstructsByPathWithItsAnimatorOrLogsAMissingFile) {
    std::string json = kScene;
    // The last '}' in the text closes the outermost object, so inserting just before it adds a
    // further top-level section. The inserted text starts with a comma because other members come
    // before it. The channel addresses the car by its uid, not by its name.
    json.insert(json.rfind('}'), R"json(, "animation": {"channels": [{"target": "car_uid", "type": "translationX",
        "times": [0, 1000], "values": [0, 10]}]})json");
    const std::string path = writeFile("animated.bdae", compileScene(json));

    boost::intrusive_ptr<CSceneNodeAnimator> animator;
    boost::intrusive_ptr<CRootSceneNode> root = CColladaDatabase::constructScene(path.c_str(), Driver, &animator);
    ASSERT_TRUE(root);
    ASSERT_TRUE(animator);
    // The animator is not just returned, it is also attached to the root. The two checks after
    // this one make sure that it is the same object and that it points back at this root.
    ASSERT_EQ(root->getAnimators().size(), 1u);
    EXPECT_EQ(root->getAnimators().front(), animator.get());
    EXPECT_EQ(animator->getRootNode(), root.get());
    // Halfway between the keys at 0 and 1000 the value is halfway from 0 to 10, so 5. The key
    // value replaces the node's own X of 1; were it added, the result would be 6.
    animator->sampleAt(500);
    EXPECT_FLOAT_EQ(root->getSceneNodeFromName("Car")->getPosition().X, 5.f);
    // The file stays loaded while the scene's meshes use its memory.
    EXPECT_TRUE(Manager->isLoaded(path.c_str()));

    // Empties the log so that the count below covers the missing file alone.
    Log.clear();
    // The animator of the first scene is still held when it is passed in. A failed call must reset
    // it to null, or the caller would go on with an animator of another scene.
    EXPECT_FALSE(CColladaDatabase::constructScene(Temp.file("missing.bdae").c_str(), Driver, &animator));
    EXPECT_FALSE(animator);
    ASSERT_EQ(Log.lines().size(), 1u);
    EXPECT_EQ(Log.lines()[0].text, "- Error - File not found   -");
}

// Checks the sample scene kept among the sources instead of a text written for the test, so an
// edit to that content file can fail here.
TEST_F(SceneBuild, SampleContentSceneLoads) {
    qxtools::scene::SceneFileWriter writer;
    std::string error;
    ASSERT_TRUE(qxtools::scene::compileSceneFile(qxtest::sourceDir() + "/content/scenes/SampleScene.json", writer,
                                                 &error))
        << error;
    const std::string bytes = writer.finish();
    CColladaDatabase database(CResFile::loadFromMemory(bytes.data(), bytes.size(), "SampleScene.bdae", 0));
    boost::intrusive_ptr<CSceneNodeAnimator> animator;
    boost::intrusive_ptr<CRootSceneNode> root = database.constructScene(Driver, &animator);
    ASSERT_TRUE(root);
    ASSERT_TRUE(animator);
    EXPECT_TRUE(root->getSceneNodeFromType(CCameraSceneNode::Type));
    EXPECT_TRUE(root->getSceneNodeFromType(scene::ESNT_LIGHT));
    scene::ISceneNode* box = root->getSceneNodeFromName("SpinningBox");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->getType(), CMeshSceneNode::Type);
    // The length is in milliseconds, so the sample at 1000 below falls exactly halfway through the
    // animation.
    EXPECT_EQ(animator->getLength(), 2000);
    animator->sampleAt(1000);
    // Half a turn about Y is the quaternion (0, 1, 0, 0). A quaternion and its negative stand for
    // the same rotation, so the sign of Y is dropped before comparing.
    EXPECT_NEAR(std::fabs(box->getRotation().Y), 1.f, 1e-5f);
    // The animation turns the box without moving it off its described height.
    EXPECT_FLOAT_EQ(box->getPosition().Y, 0.5f);
}

// Feeds hand-written documents to the parser, bypassing the content tool's compiler, and expects
// each to be refused with the path of the bad value. A last part repeats one case through the
// resource file and the database.
TEST_F(SceneBuild, RefusesDamagedSceneSectionsNamingThePlace) {
    // Binary: two keys (100, 50 ms), six finite floats, one NaN, then filler.
    std::string bin(64, '\0');
    // The times run backwards on purpose. A channel that uses both keys is refused for their
    // order, while one that reads 4 bytes sees the single key 100 and gets past that check.
    const u32 times[2] = {100, 50};
    const f32 values[7] = {1, 2, 3, 4, 5, 6, std::nanf("")};
    std::memcpy(&bin[0], times, 8);
    // Seven floats fill bytes 8 to 35, which puts the NaN at 8 + 6 x 4 = 32. The case for a key
    // value that is not finite points at offset 32 for this reason; moving anything here shifts
    // the offsets in the table below.
    std::memcpy(&bin[8], values, 28);
    // Two vertices of 12 bytes fit the 24 bytes at offset 8, so the layout is valid. The indices
    // are two 16-bit numbers read from the first key time, 100 and 0, and 100 lies past the last
    // vertex.
    const std::string geometry =
        R"({"vertexCount": 2, "stride": 12, "data": {"offset": 8, "length": 24},
            "sources": [{"semantic": 0, "type": 6, "components": 3, "offset": 0}],
            "primitives": [{"type": 0, "count": 2, "indices": {"offset": 0, "length": 4}}]})";
    // Wraps the given fields in a complete document with one channel. The target is already filled
    // in, so a case lists just what it wants to break.
    auto channel = [](const std::string& fields) {
        return R"({"animation": {"channels": [{"target": "n", )" + fields + "}]}}";
    };
    // Each case breaks one rule, and many do so by a sum. Three vertices of stride 12 need 36
    // bytes but get 24; a source at offset 4 with three floats ends at 16 in a stride of 12;
    // indices at 60 with length 8 end at 68 of 64. In the first case node 1 exists, yet node 0 may
    // not name it as parent, because it comes later in the list.
    struct Case {
        std::string json;
        const char* reason;
    } cases[] = {
        {R"({"nodes": [{"parent": 1}, {}]})", "nodes[0].parent: index out of range"},
        {R"({"nodes": [{"kind": "mesh", "mesh": 0}]})", "nodes[0].mesh: index out of range"},
        {R"({"nodes": [{"kind": "mesh"}]})", "nodes[0].mesh: missing"},
        {R"({"nodes": [{"kind": "emitter"}]})", "nodes[0].kind: unknown name"},
        {R"({"nodes": [{"rotation": [0, 0, 0, 0]}]})", "nodes[0]: rotation is not a quaternion"},
        {R"({"nodes": [{"translation": [1, 2]}]})", "nodes[0].translation: array too short"},
        {R"({"cameras": [{"znear": 0}]})", "cameras[0]: clip planes need 0 < znear < zfar"},
        {R"({"lights": [{"type": "area"}]})", "lights[0].type: unknown name"},
        {R"({"meshes": [{"name": "m", "geometry": 0}]})", "meshes[0]: geometry index out of range"},
        {R"({"geometries": [)" + geometry + "]}", "geometries[0].primitives[0]: index past the last vertex"},
        {R"({"geometries": [{"vertexCount": 3, "stride": 12, "data": {"offset": 8, "length": 24}, "sources": [], "primitives": []}]})",
         "geometries[0].data: range shorter than vertexCount x stride"},
        {R"({"geometries": [{"vertexCount": 1, "stride": 12, "data": {"offset": 2, "length": 12}}]})",
         "geometries[0].data: range not aligned for its values"},
        {R"({"geometries": [{"vertexCount": 1, "stride": 10, "data": {"offset": 0, "length": 12}}]})",
         "geometries[0].stride: stride must be a non-zero multiple of 4"},
        {R"({"geometries": [{"vertexCount": 1, "stride": 12, "data": {"offset": 0, "length": 12},
            "sources": [{"semantic": 0, "type": 6, "components": 3, "offset": 4}], "primitives": []}]})",
         "geometries[0].sources[0]: source runs past the vertex stride"},
        {R"({"geometries": [{"vertexCount": 1, "stride": 12, "data": {"offset": 0, "length": 12},
            "sources": [{"semantic": 17, "type": 6, "components": 3, "offset": 0}], "primitives": []}]})",
         "geometries[0].sources: no position source"},
        {R"({"geometries": [{"vertexCount": 1, "stride": 12, "data": {"offset": 0, "length": 12},
            "sources": [{"semantic": 0, "type": 6, "components": 3, "offset": 0}],
            "primitives": [{"type": 0, "count": 3, "indices": {"offset": 60, "length": 8}}]}]})",
         "geometries[0].primitives[0].indices: range outside the binary chunk"},
        {channel(R"("type": 1, "components": 3, "times": {"offset": 0, "length": 8}, "values": {"offset": 8, "length": 12})"),
         "animation.channels[0]: values do not match keys x components"},
        {channel(R"("type": 1, "components": 3, "times": {"offset": 0, "length": 8}, "values": {"offset": 8, "length": 24})"),
         "animation.channels[0]: key times go backwards"},
        {channel(R"("type": 5, "components": 3, "times": {"offset": 0, "length": 4}, "values": {"offset": 8, "length": 12})"),
         "animation.channels[0]: component count does not fit the target type"},
        {channel(R"("type": 104, "parameter": "p", "interpolation": "slerp", "components": 3, "times": {"offset": 0, "length": 4}, "values": {"offset": 8, "length": 12})"),
         "animation.channels[0]: slerp needs quaternion keys"},
        {channel(R"("type": 104, "components": 1, "times": {"offset": 0, "length": 4}, "values": {"offset": 8, "length": 4})"),
         "animation.channels[0]: a parameter channel needs a parameter"},
        {channel(R"("type": 13, "components": 1, "times": {"offset": 0, "length": 4}, "values": {"offset": 32, "length": 4})"),
         "animation.channels[0]: a key value is not a finite number"},
        {channel(R"("type": 110, "components": 1)"), "animation.channels[0].type: value out of range"},
        {R"({"animation": {"clips": [{"id": "c", "start": 10, "end": 5}]}})", "animation.clips[0]: clip ends before it starts"},
        {R"({"morphers": [{"name": "m", "base": 0}]})", "morphers[0]: base mesh index out of range"},
    };
    for (const Case& c : cases) {
        // A fresh document per case, so the emptiness check below cannot be upset by the case
        // before.
        SSceneDocument doc;
        std::string error;
        const std::string bytes = qxtools::scene::buildSceneContainer(c.json, bin, kSceneFileVersion);
        EXPECT_FALSE(parseSceneFile(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), doc, error)) << c.json;
        // The reason is looked for inside the message, and both the document and the actual
        // message are printed when it is not found.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << "\n  gave: " << error;
        // A refusal must hand back an empty document, so a caller that ignores the result finds no
        // half-read nodes or channels.
        EXPECT_TRUE(doc.Nodes.empty() && doc.Geometries.empty() && doc.Channels.empty());
    }
    // Through the resource files: one error line naming the file, and no database content.
    Log.clear();
    const std::string bytes = qxtools::scene::buildSceneContainer(cases[0].json, bin, kSceneFileVersion);
    // A refused file gives a null pointer, not a file object marked as bad.
    EXPECT_FALSE(CResFile::loadFromMemory(bytes.data(), bytes.size(), "broken.bdae", 0));
    ASSERT_EQ(Log.lines().size(), 1u);
    EXPECT_EQ(Log.lines()[0].text, "Scene file refused: nodes[0].parent: index out of range");
    // The resource name travels in the hint, so the message text stays the same whichever file is
    // refused.
    EXPECT_EQ(Log.lines()[0].hint, "broken.bdae");
    // The database is made from a null file here, and building from it must give a null root
    // instead of crashing.
    EXPECT_FALSE(CColladaDatabase(CResFile::loadFromMemory(bytes.data(), bytes.size(), "b", 0)).buildScene(Driver));
}

}  // namespace scene_build_test
