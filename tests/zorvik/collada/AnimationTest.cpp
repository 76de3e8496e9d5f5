// Scene-file animation: channel sampling by interpolation, the clip timeline, the database's
// channel and clip lookups, and the animator playing a scene's channels on their targets.
#include "zorvik/collada/SceneTestSupport.h"

#include "collada/AnimationChannel.h"
#include "collada/CClipTimeline.h"
#include "collada/CColladaDatabase.h"
#include "collada/CResFile.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneNodeAnimator.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"

#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace animation_test {

using namespace scenetest;
using namespace zorvik::collada;

namespace {

// Tests animation in two ways: on channels and timelines built by hand, and on a scene compiled
// from JSON, loaded into a database and played by its animator. A channel gives a value for a
// time, the timeline turns clock readings into such a time, and the animator writes the sampled
// values to nodes, morph weights and material parameters. The scene tests must call load first,
// and they address channels by their position in the scene text. Times are in milliseconds
// throughout. Values holds Components numbers for each entry of Times, and makeChannel does not
// check this.
SAnimationChannel makeChannel(u8 interpolation, u8 components, std::vector<u32> times, std::vector<f32> values) {
    SAnimationChannel c;
    c.Interpolation = interpolation;
    c.Components = components;
    c.Times = std::move(times);
    c.Values = std::move(values);
    return c;
}

// The tests refer to channels by their order here, from 0 for Mover's translation to 10 for
// Nobody, so a new channel belongs at the end and the expected count of 11 must follow. Two
// channels lead nowhere on purpose: subIndex 7 lies past Squash's two targets, and Nobody names no
// node.
const char kAnimatedScene[] = R"json({
  "effects": [{"name": "Tinted", "params": [{"name": "DiffuseColor", "type": "colorf", "semantic": "Diffuse Color"},
                                             {"name": "Glow", "type": "float"},
                                             {"name": "TextureMatrix0", "type": "float4x4", "semantic": "Texture Matrix"}],
    "techniques": [{"name": "Default", "passes": [{"renderState": {},
    "glsl": {"vertex": {"name": "T.vsh", "source": "attribute highp vec4 Vertex;\nuniform highp mat4 WorldViewProjectionMatrix;\nuniform highp mat4 TextureMatrix0;\nuniform lowp vec4 DiffuseColor;\nuniform lowp float Glow;\nvarying lowp vec4 c;\nvoid main() { c = DiffuseColor * Glow + TextureMatrix0[0]; gl_Position = WorldViewProjectionMatrix * Vertex; }\n"},
             "fragment": {"name": "T.fsh", "source": "varying lowp vec4 c;\nvoid main() { gl_FragColor = c; }\n"}}}]}]}],
  "materials": [{"name": "Paint", "effect": "Tinted"}],
  "meshes": [{"name": "Box", "box": [1, 1, 1], "material": "Paint"}],
  "morphers": [{"name": "Squash", "base": "Box", "targets": ["Box", "Box"], "weights": [0, 0]}],
  "nodes": [{"name": "Mover", "mesh": "Box", "children": [{"name": "Blinker"}]}, {"name": "Dial"}],
  "animation": {
    "channels": [
      {"target": "Mover", "type": "translation", "times": [0, 1000, 2000], "values": [0, 0, 0, 10, 0, 0, 0, 0, 0]},
      {"target": "Mover", "type": "rotation", "times": [0, 1000], "values": [0, 0, 0, 1, 0, 1, 0, 0]},
      {"target": "Blinker", "type": "visibility", "interpolation": "step", "times": [0, 500, 1500], "values": [1, 0, 1]},
      {"target": "Squash", "type": "namedEntry", "subIndex": 1, "times": [0, 1000], "values": [0, 1]},
      {"target": "Squash", "type": "namedEntry", "subIndex": 7, "times": [0, 1000], "values": [0, 1]},
      {"target": "Dial", "type": "animatedValue", "times": [0, 2000], "values": [0, 4]},
      {"target": "Paint", "type": "material", "times": [0, 1000], "values": [0, 0, 0, 1, 1, 0.5, 0, 1]},
      {"target": "Paint", "type": "materialParameter", "parameter": "Glow", "times": [0, 1000], "values": [0, 2]},
      {"target": "Paint", "type": "textureOffsetU", "parameter": "TextureMatrix0", "times": [0, 1000], "values": [0, 0.5]},
      {"name": "spin", "target": "Paint", "type": "textureScaleV", "parameter": "TextureMatrix0", "times": [0], "values": [3]},
      {"target": "Nobody", "type": "translation", "times": [0], "values": [1, 1, 1]}
    ],
    "clips": [{"id": "Out", "start": 0, "end": 1000}, {"id": "Back", "start": 1000, "end": 2000}]
  }
})json";

