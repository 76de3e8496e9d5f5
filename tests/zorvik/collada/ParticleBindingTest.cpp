// Binding of a scene's animation channels by target type (1 to 109): nodes, named entries, the
// root, animated values, materials and material parameters, and the particle properties of both
// particle families; channels driving births and speeds; the plain timeline's answers.
#include "zorvik/collada/SceneTestSupport.h"

#include "collada/AnimationChannel.h"
#include "collada/CClipTimeline.h"
#include "collada/CColladaDatabase.h"
#include "collada/CResFile.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneNodeAnimator.h"
#include "collada/ParticleSystemSharedBuffers.h"
#include "collada/ParticleTargetBinding.h"
#include "ps/CParticleSystemSceneNode.h"
#include "ps/ColladaParticleSystemSceneNode.h"
#include "ps/ParticleSharedBuffers.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"

#include <cmath>
#include <map>

// Everything below stays inside this file when unity builds join test files.
namespace particle_binding_test {

using namespace scenetest;
using namespace zorvik::collada;
namespace fs = zorvik::collada::particle_system;

namespace {

const char kTargets[] = R"json({
  "effects": [{"name": "Tinted", "params": [{"name": "Glow", "type": "float"},
                                             {"name": "TextureMatrix0", "type": "float4x4", "semantic": "Texture Matrix"}],
    "techniques": [{"name": "Default", "passes": [{"renderState": {},
    "glsl": {"vertex": {"name": "T.vsh", "source": "attribute highp vec4 Vertex;\nuniform highp mat4 WorldViewProjectionMatrix;\nuniform highp mat4 TextureMatrix0;\nuniform lowp float Glow;\nvarying lowp vec4 c;\nvoid main() { c = vec4(Glow) + TextureMatrix0[0]; gl_Position = WorldViewProjectionMatrix * Vertex; }\n"},
             "fragment": {"name": "T.fsh", "source": "varying lowp vec4 c;\nvoid main() { gl_FragColor = c; }\n"}}}]}]}],
  "materials": [{"name": "Paint", "effect": "Tinted"}],
  "meshes": [{"name": "Box", "box": [1, 1, 1], "material": "Paint"}],
  "morphers": [{"name": "Squash", "base": "Box", "targets": ["Box", "Box"], "weights": [0, 0]}],
  "emitters": [{"id": "Smoke", "SizeScaleOverLife": true, "MaxParticles": 10},
               {"id": "Sparks", "family": "collada", "MaxParticles": 10}],
  "nodes": [{"name": "Mover", "mesh": "Box"}, {"name": "Dial"},
            {"name": "SmokeNode", "emitter": "Smoke"}, {"name": "SparksNode", "emitter": "Sparks"}]
})json";

// The property each particle type reaches (written out from the binding table).
const std::map<u32, const char*>& propertyNames() {
    // Built once, on the first call, by running the lambda; later calls return the same map.
    // Several types share a name where a property can be driven whole or by component: 66 to 69
    // all lead to "Direction", for example. A type missing here is expected to have no particle
    // property at all, which the test checks through count().
    static const std::map<u32, const char*> names = [] {
        std::map<u32, const char*> m;
        auto put = [&m](std::initializer_list<u32> types, const char* name) {
            for (u32 t : types) m[t] = name;
        };
        put({28, 47}, "BirthRate");
        put({29, 51, 52, 53, 54}, "TargetSize");
        put({30, 55, 56, 57, 58}, "SizeVariation");
        put({31, 63}, "Speed");
        put({32, 64}, "SpeedVariation");
        put({33, 66, 67, 68, 69}, "Direction");
        put({34, 70, 71, 72, 73}, "DirectionVariation");
        put({35, 79}, "SpinTime");
        put({36, 80}, "SpinVariation");
        put({37, 77}, "SpinPhase");
        put({38, 78}, "SpinPhaseVariation");
        put({39}, "SpinAxis");
        put({40}, "SpinAxisVariation");
        put({41}, "AnimOffset");
        put({42}, "AnimOffsetVariation");
        put({43}, "AnimLength");
        put({44}, "AnimLengthVariation");
        put({45}, "AnimScaleMultiplier");
        put({46}, "AnimScaleMultiplierVariation");
        put({48}, "BirthRateVariation");
        put({49}, "Life");
        put({50}, "LifeVariation");
        put({59, 60, 61, 62}, "SizeScale");
        put({65}, "SpeedScale");
        put({74}, "RadiusLength");
        put({75}, "Width");
        put({76}, "Height");
        put({81}, "SpinScale");
        put({82, 83, 84, 85}, "SpinPivotPoint");
        put({86}, "MotionRandom");
        put({87}, "MotionRandomVariation");
        put({88}, "MotionRandomScale");
        return m;
    }();
    return names;
}

