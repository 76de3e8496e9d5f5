// Particle emitters in scene files: records of both families and kinds written by the content
// tool, read back, dumped and written again byte for byte; damaged records refused naming the
// place; scenes whose emitter nodes become particle nodes of their family with their tracks bound
// and forces linked.
#include "zorvik/collada/SceneTestSupport.h"

#include "collada/CColladaDatabase.h"
#include "collada/CResFile.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneFileReader.h"
#include "collada/SceneFileFormat.h"
#include "collada/ParticleSystemSharedBuffers.h"
#include "ps/CParticleSystemSceneNode.h"
#include "ps/ColladaParticleSystemSceneNode.h"
#include "ps/ParticleSharedBuffers.h"
#include "scene/SceneFileDump.h"
#include "scene/SceneSeeds.h"

// Everything below stays inside this file when unity builds join test files.
namespace emitter_scene_file_test {

using namespace scenetest;
using namespace zorvik::collada;

namespace {

using EmitterSceneFile = SceneFixture;

// Parses the bytes directly, without the log line that readSceneFile writes. The checks are
// EXPECT, not ASSERT, because ASSERT needs a void function. After a failed parse the caller still
// gets a document, so callers check the emitter count with ASSERT before they index into it.
SSceneDocument read(const std::string& bytes, std::string* error = nullptr) {
    SSceneDocument doc;
    std::string e;
    EXPECT_TRUE(parseSceneFile(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), doc, e)) << e;
    if (error) *error = e;
    return doc;
}

} // namespace

TEST_F(EmitterSceneFile, ToolRecordsReadBackDumpAndRewriteByteEqual) {
    const std::string bytes = compileScene(qxtools::scene::sampleParticleSource());
    // Compiling the same source twice must give equal bytes. Anything that varies between runs,
    // such as an unstable order, would show up here before the rewrite comparison at the end.
    EXPECT_EQ(compileScene(qxtools::scene::sampleParticleSource()), bytes);
    const SSceneDocument doc = read(bytes);
    ASSERT_EQ(doc.Emitters.size(), 2u);

    const SSceneEmitter& smoke = doc.Emitters[0];
    EXPECT_EQ(smoke.Id, "Smoke");
    EXPECT_EQ(smoke.Family, ESEF_PS);
    EXPECT_EQ(smoke.Kind, ESEK_BILLBOARD);
    EXPECT_EQ(smoke.EmitterType, 1);
    EXPECT_EQ(smoke.Shape[0], 0.5f);
    EXPECT_EQ(smoke.BirthRate, 30.f);
    EXPECT_EQ(smoke.MaxParticles, 64);
    EXPECT_EQ(smoke.Life, 2.f);
    EXPECT_EQ(smoke.LifeVariation, 0.5f);
    EXPECT_EQ(smoke.Direction[1], 1.f);
    EXPECT_EQ(smoke.DirectionVariation[2], 0.3f);
    EXPECT_EQ(smoke.SpinTime, 45.f);
    EXPECT_EQ(smoke.TextureSubDiviseH, 4);
    EXPECT_EQ(smoke.TextureSubDiviseV, 2);
    // Materials and meshes are stored as indices: smoke uses entry 0 and chips entry 1. A record
    // that names no material reads as -1.
    EXPECT_EQ(smoke.Material, 0);
    ASSERT_EQ(smoke.Forces.size(), 1u);
    // The reference keeps its prefix character as written. It is looked up only when a scene is
    // built, so reading a file doesn't need the named node to exist.
    EXPECT_EQ(smoke.Forces[0], "#Wind");
    EXPECT_EQ(smoke.Billboard.HasOrientation, 1);
    EXPECT_EQ(smoke.Billboard.OrientationMode, 1);
    EXPECT_EQ(smoke.Billboard.HasUpAxis, 1);
    EXPECT_EQ(smoke.Billboard.UpAxis[1], 2.f);

    const SSceneEmitter& chips = doc.Emitters[1];
    EXPECT_EQ(chips.Kind, ESEK_MESH);
    EXPECT_EQ(chips.MeshSettings.Mesh, 0);
    EXPECT_EQ(chips.MeshSettings.AlignUpToVelocity, 1);
    EXPECT_EQ(chips.MeshSettings.UpVector[1], 1.f);
    EXPECT_EQ(chips.MaxParticlesVariation, 4);
    // A box's shape values: RadiusLength (its default), Width, Height.
    EXPECT_EQ(chips.Shape[0], 2.f);
    EXPECT_EQ(chips.Shape[1], 1.f);
    EXPECT_EQ(chips.Shape[2], 0.5f);
    EXPECT_EQ(chips.Material, 1);

    // The node at index 0 is not checked. The ASSERT covers index 2, the highest one read below.
    ASSERT_GE(doc.Nodes.size(), 3u);
    EXPECT_EQ(doc.Nodes[1].Kind, ESNK_EMITTER);
    // Payload of an emitter node is the index into doc.Emitters, so nodes 1 and 2 carry emitters 0
    // and 1.
    EXPECT_EQ(doc.Nodes[1].Payload, 0);
    EXPECT_EQ(doc.Nodes[2].Payload, 1);

    std::string text, error;
    ASSERT_TRUE(qxtools::scene::dumpSceneFile(bytes, text, &error)) << error;
    EXPECT_NE(text.find("\"emitters\": ["), std::string::npos);
    EXPECT_NE(text.find("\"TextureSubDiviseH\": 4"), std::string::npos);
    EXPECT_NE(text.find("\"kind\": \"mesh\""), std::string::npos);

    // The file's JSON chunk read and written again gives the same bytes.
    SSceneFileHeader header;
    // A null result means the layout is sound; otherwise the call returns the reason. The header
    // it fills in supplies the sizes used to cut the file apart, so the test must stop here on
    // failure.
    ASSERT_EQ(checkSceneFileLayout(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), header), nullptr);
    // The JSON chunk starts directly after the fixed-size header and is JsonSize bytes long. The
    // second argument of substr is a length, not an end position.
    const Json::Value json = parseJson(bytes.substr(kSceneFileHeaderSize, header.JsonSize));
    const std::string binary = bytes.substr(header.getBinaryOffset());
    // The version comes from the header that was read, not from kSceneFileVersion, so a file of
    // another version would also be rebuilt with its own number.
    EXPECT_EQ(qxtools::scene::buildSceneContainer(qxtools::scene::sceneJsonText(json), binary, header.Version), bytes);
}

