// Force nodes in scene files: force records written by the content tool, read back, dumped and
// written again; damaged records refused naming the place; force nodes built by the factory and
// linked to the particle nodes of both families that name their parent; a force node or a particle
// node going first; the force nodes' attributes saved and loaded.
#include "zorvik/collada/SceneTestSupport.h"

#include "CAttributes.h"
#include "collada/CColladaDatabase.h"
#include "collada/CResFile.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneFileReader.h"
#include "collada/ParticleSystemSharedBuffers.h"
#include "collada/SceneFileFormat.h"
#include "ps/CForceModel.h"
#include "ps/CParticleSystemSceneNode.h"
#include "ps/ColladaParticleModels.h"
#include "ps/ColladaParticleSystemSceneNode.h"
#include "ps/ForceSceneNodes.h"
#include "ps/ParticleSharedBuffers.h"
#include "scene/SceneFileDump.h"
#include "scene/SceneSeeds.h"

// Everything below stays inside this file when unity builds join test files.
namespace force_scene_file_test {

using namespace scenetest;
using namespace zorvik::collada;
namespace fs = zorvik::collada::particle_system;

namespace {

class ForceSceneFile : public SceneFixture {
protected:
    // The sample force scene; the sparks' first reference behind another prefix character.
    void build() {
        qxtools::scene::SceneFileWriter writer;
        std::string error;
        ASSERT_TRUE(qxtools::scene::compileSceneSource(parseJson(qxtools::scene::sampleForceSource()), ".", writer, &error))
            << error;
        Json::Value doc = writer.document();
        ASSERT_EQ(doc["emitters"][1]["forces"][0].asString(), "#Forces");
        doc["emitters"][1]["forces"][0] = "@Forces";
        Bytes = qxtools::scene::buildSceneContainer(qxtools::scene::sceneJsonText(doc), writer.binary(), kSceneFileVersion);
        Database = CColladaDatabase(CResFile::loadFromMemory(Bytes.data(), Bytes.size(), "forces.bdae", 0));
        ASSERT_TRUE(Database.isValid());
        Root = Database.buildScene(Driver);
        ASSERT_TRUE(Root);
        Smoke = dynamic_cast<ps::CParticleSystemSceneNode*>(Root->findParticleNode("Smoke"));
        Sparks = dynamic_cast<fs::CParticleSystemSceneNode*>(Root->findParticleNode("Sparks"));
        Pull = dynamic_cast<fs::CGravityForceSceneNode*>(Root->getSceneNodeFromName("Pull"));
        Breeze = dynamic_cast<fs::CWindForceSceneNode*>(Root->getSceneNodeFromName("Breeze"));
        Floor = dynamic_cast<fs::CDeflectorForceSceneNode*>(Root->getSceneNodeFromName("Floor"));
        ASSERT_TRUE(Smoke && Sparks && Pull && Breeze && Floor);
    }
    void TearDown() override {
        Root = nullptr;
        Database = CColladaDatabase();
        ps::releaseSharedBuffers();
        fs::releaseSharedBuffers();
        SceneFixture::TearDown();
    }
    ps::CForceModel& psForces() { return dynamic_cast<ps::CForceModel&>(*Smoke->getSystem()); }
    fs::CForceModel& colladaForces() { return dynamic_cast<fs::CForceModel&>(*Sparks->getSystem()); }