// Makes a channel with a single key at time 0, so sampling at 0 gives exactly the values listed.
// With components at 0 no "values" member is created, and the caller appends its own numbers.
Json::Value channel(const std::string& target, u32 type, u32 components) {
    Json::Value c(Json::objectValue);
    c["target"] = target;
    c["type"] = type;
    c["times"].append(0);
    // Each component is 0.5, except that the fourth one of type 5 is 1.0, giving 0.5, 0.5, 0.5,
    // 1.0.
    for (u32 i = 0; i < components; ++i) c["values"].append(type == 5 && i == 3 ? 1.0 : 0.5);
    return c;
}

// Takes a JSON scene through the whole route a test needs: compiled to bytes, loaded as a
// database, then built into a scene graph with its animator. Bytes is a member so that the buffer
// given to loadFromMemory stays in place for the whole test.
class ParticleBinding : public SceneFixture {
protected:
    void load(const Json::Value& source) {
        qxtools::scene::SceneFileWriter writer;
        std::string error;
        ASSERT_TRUE(qxtools::scene::compileSceneSource(source, ".", writer, &error)) << error;
        Bytes = writer.finish();
        Database = CColladaDatabase(CResFile::loadFromMemory(Bytes.data(), Bytes.size(), "binding.bdae", 0));
        ASSERT_TRUE(Database.isValid());
        // The animator comes back through the second argument, already bound to the new scene: the
        // tests read channel targets without binding first.
        Root = Database.constructScene(Driver, &Animator);
        ASSERT_TRUE(Root && Animator);
    }
    void TearDown() override {
        // Scene objects go first, the animator before the nodes it points into, then the database.
        // The shared buffers of both particle families are released only when no node of this
        // scene is held here any more, and the base fixture, which owns the driver, closes last.
        Animator = nullptr;
        Root = nullptr;
        Database = CColladaDatabase();
        ps::releaseSharedBuffers();
        fs::releaseSharedBuffers();
        SceneFixture::TearDown();
    }
    std::string Bytes;
    CColladaDatabase Database;
    boost::intrusive_ptr<CRootSceneNode> Root;
    boost::intrusive_ptr<CSceneNodeAnimator> Animator;
};

} // namespace