TEST_F(EmitterSceneFile, RefusesRecordsItCannotHonourNamingThePlace) {
    // Each record carries a single defect, so the reason can't depend on which field the reader
    // looks at first. The numbers sit just past a limit or far beyond it: 16385 particles is
    // refused as a count, while 1e39 is a valid double that no 32-bit float can hold.
    const struct {
        const char* Json;
        const char* Reason;
    } cases[] = {
        {R"({"emitters": [{"id": "a", "MaxParticles": -1}]})", "emitters[0].MaxParticles: value out of range"},
        {R"({"emitters": [{"id": "a", "MaxParticles": 16385}]})", "emitters[0].MaxParticles: value out of range"},
        {R"({"emitters": [{"id": "a", "MaxParticlesVariation": 20000}]})", "emitters[0].MaxParticlesVariation: value out of range"},
        {R"({"emitters": [{"id": "a", "MaxParticlesVariation": -2}]})", "emitters[0].MaxParticlesVariation: value out of range"},
        {R"({"emitters": [{"id": "a", "Speed": 1e300}]})", "emitters[0].Speed: number out of range"},
        {R"({"emitters": [{"id": "a", "Direction": [0, 1e39, 0]}]})", "emitters[0].Direction[1]: number out of range"},
        {R"({"emitters": [{"id": "a", "kind": "ribbon"}]})", "emitters[0].kind: unknown name"},
        {R"({"emitters": [{"id": "a", "family": "other"}]})", "emitters[0].family: unknown name"},
        {R"({"emitters": [{"id": "a", "kind": "mesh"}]})", "emitters[0].render: a mesh emitter needs its render settings"},
        {R"({"emitters": [{"id": "a", "kind": "mesh", "render": {"mesh": 0}}]})", "emitters[0].render.mesh: index out of range"},
        {R"({"emitters": [{"id": "a", "material": 0}]})", "emitters[0].material: index out of range"},
        {R"({"emitters": [{"id": "a", "TextureSubDiviseH": 256}]})", "emitters[0].TextureSubDiviseH: value out of range"},
        {R"({"emitters": [{"id": "a", "SizeScaleOverLife": true}]})", "emitters[0].SizeScaleOverLife: expected an unsigned"},
        {R"({"emitters": [{"id": "a", "TargetSize": [1, 2]}]})", "emitters[0].TargetSize: array too short"},
        {R"({"emitters": [{"id": "a", "forces": ["", "#b"]}]})", "emitters[0].forces[0]: expected a force node id"},
        {R"({"emitters": [{"id": "a", "render": {"rightAxis": "x"}}]})", "emitters[0].render.rightAxis: expected an array"},
        {R"({"emitters": [{"MaxParticles": 3}]})", "emitters[0].id: missing"},
        {R"({"emitters": [{"id": "a"}], "nodes": [{"kind": "emitter", "emitter": 1}]})", "nodes[0].emitter: index out of range"},
        {R"({"emitters": [{"id": "a"}], "nodes": [{"kind": "emitter"}]})", "nodes[0].emitter: missing"},
    };
    for (const auto& c : cases) {
        // The container is well formed and its binary part is empty, so the layout passes and the
        // refusal has to come from the JSON record.
        const std::string bytes = qxtools::scene::buildSceneContainer(c.Json, "", kSceneFileVersion);
        // The log belongs to the fixture and outlives one pass of the loop. Without this the count
        // of one line below would fail from the second case on.
        Log.clear();
        SSceneDocument doc;
        EXPECT_FALSE(readSceneFile(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), "damaged.bdae", doc)) << c.Json;
        ASSERT_EQ(Log.lines().size(), 1u) << c.Json;
        const std::string expected = std::string("Scene file refused: ") + c.Reason;
        // rfind with start position 0 can only match at the very beginning, so a result of 0 means
        // the line starts with the expected text. Wording after the reason may therefore change
        // without breaking the test, but the place and the reason may not.
        EXPECT_EQ(Log.lines()[0].text.rfind(expected, 0), 0u) << c.Json << "\n  gave: " << Log.lines()[0].text;
        EXPECT_EQ(Log.lines()[0].hint, "damaged.bdae");
        // A refused file must not leave half-read emitters behind for the caller.
        EXPECT_TRUE(doc.Emitters.empty());
    }
}