// Holds a loaded scene for one test. Root and Animator are counted references, so a test can drop
// one and watch what the other does.
class Animation : public SceneFixture {
protected:
    // Compiles the JSON to the binary form and reads it back, so the tests run on what a real load
    // gives. The ASSERT macros return from the function they stand in, which is why this one
    // returns void.
    void load(const std::string& json = kAnimatedScene) {
        const std::string bytes = compileScene(json);
        Database = CColladaDatabase(CResFile::loadFromMemory(bytes.data(), bytes.size(), "anim.bdae", 0));
        ASSERT_TRUE(Database.isValid());
        // Builds the node tree as the result and hands the animator out through the second
        // argument; the tests need both.
        Root = Database.constructScene(Driver, &Animator);
        ASSERT_TRUE(Root);
        ASSERT_TRUE(Animator);
    }
    // Lets go of animator, tree and database before the base class tears down. Left to the
    // destructor they would outlive SceneFixture::TearDown, and the scene was built with that
    // fixture's Driver.
    void TearDown() override {
        Animator = nullptr;
        Root = nullptr;
        Database = CColladaDatabase();
        SceneFixture::TearDown();
    }
    CColladaDatabase Database;
    boost::intrusive_ptr<CRootSceneNode> Root;
    boost::intrusive_ptr<CSceneNodeAnimator> Animator;
};

} // namespace

TEST(AnimationChannel, SamplesByItsInterpolation) {
    // The keys are unevenly spaced, so a sampler that assumed equal steps would fail: at 300 the
    // value is 10 + 20 * 100 / 200 = 20.
    const SAnimationChannel linear = makeChannel(EAI_LINEAR, 1, {100, 200, 400}, {0, 10, 30});
    SAnimationChannel step = linear;
    step.Interpolation = EAI_STEP;
    struct Case {
        u32 time;
        // Before the first key both give the first value, after the last key the last one. On a
        // key the step channel already has the new value: 0 at 199, 10 at 200.
        f32 linear, step;
    } cases[] = {{0, 0, 0},      {100, 0, 0},    {150, 5, 0},     {199, 9.9f, 0}, {200, 10, 10},
                 {300, 20, 10},  {399, 29.9f, 10}, {400, 30, 30}, {5000, 30, 30}, {0xFFFFFFFF, 30, 30}};
    // Any hint is only a starting point.
    for (u32 hint : {0u, 1u, 2u, 3u, 99u, 0xFFFFFFFFu})
        for (const Case& c : cases) {
            f32 out[kMaxChannelComponents] = {};
            // The hint is set again before each sampling, so every call starts from the case's
            // hint and not from what the call before left in it. Hints past the last key must work
            // too.
            u32 h = hint;
            ASSERT_EQ(sampleChannel(linear, c.time, out, h), 1u);
            EXPECT_NEAR(out[0], c.linear, 1e-4f) << "t=" << c.time << " hint=" << hint;
            h = hint;
            sampleChannel(step, c.time, out, h);
            EXPECT_FLOAT_EQ(out[0], c.step) << "t=" << c.time;
            h = hint;
            // With the last argument false a linear channel behaves like a step channel, hence the
            // comparison with c.step.
            sampleChannel(linear, c.time, out, h, false);
            EXPECT_FLOAT_EQ(out[0], c.step) << "not interpolated, t=" << c.time;
        }
    EXPECT_EQ(getChannelDuration(linear), 400u);
    // A channel without keys writes nothing.
    f32 out[kMaxChannelComponents] = {7};
    u32 h = 0;
    EXPECT_EQ(sampleChannel(makeChannel(EAI_LINEAR, 1, {}, {}), 10, out, h), 0u);
    EXPECT_EQ(out[0], 7.f);
    EXPECT_EQ(getChannelDuration(makeChannel(EAI_LINEAR, 1, {}, {})), 0u);
}