// Loads one channel for each type from 1 to 109, followed by four special ones, and compares each
// bound target with the address found through the scene itself. The position in the JSON list
// becomes the channel index, so inserting a channel before the end would shift every index used
// below.
TEST_F(ParticleBinding, EveryTargetTypeReachesItsTarget) {
    Json::Value source = parseJson(kTargets);
    Json::Value& channels = source["animation"]["channels"];
    // Channel i - 1 has type i: node types name "Mover", the others their own kind of target.
    for (u32 type = 1; type <= 109; ++type) {
        std::string target = "Mover";
        if (type == 14) target = "Squash";
        if (type == 16) target = "Dial";
        if (type == 25 || type == 26 || type >= 104) target = "Paint";
        if (type >= 28 && type <= 88) target = "Smoke";
        // Some types report no components. They still get one value, so that the channel has a key
        // to compile.
        const u32 components = getAnimationTargetComponents(type) ? getAnimationTargetComponents(type) : 1;
        Json::Value c = channel(target, type, components);
        // "Squash" has two weights, so index 1 picks the second and shows that the index is
        // honoured; index 0 could pass by default.
        if (type == 14) c["subIndex"] = 1;
        // The material parameter has to fit the type: 104 goes to the float "Glow", and 105 to 109
        // go to the matrix.
        if (type == 104) c["parameter"] = "Glow";
        if (type >= 105) c["parameter"] = "TextureMatrix0";
        channels.append(c);
    }
    // 109: a missing particle node; 110: the Collada node in another case; 111: a property the
    // Collada family never registered; 112: an element past the named entry.
    channels.append(channel("Nobody", 47, 1));
    channels.append(channel("sPARKS", 63, 1));
    channels.append(channel("Sparks", 48, 1));
    // The entry holds elements 0 and 1 only, so 7 must end in a null target and not in an address
    // beyond the array.
    Json::Value past = channel("Squash", 14, 1);
    past["subIndex"] = 7;
    channels.append(past);
    load(source);

    scene::ISceneNode* mover = Root->getSceneNodeFromName("Mover");
    auto* dial = dynamic_cast<CSceneNode*>(Root->getSceneNodeFromName("Dial"));
    // Particle nodes are found by emitter id, "Smoke", while the node that carries the emitter is
    // named "SmokeNode". The casts also prove which of the two families was built for each
    // emitter.
    auto* smoke = dynamic_cast<ps::CParticleSystemSceneNode*>(Root->findParticleNode("Smoke"));
    auto* sparks = dynamic_cast<fs::CParticleSystemSceneNode*>(Root->findParticleNode("Sparks"));
    boost::intrusive_ptr<video::CMaterial> paint = Root->findMaterial("Paint");
    ASSERT_TRUE(mover && dial && smoke && sparks && paint);

    for (u32 type = 1; type <= 109; ++type) {
        SCOPED_TRACE(type);
        const u32 i = type - 1;
        // Null stays the expected answer for each type that no line below picks out, such as 6 to
        // 8, or 25, whose channel names "Paint" but binds nothing.
        void* expected = nullptr;
        if ((type >= 1 && type <= 5) || (type >= 9 && type <= 13) || type == 20) expected = mover;
        if (type == 14) expected = &Root->findNamedEntry("Squash")->Elements[1].Weight;
        if (type == 15) expected = Root.get();
        if (type == 16) expected = &dial->AnimatedValue;
        if (type == 26 || type >= 104) expected = paint.get();
        // This exception must come before the range test that contains it. The emitter sets
        // "SizeScaleOverLife", so types 59 to 62 stay unbound although the table still names
        // "SizeScale" for them.
        if (type >= 59 && type <= 62) expected = nullptr; // "SizeScaleOverLife": never bound
        else if (type >= 28 && type <= 88) expected = smoke->getProperty(propertyNames().at(type));
        EXPECT_EQ(Animator->getChannelTarget(i), expected);
        // A null name is turned into an empty string on both sides, because a std::string may not
        // be built from a null pointer.
        EXPECT_EQ(getParticleTargetProperty(type) ? std::string(getParticleTargetProperty(type)) : std::string(),
                  propertyNames().count(type) ? std::string(propertyNames().at(type)) : std::string());
        // Only the material parameter types carry a binding context. The id stored in it has to be
        // the one the material's own renderer gives for that name, since an id belongs to one
        // renderer's parameter list.
        const auto* context = dynamic_cast<const SMaterialParameterBinding*>(Animator->getChannelContext(i));
        EXPECT_EQ(context != nullptr, type >= 104);
        if (context) {
            EXPECT_STREQ(context->ParameterName, type == 104 ? "Glow" : "TextureMatrix0");
            EXPECT_EQ(context->ParameterId, paint->getRenderer()->getParameterID(context->ParameterName));
        }
    }
    // The ps family registers these; the Collada family has no "BirthRateVariation".
    EXPECT_NE(Animator->getChannelTarget(46), nullptr);
    // Index 109 is the first of the four extra channels, as the 109 typed ones fill 0 to 108.
    EXPECT_EQ(Animator->getChannelTarget(109), nullptr) << "missing particle node";
    // The channel says "sPARKS" and the emitter is "Sparks": ids match without regard to case. The
    // next check rules out that both sides are equal merely because both are null.
    EXPECT_EQ(Animator->getChannelTarget(110), sparks->getProperty("Speed"));
    EXPECT_NE(Animator->getChannelTarget(110), nullptr);
    EXPECT_EQ(Animator->getChannelTarget(111), nullptr) << "unregistered property";
    EXPECT_EQ(sparks->getSystem()->Properties.lookup("BirthRateVariation").Type, ps::EPT_NONE);
    EXPECT_EQ(Animator->getChannelTarget(112), nullptr) << "element past the entry";

    // Binding again leaves a channel whose scale follows the particle's life exactly as it was,
    // and rebinds the others (an earlier target of an unbound type becomes null).
    f32 marker = 0.f;
    // The marker's address can belong to no scene object, so whatever still points to it after
    // rebinding was left alone. Index 59 keeps it, 64 gets its real property back, and 6 falls to
    // null.
    Animator->bindChannel(59, &marker, nullptr);
    Animator->bindChannel(64, &marker, nullptr);
    Animator->bindChannel(6, &marker, nullptr);
    Animator->bindAnimationTargets();
    EXPECT_EQ(Animator->getChannelTarget(59), &marker) << "type 60, SizeScale over life";
    EXPECT_EQ(Animator->getChannelTarget(64), smoke->getProperty("SpeedScale")) << "type 65";
    EXPECT_EQ(Animator->getChannelTarget(6), nullptr) << "type 7";
    // A root that is not a scene file's root reaches nodes only.
    boost::intrusive_ptr<CSceneNode> plain(new CSceneNode(), false);
    // Setting a root rebinds the channels at once. Index 46 is a birth rate and finds no particle
    // node here, while index 14 has type 15, which targets the root itself and so follows it.
    Animator->setRootNode(plain.get());
    EXPECT_EQ(Animator->getChannelTarget(46), nullptr);
    EXPECT_EQ(Animator->getChannelTarget(14), plain.get());
    // The animator is turned back to the fixture's root before the local node goes out of scope.
    Animator->setRootNode(nullptr);
    Animator->setRootNode(Root.get());
}