TEST_F(EmitterSceneFile, ReadsAFlipBookOfNoColumnsOrRowsAsOneFrameAndTakesDefaults) {
    const std::string bytes = qxtools::scene::buildSceneContainer(
        R"({"emitters": [{"id": "a", "TextureSubDiviseH": 0, "TextureSubDiviseV": 0}]})", "", kSceneFileVersion);
    const SSceneDocument doc = read(bytes);
    ASSERT_EQ(doc.Emitters.size(), 1u);
    const SSceneEmitter& e = doc.Emitters[0];
    // Zero would be useless as a divisor when a frame's share of the texture is worked out; the
    // reader turns it into 1, which makes the whole texture a single frame. A value of 256 is
    // refused instead of being corrected.
    EXPECT_EQ(e.TextureSubDiviseH, 1);
    EXPECT_EQ(e.TextureSubDiviseV, 1);
    EXPECT_EQ(e.Kind, ESEK_BILLBOARD);
    EXPECT_EQ(e.BirthRate, 1.f);
    EXPECT_EQ(e.MaxParticles, 1);
    EXPECT_EQ(e.Material, -1);
    // The remaining fields are absent from the record. The first shape value then reads 2, the
    // same default that the box emitter of the sample shows.
    EXPECT_EQ(e.Shape[0], 2.f);
}

