// Spinning sprites in scene files: a sprite node of a compiled scene becomes a spinning sprite
// node with the values of its sprite record, and damaged sprite records are refused naming the
// place.
#include "zorvik/collada/SceneTestSupport.h"

#include "collada/CColladaDatabase.h"
#include "collada/CResFile.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneFileReader.h"
#include "collada/SceneFileFormat.h"
#include "scene/CSpinningSpriteSceneNode.h"

// Everything below stays inside this file when unity builds join test files.
namespace sprite_scene_file_test {

using namespace scenetest;
using namespace zorvik::collada;

namespace {

using SpriteSceneFile = SceneFixture;

// Glow sets every sprite value and Halo has an empty record, so one scene covers both given and
// default values. valueB is 4000000000, above the signed 32-bit limit of 2147483647, so it arrives
// intact only if each step from text to node keeps it unsigned.
const char kScene[] = R"json({
  "nodes": [
    {"name": "Lamp", "translation": [1, 2, 3], "children": [
      {"name": "Glow", "translation": [0, 1, 0],
       "sprite": {"width": 2.5, "height": 0.5, "spinRate": 0.75, "spinOffset": -0.25, "valueA": 7,
                  "valueB": 4000000000, "flag": true}},
      {"name": "Halo", "sprite": {}}
    ]}
  ]
})json";

TEST_F(SpriteSceneFile, SpriteNodesAreBuiltFromTheirRecords) {
    const std::string bytes = compileScene(kScene);
    // bytes is declared before the database and the root, so it outlives both, and the test does
    // not depend on whether the loader copies the data.
    CColladaDatabase database(CResFile::loadFromMemory(bytes.data(), bytes.size(), "lamp.bdae", 0));
    ASSERT_TRUE(database.isValid());
    boost::intrusive_ptr<CRootSceneNode> root = database.buildScene(Driver);
    ASSERT_TRUE(root);

    // The cast gives null both for a name that is not found and for a node of another class, so
    // the check below covers both and guards the calls after it.
    auto* glow = dynamic_cast<scene::CSpinningSpriteSceneNode*>(root->getSceneNodeFromName("Glow"));
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->getType(), scene::makeSceneNodeType('c', 'i', 'n', 's'));
    EXPECT_FLOAT_EQ(glow->getWidth(), 2.5f);
    EXPECT_FLOAT_EQ(glow->getHeight(), 0.5f);
    EXPECT_FLOAT_EQ(glow->getSpinRate(), 0.75f);
    EXPECT_FLOAT_EQ(glow->getSpinOffset(), -0.25f);
    EXPECT_EQ(glow->getValueA(), 7u);
    EXPECT_EQ(glow->getValueB(), 4000000000u);
    EXPECT_TRUE(glow->getRecordFlag());
    // The creator value runs opposite to the record flag: 0 here with the flag true, 1 for Halo
    // with the flag false.
    EXPECT_EQ(glow->getCreatorValue(), 0u);
    // This is the position relative to the parent. Lamp's translation of (1, 2, 3) must not be
    // added in, which would give (1, 3, 3).
    EXPECT_EQ(glow->getPosition(), core::vector3df(0.f, 1.f, 0.f));
    ASSERT_TRUE(glow->getVertexStreams());
    EXPECT_EQ(glow->getVertexStreams()->getVertexCount(), 4u);
    glow->updateAbsolutePosition(true);

    // Missing values take the record defaults.
    auto* halo = dynamic_cast<scene::CSpinningSpriteSceneNode*>(root->getSceneNodeFromName("Halo"));
    ASSERT_NE(halo, nullptr);
    EXPECT_FLOAT_EQ(halo->getWidth(), 1.f);
    EXPECT_FLOAT_EQ(halo->getHeight(), 1.f);
    EXPECT_FLOAT_EQ(halo->getSpinRate(), 0.f);
    EXPECT_FALSE(halo->getRecordFlag());
    EXPECT_EQ(halo->getCreatorValue(), 1u);
}

TEST_F(SpriteSceneFile, RefusesDamagedSpriteRecordsNamingThePlace) {
    // Reason is searched for as a part of the error text, so a bare path such as sprites[0].flag
    // is enough. In the second case one record exists, so 0 is the only valid index and 1 is
    // refused.
    const struct {
        const char* Json;
        const char* Reason;
    } cases[] = {
        {R"({"nodes": [{"kind": "sprite"}]})", "nodes[0].sprite: missing"},
        {R"({"sprites": [{}], "nodes": [{"kind": "sprite", "sprite": 1}]})", "nodes[0].sprite: index out of range"},
        {R"({"sprites": [{"width": "wide"}]})", "sprites[0].width"},
        {R"({"sprites": [{"valueA": -1}]})", "sprites[0].valueA"},
        {R"({"sprites": [{"flag": 1}]})", "sprites[0].flag"},
        {R"({"sprites": {}})", "sprites"},
    };
    for (const auto& c : cases) {
        // The document and the error are new for each case, so a message left by an earlier case
        // cannot satisfy the search.
        SSceneDocument doc;
        std::string error;
        const std::string bytes = qxtools::scene::buildSceneContainer(c.Json, "", kSceneFileVersion);
        EXPECT_FALSE(parseSceneFile(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), doc, error)) << c.Json;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << c.Json << "\n  gave: " << error;
        // A refused file must leave no half-read nodes or sprites behind, even where a valid
        // sprite was listed before the bad node.
        EXPECT_TRUE(doc.Nodes.empty() && doc.Sprites.empty());
    }
}

} // namespace

}  // namespace sprite_scene_file_test