// Checks how a channel's values spread over a property. Type 66 fills a whole vector, 53 writes
// the middle component alone, and a property holding a single number takes the first value.
TEST_F(ParticleBinding, ChannelsWriteTheirPartOfEachProperty) {
    Json::Value source = parseJson(kTargets);
    Json::Value& channels = source["animation"]["channels"];
    struct Case {
        const char* target;
        u32 type;
        std::vector<double> values;
    } cases[] = {{"Smoke", 66, {1, 2, 3}}, {"Smoke", 70, {4, 5}}, {"Smoke", 53, {7}},
                 {"Smoke", 65, {0.25}},    {"Sparks", 52, {0.75}}, {"Sparks", 72, {6}},
                 {"Smoke", 47, {12, 99}}};
    for (const Case& c : cases) {
        // Zero components leaves the list empty, so the channel holds exactly the numbers of its
        // case.
        Json::Value ch = channel(c.target, c.type, 0);
        for (double v : c.values) ch["values"].append(v);
        channels.append(ch);
    }
    load(source);
    auto* smoke = dynamic_cast<ps::CParticleSystemSceneNode*>(Root->findParticleNode("Smoke"));
    auto* sparks = dynamic_cast<fs::CParticleSystemSceneNode*>(Root->findParticleNode("Sparks"));
    *static_cast<core::vector3df*>(smoke->getProperty("TargetSize")) = core::vector3df(1.f, 1.f, 1.f);
    *static_cast<core::vector3df*>(smoke->getProperty("DirectionVariation")) = core::vector3df(9.f, 9.f, 9.f);
    // The vectors were given known contents just before, so that components the channels do not
    // write can be recognised after sampling.
    Animator->sampleAt(0);
    EXPECT_EQ(*static_cast<core::vector3df*>(smoke->getProperty("Direction")), core::vector3df(1.f, 2.f, 3.f));
    // Two values arrive for three components: 4 and 5 overwrite the first two, and the 9 set above
    // survives in the third.
    EXPECT_EQ(*static_cast<core::vector3df*>(smoke->getProperty("DirectionVariation")), core::vector3df(4.f, 5.f, 9.f));
    EXPECT_EQ(*static_cast<core::vector3df*>(smoke->getProperty("TargetSize")), core::vector3df(1.f, 7.f, 1.f));
    EXPECT_EQ(*static_cast<f32*>(smoke->getProperty("SpeedScale")), 0.25f) << "the scale's constant";
    EXPECT_EQ(*static_cast<f32*>(smoke->getProperty("BirthRate")), 12.f) << "a number takes the first value";
    // The Collada family's scalars take the value whatever the component.
    EXPECT_EQ(*static_cast<f32*>(sparks->getProperty("TargetSize")), 0.75f);
    EXPECT_EQ(*static_cast<f32*>(sparks->getProperty("DirectionVariation")), 6.f);
    // A particle node going away unbinds the channels into its system; playing goes on.
    const u32 first = Animator->getChannelCount() - 7;
    EXPECT_NE(Animator->getChannelTarget(first), nullptr);
    // From here on the smoke pointer is not used again, as its node has left the scene.
    Root->getSceneNodeFromName("SmokeNode")->remove();
    for (u32 i = first; i < Animator->getChannelCount(); ++i) {
        // Offsets 4 and 5 are the two "Sparks" cases in the list above; the other five pointed
        // into the removed system and must now be null.
        const bool smokeChannel = i != first + 4 && i != first + 5;
        EXPECT_EQ(Animator->getChannelTarget(i) == nullptr, smokeChannel) << i;
    }
    Animator->sampleAt(0);
    EXPECT_EQ(*static_cast<f32*>(sparks->getProperty("TargetSize")), 0.75f);
}