TEST(AnimationChannel, SlerpsQuaternionsTheShortWay) {
    // Sine and cosine of 45 degrees. A quaternion stores half the angle, so a quarter turn about Y
    // is (0, s, 0, s).
    const f32 s = std::sqrt(0.5f);
    // Identity to a quarter turn about Y; the second key is given negated (the same rotation).
    for (f32 sign : {1.f, -1.f}) {
        // With sign -1 the two keys point away from each other although the rotation is the same.
        // Interpolating them as they stand would take the long way round, so the sampler has to
        // flip one.
        const SAnimationChannel c = makeChannel(EAI_SLERP, 4, {0, 1000}, {0, 0, 0, 1, 0, sign * s, 0, sign * s});
        struct Case {
            u32 time;
            f32 angle; // radians about Y
        } cases[] = {{0, 0}, {250, 0.3926991f}, {500, 0.7853982f}, {1000, 1.5707964f}};
        for (const Case& k : cases) {
            f32 q[kMaxChannelComponents];
            u32 h = 0;
            ASSERT_EQ(sampleChannel(c, k.time, q, h), 4u);
            // The result may come out with either sign; making w positive lets both be compared
            // with the same numbers.
            const f32 flip = q[3] < 0 ? -1.f : 1.f;
            // At 250 ms the turn is 22.5 degrees, so q[1] must be sin(11.25 degrees), about 0.195.
            EXPECT_NEAR(flip * q[1], std::sin(k.angle / 2), 1e-5f) << k.time << " sign " << sign;
            EXPECT_NEAR(flip * q[3], std::cos(k.angle / 2), 1e-5f) << k.time << " sign " << sign;
            EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.f, 1e-5f);
        }
    }
    // Linear quaternion keys are not slerped.
    const SAnimationChannel lerp = makeChannel(EAI_LINEAR, 4, {0, 1000}, {0, 0, 0, 1, 0, s, 0, s});
    f32 q[kMaxChannelComponents];
    u32 h = 0;
    sampleChannel(lerp, 500, q, h);
    // Component by component the middle is s / 2, about 0.354; a slerp would give sin(22.5
    // degrees), about 0.383, so the two cannot be confused.
    EXPECT_NEAR(q[1], s / 2, 1e-6f);
}

TEST(AnimationChannel, ColourChannelsGiveClampedBytes) {
    // Blue runs from 2 to -1, outside the range of a colour at both ends: it clamps to 255 at time
    // 0 and to 0 at time 100. In between, 0.5 * 255 = 127.5 rounds up to 128.
    const SAnimationChannel c = makeChannel(EAI_LINEAR, 4, {0, 100}, {0, 0.5f, 2, 1, 1, 0.5f, -1, 0});
    u32 h = 0;
    EXPECT_EQ(sampleChannelColor(c, 50, h), video::SColor(128, 128, 128, 128));
    EXPECT_EQ(sampleChannelColor(c, 0, h), video::SColor(0, 128, 255, 255));
    EXPECT_EQ(sampleChannelColor(c, 100, h), video::SColor(255, 128, 0, 0));
    const SAnimationChannel rgb = makeChannel(EAI_STEP, 3, {0}, {1, 0, 0});
    // Three components carry no alpha, so the colour comes out opaque.
    EXPECT_EQ(sampleChannelColor(rgb, 50, h), video::SColor(255, 0, 0, 255));
}