    std::string Bytes;
    CColladaDatabase Database;
    boost::intrusive_ptr<CRootSceneNode> Root;
    ps::CParticleSystemSceneNode* Smoke = nullptr;
    fs::CParticleSystemSceneNode* Sparks = nullptr;
    fs::CGravityForceSceneNode* Pull = nullptr;
    fs::CWindForceSceneNode* Breeze = nullptr;
    fs::CDeflectorForceSceneNode* Floor = nullptr;
};

} // namespace

TEST_F(ForceSceneFile, ToolRecordsReadBackDumpAndRewriteByteEqual) {
    const std::string bytes = compileScene(qxtools::scene::sampleForceSource());
    EXPECT_EQ(compileScene(qxtools::scene::sampleForceSource()), bytes);
    SSceneDocument doc;
    std::string error;
    ASSERT_TRUE(parseSceneFile(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), doc, error)) << error;
    ASSERT_EQ(doc.Forces.size(), 3u);
    EXPECT_EQ(doc.Forces[0].Kind, ESFK_GRAVITY);
    EXPECT_EQ(doc.Forces[0].getFloat(0), 0.0098f);
    EXPECT_EQ(doc.Forces[0].getInt(2), 0);
    const SSceneForce& wind = doc.Forces[1];
    EXPECT_EQ(wind.Kind, ESFK_WIND);
    const f32 windValues[] = {0.001f, 0.1f, 0.f, 0.5f, 2.f, 3.f};
    for (u32 i = 0; i < 6; ++i)
        if (i != 2) EXPECT_EQ(wind.getFloat(i), windValues[i]) << i;
    EXPECT_EQ(wind.getInt(2), 1);
    const SSceneForce& deflector = doc.Forces[2];
    EXPECT_EQ(deflector.Kind, ESFK_DEFLECTOR);
    const f32 deflectorValues[] = {0.6f, 0.2f, 0.1f, 0.3f, 0.5f, 4.f, 4.f};
    for (u32 i = 0; i < 7; ++i) EXPECT_EQ(deflector.getFloat(i), deflectorValues[i]) << i;
    u32 forceNodes = 0;
    for (const SSceneNodeRecord& n : doc.Nodes)
        if (n.Kind == ESNK_FORCE) EXPECT_EQ(n.Payload, static_cast<s32>(forceNodes++));
    EXPECT_EQ(forceNodes, 3u);

    std::string dump;
    ASSERT_TRUE(qxtools::scene::dumpSceneFile(bytes, dump, &error)) << error;
    EXPECT_NE(dump.find("\"inheritVelocity\": 0.5"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"kind\": \"force\""), std::string::npos);
}

TEST_F(ForceSceneFile, RefusesRecordsItCannotHonourNamingThePlace) {
    const struct {
        const char* Json;
        const char* Reason;
    } cases[] = {
        {R"({"forces": [{"kind": "gravity", "strength": 1e300}]})", "forces[0].strength: number out of range"},
        {R"({"forces": [{"kind": "wind", "turbulence": -1e39}]})", "forces[0].turbulence: number out of range"},
        {R"({"forces": [{"kind": "deflector", "friction": 1.5}]})", "forces[0].friction: friction must lie within 0 and 1"},
        {R"({"forces": [{"kind": "deflector", "friction": -0.01}]})", "forces[0].friction: friction must lie within 0 and 1"},
        {R"({"forces": [{"kind": "deflector", "width": "wide"}]})", "forces[0].width: expected a number"},
        {R"({"forces": [{"kind": "gravity", "type": 0.5}]})", "forces[0].type: expected an integer"},
        {R"({"forces": [{"kind": "vortex"}]})", "forces[0].kind: unknown name"},
        {R"({"forces": [{"strength": 1}]})", "forces[0]: a force needs a kind"},
        {R"({"forces": [3]})", "forces[0]: expected an object"},
        {R"({"forces": [{"kind": "wind"}], "nodes": [{"kind": "force", "force": 1}]})", "nodes[0].force: index out of range"},
        {R"({"forces": [{"kind": "wind"}], "nodes": [{"kind": "force"}]})", "nodes[0].force: missing"},
    };
    for (const auto& c : cases) {
        const std::string bytes = qxtools::scene::buildSceneContainer(c.Json, "", kSceneFileVersion);
        Log.clear();
        SSceneDocument doc;
        EXPECT_FALSE(readSceneFile(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), "damaged.bdae", doc)) << c.Json;
        ASSERT_EQ(Log.lines().size(), 1u) << c.Json;
        const std::string expected = std::string("Scene file refused: ") + c.Reason;
        EXPECT_EQ(Log.lines()[0].text.rfind(expected, 0), 0u) << c.Json << "\n  gave: " << Log.lines()[0].text;
    }
    // Friction exactly 0 and 1 and any integer type are taken; absent values read 0.
    const std::string bytes = qxtools::scene::buildSceneContainer(
        R"({"forces": [{"kind": "deflector", "friction": 1}, {"kind": "deflector", "friction": 0},
                       {"kind": "gravity", "type": -7}, {"kind": "wind"}]})",
        "", kSceneFileVersion);
    SSceneDocument doc;
    ASSERT_TRUE(readSceneFile(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), "good.bdae", doc));
    EXPECT_EQ(doc.Forces[0].getFloat(3), 1.f);
    EXPECT_EQ(doc.Forces[2].getInt(2), -7);
    for (u32 i = 0; i < SSceneForce::ParamCount; ++i) EXPECT_EQ(doc.Forces[3].Params[i], 0u);
}