// A clip drives "BirthRate" of a ps emitter and "Speed" of a Collada emitter: the births and the
// speeds of the newly born follow the sampled values.
TEST_F(ParticleBinding, AClipDrivesBirthsAndSpeeds) {
    // Step interpolation holds each key until the next: a birth rate of 10 and a speed of 2 up to
    // 1000, then 100 and 5. The counts checked below need every particle to stay alive and no cap
    // to apply, which Life 100 and MaxParticles 0 provide here.
    const char* scene = R"json({
      "emitters": [{"id": "Smoke", "BirthRate": 1, "MaxParticles": 0, "Life": 100, "Speed": 1,
                    "SpeedScale": 1, "Direction": [0, 1, 0]},
                   {"id": "Sparks", "family": "collada", "BirthRate": 10, "MaxParticles": 0, "Life": 100,
                    "Speed": 1, "Direction": [0, 1, 0], "DirectionVariation": 0}],
      "nodes": [{"name": "SmokeNode", "emitter": "Smoke"}, {"name": "SparksNode", "emitter": "Sparks"}],
      "animation": {"channels": [
          {"target": "Smoke", "type": "birthRate", "interpolation": "step", "times": [0, 1000], "values": [10, 100]},
          {"target": "Sparks", "type": "speed", "interpolation": "step", "times": [0, 1000], "values": [2, 5]}],
        "clips": [{"id": "Puff", "start": 0, "end": 2000}]}})json";
    load(parseJson(scene));
    auto* smoke = dynamic_cast<ps::CParticleSystemSceneNode*>(Root->findParticleNode("Smoke"));
    auto* sparks = dynamic_cast<fs::CParticleSystemSceneNode*>(Root->findParticleNode("Sparks"));
    ASSERT_TRUE(smoke && sparks);
    EXPECT_EQ(Animator->getChannelTarget(0), smoke->getProperty("BirthRate"));
    Animator->getTimeline().setLooping(false);
    u32 countBefore = 0;
    bool sawSlow = false, sawFast = false;
    // Twenty frames, 100 apart, from 0 to 1900; the last one is still inside the clip, which ends
    // at 2000.
    for (u32 t = 0; t <= 1900; t += 100) {
        Root->onAnimate(t);
        // The last frame before the key at 1000, so the count holds births at the slow rate only.
        if (t == 900) countBefore = smoke->getParticleCount();
        const auto& particles = sparks->getSystem()->Particles;
        // Early frames may have no births yet, and back() on an empty list is undefined.
        if (particles.empty()) continue;
        // With no variation of direction or speed, the length of the newest particle's velocity is
        // the speed sampled at its birth.
        const f32 speed = particles.back().Velocity.getLength();
        // Both comparisons are strict, so the frame at 1000, where the speed changes, counts for
        // neither side.
        sawSlow |= t < 1000 && std::fabs(speed - 2.f) < 1e-4f;
        sawFast |= t > 1000 && std::fabs(speed - 5.f) < 1e-4f;
    }
    EXPECT_EQ(*static_cast<f32*>(smoke->getProperty("BirthRate")), 100.f);
    // About 10 a second for the first 0.9 s; the frame at 1 s samples 100, which births the next
    // second's particles at 100 a second.
    EXPECT_GE(countBefore, 7u);
    EXPECT_LE(countBefore, 10u);
    // Ten frames from 1000 to 1900 cover 0.1 s each at 100 a second, about 100 births. The window
    // of 90 to 101 leaves room for how fractions of a particle are carried between frames.
    EXPECT_GE(smoke->getParticleCount(), countBefore + 90u);
    EXPECT_LE(smoke->getParticleCount(), countBefore + 101u);
    EXPECT_TRUE(sawSlow);
    EXPECT_TRUE(sawFast);
}