TEST(ClipTimeline, PlaysLoopsAndStopsAtTheEnd) {
    // The clips share one time axis: Run begins at 1000, where Idle ends, and current times are
    // positions on that axis, not offsets into the clip.
    const SAnimationClipRecord clips[] = {{"Idle", 0, 1000}, {"Run", 1000, 1400}};
    boost::intrusive_ptr<CClipTimeline> t(new CClipTimeline(clips, 2), false);
    EXPECT_TRUE(t->isLooping());
    EXPECT_FLOAT_EQ(t->getSpeed(), 1.f);
    EXPECT_EQ(t->getClipCount(), 2);
    EXPECT_EQ(t->getCurrentClipIndex(), 0);
    // The first update only takes the clock; later ones advance by the elapsed time.
    struct Step {
        // Clock readings may start anywhere, since only differences count. From 900, another 350
        // ms reach 1250 and wrap to 250; the next 2000 ms are two full rounds and end at 250
        // again.
        u32 clock;
        u32 expected;
    } looping[] = {{5000, 0}, {5300, 300}, {5900, 900}, {6250, 250}, {8250, 250}};
    for (const Step& s : looping) {
        t->update(s.clock);
        EXPECT_EQ(t->getCurrentTime(), s.expected) << s.clock;
    }
    // Clips by name ignore case; an unknown name changes nothing.
    EXPECT_EQ(t->setClipByName("rUN"), 1);
    // Choosing a clip moves the time to its start, wherever the last one stood.
    EXPECT_EQ(t->getCurrentTime(), 1000u);
    EXPECT_EQ(t->getCurrentClipLength(), 400);
    EXPECT_STREQ(t->getClipName(1), "Run");
    EXPECT_EQ(t->setClipByName("walk"), -1);
    // A bad index gives -1 just like an unknown name, and the check below shows that Run is still
    // chosen.
    EXPECT_EQ(t->setClip(2), -1);
    EXPECT_EQ(t->getCurrentClipIndex(), 1);
    EXPECT_EQ(t->getClipStart(5), 0) << "out of range reads nothing";

    int ends = 0;
    t->setEndCallback([&](CClipTimeline&) { ++ends; });
    t->setLooping(false);
    t->setSpeed(2.f);
    // The clock goes on from 8250. At double speed 100 ms give 1200; the next 150 ms would give
    // 1500 and are held at 1400. The third update changes nothing and must not call the end
    // callback again, so ends stays 1.
    Step once[] = {{8350, 1200}, {8500, 1400}, {9000, 1400}};
    for (const Step& s : once) {
        t->update(s.clock);
        EXPECT_EQ(t->getCurrentTime(), s.expected) << s.clock;
    }
    EXPECT_TRUE(t->hasEnded());
    EXPECT_EQ(ends, 1);
    // Setting a time before the end clears the ended state, so playing can go on.
    t->setTime(1100);
    EXPECT_FALSE(t->hasEnded());
    // With clips the range stays the clip's, but apply still jumps to its start.
    t->setRange(0, 50, true);
    EXPECT_EQ(t->StartMs, 1000u);
    EXPECT_EQ(t->getCurrentTime(), 1000u);
}

TEST(ClipTimeline, WithoutClipsTakesAnyRange) {
    boost::intrusive_ptr<CClipTimeline> t(new CClipTimeline(), false);
    EXPECT_EQ(t->getClipCount(), 0);
    EXPECT_EQ(t->findClip("x"), -1);
    // Without apply the time stays at 0 even though that lies outside 200 to 700; with apply,
    // further down, it jumps to 200.
    t->setRange(200, 700, false);
    EXPECT_EQ(t->EndMs, 700u);
    EXPECT_FLOAT_EQ(t->LengthSeconds, 0.5f);
    EXPECT_EQ(t->getCurrentTime(), 0u);
    t->setRange(200, 700, true);
    EXPECT_EQ(t->getCurrentTime(), 200u);
    t->setSpeed(0.25f);
    t->update(0);
    // Each update adds only a quarter of a millisecond. The timeline has to carry the fraction:
    // cut to whole milliseconds at every step, the time would stay at 200 and not reach 200 + 400
    // * 0.25 = 300.
    for (u32 clock = 1; clock <= 400; ++clock) t->update(clock);
    EXPECT_EQ(t->getCurrentTime(), 300u) << "slow speeds still advance";
}