TEST_F(EmitterSceneFile, SceneBuildsParticleNodesWithTracksAndLinkedForces) {
    const std::string bytes = compileScene(qxtools::scene::sampleParticleSource());
    {
        // The byte string is declared outside this block, so the memory passed here stays valid
        // for the whole life of the database. The root is declared after the database and is
        // therefore released before it.
        CColladaDatabase database(CResFile::loadFromMemory(bytes.data(), bytes.size(), "particles.bdae", 0));
        boost::intrusive_ptr<CRootSceneNode> root = database.buildScene(Driver);
        ASSERT_TRUE(root);
        ASSERT_EQ(root->getParticleNodes().size(), 2u);
        // The search goes by emitter id and ignores case: "smoke" finds the emitter "Smoke". The
        // cast yields null both for a node that was not found and for one of the other family, so
        // the single check below covers the two failures.
        auto* smoke = dynamic_cast<ps::CParticleSystemSceneNode*>(root->findParticleNode("smoke"));
        auto* chips = dynamic_cast<ps::CParticleSystemSceneNode*>(root->findParticleNode("Chips"));
        ASSERT_TRUE(smoke && chips);
        // The node's name comes from the node record, while the lookup above used the emitter's
        // id; the two differ.
        EXPECT_STREQ(smoke->getName(), "SmokeNode");
        EXPECT_EQ(smoke->getPosition(), core::vector3df(0.f, 1.f, 0.f));
        EXPECT_TRUE(smoke->isBillboard());
        EXPECT_FALSE(chips->isBillboard());
        EXPECT_TRUE(smoke->getSystem()->FixedUpAxis);
        // The record's up axis has y = 2, yet the system holds 0.5. The axis is reduced to unit
        // length and then halved; halving alone would give 1.
        EXPECT_EQ(smoke->getSystem()->HalfUpAxis, core::vector3df(0.f, 0.5f, 0.f));
        // The material's colour track, the size track named after the emitter.
        EXPECT_TRUE(smoke->getSystem()->hasDiffuseColorTrack());
        // getProperty returns an untyped pointer to the field. The field is itself a channel
        // pointer, hence the pointer to a pointer and the dereference. The comparison is by
        // identity: the node must refer to the database's own channel, not to an equal one.
        EXPECT_EQ(*static_cast<const SAnimationChannel**>(smoke->getProperty("SizeScaleTrack")),
                  database.findAnimationChannel("Smoke_particle_size_scale"));
        // Linked at the end of the construction: the reference names a node without force
        // children, which attaches nothing.
        EXPECT_EQ(smoke->ForceSlots.size(), 1u);
        // The chips record names no forces, so no slot is made for it.
        EXPECT_EQ(chips->ForceSlots.size(), 0u);

        // Twenty-one steps from 0 through 2000. Particles are born over many updates, as in a
        // running scene, instead of in one large step.
        for (u32 t = 0; t <= 2000; t += 100) root->onAnimate(t);
        EXPECT_GT(smoke->getParticleCount(), 10u);
        // 64 is the MaxParticles value of the smoke record. The lower bounds are loose because
        // births and lives vary.
        EXPECT_LE(smoke->getParticleCount(), 64u);
        EXPECT_GT(chips->getParticleCount(), 10u);
        EXPECT_LE(chips->getParticleCount(), 36u);
    }
    // Called after the block has closed, when the nodes and the database are already destroyed.
    // Calling it earlier would take the shared buffers away from particle systems that still
    // exist.
    ps::releaseSharedBuffers();
}