namespace {

// The least timeline: only what the interface leaves pure.
class CPlainTimeline : public ITimeline {
public:
    // These answers are fixed and carry no state. What the test asks about (looping, speed, time
    // and update) is not overridden here, so the results come from ITimeline itself.
    s32 setClip(s32) override { return -1; }
    s32 setClipByName(const c8*) override { return -1; }
    s32 findClip(const c8*) const override { return -1; }
    s32 getClipCount() const override { return 0; }
    s32 getClipStart(s32) const override { return 0; }
    s32 getClipEnd(s32) const override { return 0; }
    s32 getClipLength(s32) const override { return 0; }
    s32 getCurrentClipStart() const override { return 0; }
    s32 getCurrentClipEnd() const override { return 0; }
    s32 getCurrentClipLength() const override { return 0; }
    s32 getCurrentClipIndex() const override { return 0; }
    const c8* getClipName(s32) const override { return ""; }
    void setLooping(bool) override {}
    void setRange(s32, s32, bool) override {}
};

} // namespace

TEST(Timeline, APlainTimelineNeitherLoopsNorChangesSpeed) {
    // The false makes the pointer take over the reference made by new, without adding a second
    // one.
    boost::intrusive_ptr<CPlainTimeline> t(new CPlainTimeline(), false);
    EXPECT_FALSE(t->isLooping());
    EXPECT_FLOAT_EQ(t->getSpeed(), 1.f);
    // The call is accepted but has no effect: the speed reads 1 before and after it.
    t->setSpeed(3.f);
    EXPECT_FLOAT_EQ(t->getSpeed(), 1.f);
    t->setTime(420);
    EXPECT_EQ(t->getCurrentTime(), 420u);
    // Time moves through setTime alone, so 420 must survive an update with a much later time.
    t->update(9000);
    EXPECT_EQ(t->getCurrentTime(), 420u) << "a time source's update does nothing";
}

} // namespace particle_binding_test