TEST_F(Animation, DatabaseFindsChannelsAndClips) {
    load();
    // Counts all channels in the file, including the one whose target does not exist; targets are
    // looked up later, when the scene is built.
    EXPECT_EQ(Database.getAnimationChannelCount(), 11u);
    EXPECT_EQ(Database.getAnimationLibrary(), 11u);
    struct Case {
        const char* target;
        u32 type;
        // 255 accepts any subIndex and so finds the first Squash channel, number 3; any other
        // value must match exactly.
        u8 subIndex;
        int expected; // channel index, -1 none
    } cases[] = {{"Mover", EATT_TRANSLATION, 255, 0},
                 {"Mover", EATT_ROTATION, 255, 1},
                 {"mover", EATT_ROTATION, 255, -1},
                 {"Squash", EATT_NAMED_ENTRY, 255, 3},
                 {"Squash", EATT_NAMED_ENTRY, 7, 4},
                 {"Squash", EATT_NAMED_ENTRY, 2, -1},
                 {"Paint", EATT_ANY_TEXTURE_TRANSFORM, 255, 8},
                 {"Paint", EATT_TEXTURE_SCALE_V, 255, 9},
                 {"Dial", EATT_SCALE, 255, -1}};
    for (const Case& c : cases) {
        // Target names are matched with their case here, so "mover" finds nothing. If several
        // channels fit, the first wins: any texture transform of Paint gives 8, not 9.
        const SAnimationChannel* found = Database.findAnimationChannel(c.target, c.type, c.subIndex);
        const SAnimationChannel* expected = c.expected < 0 ? nullptr : Database.getAnimationChannel(c.expected);
        EXPECT_EQ(found, expected) << c.target << " " << c.type;
    }
    EXPECT_EQ(Database.findAnimationChannel("spin"), Database.getAnimationChannel(9));
    // The number after the slash is not the channel's index or its place among Mover's channels:
    // "Mover/1" finds channel 0.
    EXPECT_EQ(Database.findAnimationChannel("Mover/1"), Database.getAnimationChannel(0));
    // Paint has several channels, so target and type are narrowed by parameter name; a right type
    // with an unknown parameter finds nothing.
    EXPECT_EQ(Database.findAnimationChannelByParameter("Paint", EATT_MATERIAL_PARAMETER, "Glow"),
              Database.getAnimationChannel(7));
    EXPECT_EQ(Database.findAnimationChannelByParameter("Paint", EATT_ANY_TEXTURE_TRANSFORM, "TextureMatrix0"),
              Database.getAnimationChannel(8));
    EXPECT_EQ(Database.findAnimationChannelByParameter("Paint", EATT_MATERIAL_PARAMETER, "Tint"), nullptr);
    ASSERT_EQ(Database.getAnimationClipCount(), 2u);
    EXPECT_EQ(Database.getAnimationClip(1)->Id, "Back");
    EXPECT_EQ(Database.getAnimationClip(2), nullptr);
    // The default clip runs to 2000, the end of the last clip, and so is not simply the first one.
    EXPECT_EQ(Database.getDefaultClip().End, 2000u);

    // A file without animation: no animator, an empty default clip, library word 0.
    const std::string bytes = compileScene(R"({"nodes": [{"name": "a"}]})");
    CColladaDatabase still(CResFile::loadFromMemory(bytes.data(), bytes.size(), "still.bdae", 0));
    EXPECT_FALSE(still.buildAnimator());
    EXPECT_EQ(still.getAnimationLibrary(), 0u);
    EXPECT_EQ(still.getDefaultClip().End, 0u);
    EXPECT_EQ(still.findAnimationChannel("a", EATT_TRANSLATION), nullptr);
}