TEST_F(ForceSceneFile, ParticleNodesOfBothFamiliesLinkTheForceNodesTheyName) {
    build();
    // The factory's nodes: 'daef', the record's values, the unit box, the parameter block
    // starting with the node's own world matrix.
    EXPECT_EQ(Pull->getType(), scene::makeSceneNodeType('d', 'a', 'e', 'f'));
    EXPECT_EQ(Pull->Params.Transform, &Pull->getAbsoluteTransformation());
    EXPECT_EQ(Pull->Params.Strength, 0.0098f);
    EXPECT_EQ(Breeze->Params.Type, 1);
    EXPECT_EQ(Breeze->Params.Turbulence, 0.5f);
    EXPECT_EQ(Breeze->Params.Scale, 3.f);
    EXPECT_EQ(Floor->Params.Friction, 0.3f);
    EXPECT_EQ(Floor->Params.Length, 4.f);
    EXPECT_EQ(Floor->getBoundingBox().MinEdge, core::vector3df(-1.f, -1.f, -1.f));
    EXPECT_EQ(&Floor->getBoundingBox(), &Pull->getBoundingBox()) << "one box for all";
    EXPECT_STREQ(Floor->getUID(), "Floor");

    // Smoke names "#forces" (another case) and "#Empty" (no force children); the sparks name the
    // same node twice behind two prefix characters, so each force node attaches twice.
    ASSERT_EQ(psForces().getForceCount(), 3);
    ASSERT_EQ(colladaForces().getForceCount(), 6);
    EXPECT_EQ(Pull->getAttachedForceCount(), 3u);
    EXPECT_EQ(Floor->getAttachedForceCount(), 3u);
    // Sorted by Order at the next update: the deflector (Order 1) runs last although attached last
    // here as well as between the sparks' two rounds.
    for (u32 t = 0; t <= 300; t += 100) Root->onAnimate(t);
    const fs::CForceModel& sparks = colladaForces();
    for (s32 i = 0; i < 6; ++i) EXPECT_EQ(sparks.Forces.at(i)->Order, i < 4 ? 0 : 1) << i;
    EXPECT_EQ(sparks.Forces.at(5)->OwnerKey, Floor->getParamsKey());
    EXPECT_EQ(sparks.Forces.at(5)->Params, &Floor->Params);
    // The deflector kept the world matrix it was attached with (the node at y = 2) and follows it.
    const auto* deflector = dynamic_cast<const fs::CDeflectorForce<fs::IParticleSystemCore>*>(sparks.Forces.at(5));
    ASSERT_TRUE(deflector);
    EXPECT_EQ(deflector->PreviousTransform[13], 2.f);
    EXPECT_GT(Smoke->getParticleCount(), 0u);
    EXPECT_GT(Sparks->getParticleCount(), 0u);

    // The objects read the node's parameters live: a zero pull and a wind-free scene leave the
    // next step to the particles' own motion.
    Pull->Params.Strength = 0.f;
    Breeze->Params.Strength = 0.f;
    Breeze->Params.Turbulence = 0.f;
    Floor->Params.Width = 0.f;
    ps::IParticleSystemCore& core = *Smoke->getSystem();
    core.Particles.assign(1, ps::SParticle{});
    core.Particles[0].Velocity = core::vector3df(0.f, -1.f, 0.f);
    core.DeltaTime = 0.1f;
    core.applyForces(core.begin(), core.end());
    EXPECT_EQ(core.Particles[0].Velocity, core::vector3df(0.f, -1.f, 0.f));
    EXPECT_EQ(core.Particles[0].Position, core::vector3df(0.f, 0.f, 0.f));
    Pull->Params.Strength = 0.01f;
    core.applyForces(core.begin(), core.end());
    EXPECT_NEAR(core.Particles[0].Velocity.Z, 1.f, 1e-5f) << "10 along the node's z axis for 0.1 s";
}