TEST_F(EmitterSceneFile, ColladaRecordsReadBackWithTheirKindDataAndDump) {
    const std::string bytes = compileScene(qxtools::scene::sampleColladaParticleSource());
    EXPECT_EQ(compileScene(qxtools::scene::sampleColladaParticleSource()), bytes);
    const SSceneDocument doc = read(bytes);
    ASSERT_EQ(doc.Emitters.size(), 2u);

    const SSceneEmitter& sparks = doc.Emitters[0];
    EXPECT_EQ(sparks.Id, "Sparks");
    EXPECT_EQ(sparks.Family, ESEF_COLLADA);
    EXPECT_EQ(sparks.Kind, ESEK_BILLBOARD);
    EXPECT_EQ(sparks.EmitterType, 1);
    EXPECT_EQ(sparks.Shape[0], 0.3f);
    EXPECT_EQ(sparks.MaxParticles, 40);
    EXPECT_EQ(sparks.BirthRate, 20.f);
    EXPECT_EQ(sparks.LifeVariation, 0.5f);
    EXPECT_EQ(sparks.SpeedVariation, 0.25f);
    EXPECT_EQ(sparks.SpinTime, 0.5f);
    EXPECT_EQ(sparks.SpinPhase, 0.3f);
    // Values that exist only for this family sit in their own sub-record; id, counts, life, spin
    // and forces share the fields that the other family uses.
    const SSceneColladaEmitter& c = sparks.Collada;
    EXPECT_EQ(c.TargetSize, 0.4f);
    EXPECT_EQ(c.SizeVariation, 0.2f);
    EXPECT_EQ(c.SizeGrowthTime, 0.2f);
    EXPECT_EQ(c.SizeFadeTime, 0.5f);
    EXPECT_EQ(c.AnimKeyMappingType, 1);
    EXPECT_EQ(c.AnimLength, 1.f);
    // The tool's direction and variation: kind 1 with x, y, z and the variation.
    EXPECT_EQ(c.DirectionKind, 1);
    EXPECT_EQ(c.DirectionValues[1], 1.f);
    EXPECT_EQ(c.DirectionValues[3], 0.2f);
    EXPECT_EQ(c.SpinAxisType, 0);
    EXPECT_EQ(sparks.Billboard.OrientationMode, 1);
    ASSERT_EQ(sparks.Forces.size(), 1u);
    EXPECT_EQ(sparks.Forces[0], "#Gravity");

    const SSceneEmitter& shards = doc.Emitters[1];
    EXPECT_EQ(shards.Family, ESEF_COLLADA);
    EXPECT_EQ(shards.Kind, ESEK_MESH);
    EXPECT_EQ(shards.MeshSettings.Mesh, 0);
    EXPECT_EQ(shards.Shape[1], 0.2f);
    // A variation alone is kind 2 (its second value); a spin axis sets type 1 with its variation.
    EXPECT_EQ(shards.Collada.DirectionKind, 2);
    EXPECT_EQ(shards.Collada.DirectionValues[1], 0.5f);
    EXPECT_EQ(shards.Collada.SpinAxisType, 1);
    EXPECT_EQ(shards.Collada.SpinAxisValues[1], 1.f);
    EXPECT_EQ(shards.Collada.SpinAxisValues[3], 0.1f);

    std::string text, error;
    ASSERT_TRUE(qxtools::scene::dumpSceneFile(bytes, text, &error)) << error;
    // The spinAxis pattern stops after 0.1 and leaves the bracket open, so it matches whatever
    // digits or further values the dump prints next.
    for (const char* expected : {"\"family\": \"collada\"", "\"directionKind\": 2", "\"spinAxis\": [0, 1, 0, 0.1",
                                 "\"SizeFadeTime\": 0.5"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;

    SSceneFileHeader header;
    // The same split and rebuild as for the other family, which shows that the kind-dependent
    // arrays also survive it unchanged.
    ASSERT_EQ(checkSceneFileLayout(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), header), nullptr);
    const Json::Value json = parseJson(bytes.substr(kSceneFileHeaderSize, header.JsonSize));
    EXPECT_EQ(qxtools::scene::buildSceneContainer(qxtools::scene::sceneJsonText(json), bytes.substr(header.getBinaryOffset()),
                                                  header.Version),
              bytes);
}

TEST_F(EmitterSceneFile, RefusesColladaRecordsItCannotHonour) {
    // Each Record is a fragment placed inside an emitter object. The direction cases show the
    // lengths: kind 1 needs four values and three are too few, kind 2 needs two and one is too
    // few, and five are too many even for kind 0.
    const struct {
        const char* Record;
        const char* Reason;
    } cases[] = {
        {R"("MaxParticles": -1)", "emitters[0].MaxParticles: value out of range"},
        {R"("MaxParticles": 16385)", "emitters[0].MaxParticles: value out of range"},
        {R"("SizeFadeTime": 1e300)", "emitters[0].SizeFadeTime: number out of range"},
        {R"("TargetSize": [1, 1, 1])", "emitters[0].TargetSize: expected a number"},
        {R"("directionKind": 1, "direction": [0, 1, 0])", "emitters[0].direction: array too short"},
        {R"("directionKind": 1)", "emitters[0].direction: missing"},
        {R"("directionKind": 2, "direction": [0.5])", "emitters[0].direction: array too short"},
        {R"("directionKind": 0, "direction": [0, 1, 0, 0, 1])", "emitters[0].direction: array too long"},
        {R"("directionKind": 1, "direction": [0, 1e39, 0, 0])", "emitters[0].direction[1]: number out of range"},
        {R"("SpinAxisType": 1, "spinAxis": [0, 1])", "emitters[0].spinAxis: array too short"},
        {R"("SpinAxisType": 1.5)", "emitters[0].SpinAxisType: expected an integer"},
        {R"("kind": "ribbon")", "emitters[0].kind: unknown name"},
        {R"("AnimKeyMappingType": "life")", "emitters[0].AnimKeyMappingType: expected an integer"},
    };
    for (const auto& c : cases) {
        // The family is fixed here because it decides how a field is read. TargetSize is an array
        // in the other family, where two values are too short, but a plain number here, where an
        // array is refused.
        const std::string json = std::string(R"({"emitters": [{"id": "a", "family": "collada", )") + c.Record + "}]}";
        const std::string bytes = qxtools::scene::buildSceneContainer(json, "", kSceneFileVersion);
        Log.clear();
        SSceneDocument doc;
        EXPECT_FALSE(readSceneFile(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), "damaged.bdae", doc)) << json;
        ASSERT_EQ(Log.lines().size(), 1u) << json;
        const std::string expected = std::string("Scene file refused: ") + c.Reason;
        EXPECT_EQ(Log.lines()[0].text.rfind(expected, 0), 0u) << json << "\n  gave: " << Log.lines()[0].text;
        EXPECT_TRUE(doc.Emitters.empty());
    }
    // Kinds outside the listed values are read (the node writes nothing for them); a short spin
    // axis is no fault for a type that does not read it.
    const std::string bytes = qxtools::scene::buildSceneContainer(
        R"({"emitters": [{"id": "a", "family": "collada", "directionKind": 9, "SpinAxisType": 2, "spinAxis": [1]}]})", "",
        kSceneFileVersion);
    const SSceneDocument doc = read(bytes);
    ASSERT_EQ(doc.Emitters.size(), 1u);
    // The unlisted kind 9 is kept as read, not replaced by a default.
    EXPECT_EQ(doc.Emitters[0].Collada.DirectionKind, 9);
    EXPECT_EQ(doc.Emitters[0].Collada.AnimScaleMultiplier, 0.f);
    EXPECT_EQ(doc.Emitters[0].Collada.TargetSize, 1.f);
}