TEST_F(Animation, AnimatorPlaysChannelsOnTheirTargets) {
    load();
    scene::ISceneNode* mover = Root->getSceneNodeFromName("Mover");
    scene::ISceneNode* blinker = Root->getSceneNodeFromName("Blinker");
    // The cast is needed for AnimatedValue, which is read through CSceneNode; the assert below
    // also catches a node of another type.
    auto* dial = dynamic_cast<CSceneNode*>(Root->getSceneNodeFromName("Dial"));
    ASSERT_TRUE(mover && blinker && dial);
    EXPECT_EQ(Root->findAnimatedNode("DIAL"), dial);
    boost::intrusive_ptr<video::CMaterial> paint = Root->findMaterial("Paint");
    ASSERT_TRUE(paint);
    const video::CMaterialRenderer* renderer = paint->getRenderer();
    // Parameters are reached by ids that the renderer gives out for names. 0xFFFF would mean the
    // name was not found, so it is ruled out before the ids are used.
    const u16 glow = renderer->getParameterID("Glow");
    const u16 diffuse = renderer->getParameterID("DiffuseColor");
    const u16 matrix = renderer->getParameterID("TextureMatrix0");
    ASSERT_NE(glow, 0xFFFF);
    ASSERT_NE(matrix, 0xFFFF);

    // Bound: node channels to their nodes (which hold the animator), the missing node to nothing.
    EXPECT_EQ(Animator->getChannelTarget(0), mover);
    EXPECT_EQ(Animator->getChannelTarget(10), nullptr);
    EXPECT_EQ(Animator->getChannelTarget(7), paint.get());
    ASSERT_NE(Animator->getChannelContext(7), nullptr);
    // The context is untyped, and this cast is right only because channel 7 drives a material
    // parameter. Do not copy it for channels of other kinds.
    EXPECT_EQ(static_cast<const SMaterialParameterBinding*>(Animator->getChannelContext(7))->ParameterId, glow);
    // Two channels move Mover, yet it holds the animator only once.
    EXPECT_EQ(mover->getAttachments().size(), 1u);

    struct Case {
        u32 time;
        f32 x;
        bool visible;
        // At 250 the value is 4 * 250 / 2000 = 0.5 and the offset 0.5 * 250 / 1000 = 0.125.
        // Channels whose keys end at 1000 keep their last value afterwards, while Mover is on its
        // way back: 5 at 1500, 0 from 2000 on.
        f32 weight, value, glow, red, offset;
    } cases[] = {{0, 0, true, 0, 0, 0, 0, 0},
                 {250, 2.5f, true, 0.25f, 0.5f, 0.5f, 0.25f, 0.125f},
                 {500, 5, false, 0.5f, 1, 1, 0.5f, 0.25f},
                 {1500, 5, true, 1, 3, 2, 1, 0.5f},
                 {2500, 0, true, 1, 4, 2, 1, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // Samples at the given time directly, so the cases do not depend on a clock or on each
        // other.
        Animator->sampleAt(c.time);
        EXPECT_NEAR(mover->getPosition().X, c.x, 1e-4f);
        EXPECT_EQ(blinker->isVisible(), c.visible);
        EXPECT_NEAR(Root->findNamedEntry("Squash")->Elements[1].Weight, c.weight, 1e-5f);
        EXPECT_NEAR(dial->AnimatedValue, c.value, 1e-5f);
        f32 g = -1;
        ASSERT_TRUE(paint->getParameter(glow, 0, g));
        EXPECT_NEAR(g, c.glow, 1e-5f);
        video::SColorf colour;
        ASSERT_TRUE(paint->getParameter(diffuse, 0, colour));
        EXPECT_NEAR(colour.r, c.red, 1e-5f);
        core::matrix4 m;
        ASSERT_TRUE(paint->getParameter(matrix, 0, m));
        // Offset and scale come from channels 8 and 9 but live in one matrix, so each channel may
        // touch only its own element. Element 5 is 3 at all times because its channel has a single
        // key.
        EXPECT_NEAR(m[12], c.offset, 1e-5f);
        EXPECT_NEAR(m[5], 3.f, 1e-5f) << "scale v from the other texture channel";
    }
    // The element index past the entry's elements writes nothing.
    EXPECT_EQ(Root->findNamedEntry("Squash")->Elements.size(), 2u);

    // Clips choose the range; the frame clock drives the timeline.
    EXPECT_EQ(Animator->setClipByName("back"), 1);
    EXPECT_EQ(Animator->getLength(), 1000);
    // The first call only takes the clock, with the clip at its start of 1000. The second, 500 ms
    // later, gives 1500, where Mover is halfway back from 10.
    Root->onAnimate(10000);
    Root->onAnimate(10500);
    EXPECT_NEAR(mover->getPosition().X, 5.f, 1e-4f);
    EXPECT_EQ(Animator->findClip("OUT"), 0);
}

TEST_F(Animation, NodesThatGoAwayAreUnbound) {
    load();
    // A plain pointer that does not keep the node alive. Once remove has run it must not be used,
    // so the checks after it ask the animator instead.
    scene::ISceneNode* mover = Root->getSceneNodeFromName("Mover");
    ASSERT_EQ(Animator->getChannelTarget(0), mover);
    // The node leaves the tree and dies: its channels lose their target, playing goes on.
    mover->remove();
    // The animator must drop its target when the node dies, or the next sampling would write to
    // freed memory.
    EXPECT_EQ(Animator->getChannelTarget(0), nullptr);
    EXPECT_EQ(Animator->getChannelTarget(2), nullptr) << "the child went with it";
    // Channels with living targets still play: the weight at 700 is 0.7.
    Animator->sampleAt(700);
    EXPECT_NEAR(Root->findNamedEntry("Squash")->Elements[1].Weight, 0.7f, 1e-5f);

    // The root going away unbinds everything while someone still holds the animator.
    Root = nullptr;
    EXPECT_EQ(Animator->getRootNode(), nullptr);
    for (u32 i = 0; i < Animator->getChannelCount(); ++i) EXPECT_EQ(Animator->getChannelTarget(i), nullptr);
    // Nothing is left to write to; the call passes if it returns normally.
    Animator->sampleAt(100);
}

}  // namespace animation_test