TEST_F(ForceSceneFile, AForceNodeGoingFirstTakesItsObjectsOutOfTheSystems) {
    build();
    // A particle node going first: its objects leave the force nodes' records.
    Root->getSceneNodeFromName("SmokeNode")->remove();
    EXPECT_EQ(Pull->getAttachedForceCount(), 2u);
    EXPECT_EQ(Breeze->getAttachedForceCount(), 2u);

    // The force nodes going first: the sparks' system loses all six objects and runs on.
    Root->getSceneNodeFromName("Pull")->remove();
    EXPECT_EQ(colladaForces().getForceCount(), 4);
    Root->getSceneNodeFromName("Forces")->remove();
    EXPECT_EQ(colladaForces().getForceCount(), 0);
    for (u32 t = 0; t <= 500; t += 50) Root->onAnimate(t);
    EXPECT_GT(Sparks->getParticleCount(), 0u);
}

TEST_F(ForceSceneFile, ForceNodeAttributesSaveLoadAndSaveAgain) {
    build();
    struct Kind {
        const char* name;
        std::vector<const char*> attributes;
        bool savesType;
    } kinds[] = {{"Pull", {"decay", "strength", "type"}, true},
                 {"Breeze", {"strength", "decay", "turbulence", "frequency", "scale"}, false},
                 {"Floor", {"bounce", "variation", "chaos", "friction", "inheritVelocity", "width", "length"}, false}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        scene::ISceneNode* node = Root->getSceneNodeFromName(k.name);
        boost::intrusive_ptr<io::CAttributes> first(new io::CAttributes(), false);
        node->serializeAttributes(first.get());
        // ISceneNode's come first, then the kind's in order.
        const s32 count = first->getAttributeCount();
        const s32 own = static_cast<s32>(k.attributes.size());
        ASSERT_GT(count, own);
        for (s32 i = 0; i < own; ++i) EXPECT_STREQ(first->getAttributeName(count - own + i), k.attributes[i]);
        EXPECT_EQ(first->hasAttribute("type"), k.savesType);

        // Changed values load into a fresh node of the kind and save the same.
        for (const char* a : k.attributes)
            if (std::string(a) != "type") first->setFloat(a, first->getFloat(a) + 0.25f);
        if (k.savesType) first->setInt("type", 3);
        scene::ISceneNode* fresh = nullptr;
        SSceneForce blank;
        if (std::string(k.name) == "Pull") fresh = new fs::CGravityForceSceneNode(Database, &blank);
        if (std::string(k.name) == "Breeze") fresh = new fs::CWindForceSceneNode(Database, &blank);
        if (std::string(k.name) == "Floor") fresh = new fs::CDeflectorForceSceneNode(Database, &blank);
        fresh->deserializeAttributes(first.get());
        boost::intrusive_ptr<io::CAttributes> second(new io::CAttributes(), false);
        fresh->serializeAttributes(second.get());
        ASSERT_EQ(second->getAttributeCount(), count);
        for (s32 i = 0; i < own; ++i) {
            const c8* a = k.attributes[i];
            if (std::string(a) == "type")
                EXPECT_EQ(second->getInt(a), 3);
            else
                EXPECT_EQ(second->getFloat(a), first->getFloat(a)) << a;
        }
        EXPECT_STREQ(second->getString("Name").c_str(), k.name);
        fresh->drop();
    }
    EXPECT_EQ(Pull->Params.Strength, 0.0098f) << "the scene's node kept its values";

    // A missing attribute keeps the field; the wind's type is neither saved nor loaded.
    boost::intrusive_ptr<io::CAttributes> partial(new io::CAttributes(), false);
    partial->addFloat("turbulence", 9.f, false);
    partial->addInt("type", 0, false);
    Breeze->deserializeAttributes(partial.get());
    EXPECT_EQ(Breeze->Params.Turbulence, 9.f);
    EXPECT_EQ(Breeze->Params.Strength, 0.001f);
    EXPECT_EQ(Breeze->Params.Type, 1);
}

} // namespace force_scene_file_test