TEST_F(EmitterSceneFile, ColladaEmittersBecomeDaepNodesWithTracksAndLinkedForces) {
    const std::string bytes = compileScene(qxtools::scene::sampleColladaParticleSource());
    {
        CColladaDatabase database(CResFile::loadFromMemory(bytes.data(), bytes.size(), "collada.bdae", 0));
        boost::intrusive_ptr<CRootSceneNode> root = database.buildScene(Driver);
        ASSERT_TRUE(root);
        ASSERT_EQ(root->getParticleNodes().size(), 2u);
        // Both families have a class named CParticleSystemSceneNode in different namespaces. The
        // cast succeeds only for this family's class, so it also proves that the right one was
        // built.
        auto* sparks = dynamic_cast<particle_system::CParticleSystemSceneNode*>(root->findParticleNode("Sparks"));
        auto* shards = dynamic_cast<particle_system::CParticleSystemSceneNode*>(root->findParticleNode("Shards"));
        ASSERT_TRUE(sparks && shards);
        // Both emitters make nodes of this type, and the search returns the sparks' node rather
        // than the shards'.
        EXPECT_EQ(root->getSceneNodeFromType(scene::makeSceneNodeType('d', 'a', 'e', 'p')), sparks);
        EXPECT_STREQ(sparks->getName(), "SparksNode");
        EXPECT_TRUE(sparks->isBillboard());
        EXPECT_FALSE(shards->isBillboard());
        EXPECT_TRUE(sparks->getSystem()->FixedUpAxis);
        EXPECT_TRUE(sparks->getSystem()->hasDiffuseColorTrack());
        EXPECT_FALSE(shards->getSystem()->hasDiffuseColorTrack());
        EXPECT_EQ(sparks->ForceSlots.size(), 1u);
        // The shards record has direction kind 2 with 0.5 as its second value. Reading 0.5 through
        // the property shows that the value reached the node.
        EXPECT_EQ(*static_cast<f32*>(shards->getProperty("DirectionVariation")), 0.5f);

        for (u32 t = 0; t <= 2000; t += 100) root->onAnimate(t);
        EXPECT_GT(sparks->getParticleCount(), 15u);
        // 40 is the MaxParticles value of the sparks record.
        EXPECT_LE(sparks->getParticleCount(), 40u);
        EXPECT_GT(shards->getParticleCount(), 5u);
        EXPECT_LE(shards->getParticleCount(), 24u);
        // The colour track fades the sparks over their lives.
        bool faded = false;
        // The top byte of the colour is its alpha, and 0xC0 is 192 of 255, about three quarters. A
        // colour of 0x80FFFFFF gives 128 and counts as faded. One such particle is enough, since
        // those alive differ in age; with no particles the flag stays false.
        for (const particle_system::SParticle& p : sparks->getSystem()->Particles) faded |= (p.Color >> 24) < 0xC0;
        EXPECT_TRUE(faded);
    }
    // This family has its own shared buffers and its own release call, which again must come after
    // the nodes are gone.
    particle_system::releaseSharedBuffers();
}

}  // namespace emitter_scene_file_test
