// Ribbons and trails: the minimum step, the ring of s segments, the single hidden head, fade head
// and fade tail, premultiplied colours, slices after adding and removing ribbons, one draw for all
// ribbons of a trail, a trail deleted before its ribbons, and refused segment counts.
#include "game/render/GameSceneTestSupport.h"

#include "render/Trail.h"

#include <cmath>
#include <memory>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace trail_test {

using namespace gamerender;
using zorvik::u16;
using zorvik::u32;
using zorvik::video::SColor;

// A ribbon owned by the test (the cars own theirs).
struct Ribbon {
    explicit Ribbon(TrailSceneNode* node) : Node(node) {}
    // Releases the reference the constructor took over from new. Declared after the Trail in a
    // test, the wrapper is destroyed first, so this drop happens while the trail still exists.
    ~Ribbon() { Node->drop(); }
    TrailSceneNode* operator->() const { return Node; }
    TrailSceneNode* Node;
};

// Sets the position and refreshes the absolute one at once, because most tests here call Update
// directly, without a scene walk that would refresh it.
void moveTo(TrailSceneNode* node, float x, float z = 0.f) {
    node->setPosition(vector3df(x, 0.f, z));
    node->updateAbsolutePosition();
}

// Takes the index of the pair's first vertex, not a pair number. Averaging the two edges cancels
// the ribbon's width: edges at -10 and 10 give 0.
float pairCentreX(const TrailSceneNode* node, u16 pair) {
    const STrailVertex* v = node->GetVertices();
    return (v[pair].X + v[pair + 1].X) * 0.5f;
}
vector3df pairCentre(const TrailSceneNode* node, u16 pair) {
    const STrailVertex* v = node->GetVertices();
    return vector3df((v[pair].X + v[pair + 1].X) * 0.5f, 0.f, (v[pair].Z + v[pair + 1].Z) * 0.5f);
}

// Distance is measured from the last emitted point, not from the last frame. With step 5 the
// ribbon starts at 5 and emits at 30 (25 travelled); the last frame at 50 is only 20 further on,
// so one quad remains.
TEST(TrailRibbon, MovementBelowTheMinimumStepAddsUp) {
    struct Case {
        float step;
        int frames;
        int quads;
    };
    // Minimum step 24: the first update starts the ribbon, later ones emit once 24 is reached.
    const Case cases[] = {{5.f, 10, 1}, {24.f, 4, 3}, {12.f, 9, 4}, {23.9f, 2, 0}, {0.f, 6, 0}};
    for (const Case& c : cases) {
        // The numbers are 24 segments per ribbon, width 48 and minimum step 24; the last argument
        // leaves colours unmultiplied.
        Trail trail(nullptr, 24, nullptr, 48, 24, false);
        Ribbon r(new TrailSceneNode());
        r->SetColour(SColor(255, 255, 255, 255));
        ASSERT_TRUE(trail.AddNode(r.Node));
        // Frames count from 1, so the first update starts the ribbon at one step rather than at 0,
        // and n frames cover n - 1 steps of travel.
        for (int f = 1; f <= c.frames; ++f) {
            moveTo(r.Node, c.step * static_cast<float>(f));
            r->Update();
        }
        EXPECT_EQ(r->GetIndicesInUse(), c.quads * 6) << "step " << c.step;
        // V grows by 1 per emitted quad with the default node, so it doubles as a quad counter.
        EXPECT_FLOAT_EQ(r->GetV(), static_cast<float>(c.quads)) << "step " << c.step;
    }
}

// A ribbon of s segments needs s + 1 pairs, here 4 pairs or 8 vertices. The fifth pair therefore
// lands on vertices 0 and 1 again, while the index count stays at 18.
TEST(TrailRibbon, OldestQuadGoesAfterSSegments) {
    const u32 s = 3;
    Trail trail(nullptr, s, nullptr, 10, 1, false);
    Ribbon r(new TrailSceneNode());
    r->SetColour(SColor(255, 255, 255, 255));
    trail.AddNode(r.Node);
    // Runs s + 1 updates: the first only places the starting pair, the other three close a quad
    // each.
    for (int f = 0; f <= static_cast<int>(s); ++f) {
        moveTo(r.Node, 10.f * static_cast<float>(f));
        r->Update();
    }
    ASSERT_EQ(r->GetIndicesInUse(), s * 6);
    const std::vector<u16> before(r->GetIndices(), r->GetIndices() + s * 6);
    moveTo(r.Node, 10.f * (s + 1));
    r->Update();
    EXPECT_EQ(r->GetIndicesInUse(), s * 6);
    const std::vector<u16> after(r->GetIndices(), r->GetIndices() + s * 6);
    // The two surviving quads move to the front of the index list in their old order, and the new
    // quad takes the last six places.
    EXPECT_EQ(std::vector<u16>(after.begin(), after.begin() + 12), std::vector<u16>(before.begin() + 6, before.end()));
    // The ring wrapped: the new quad's pair took the oldest pair's place.
    EXPECT_EQ(after[12], 0u);
    // Entries 0 and 4 of a quad's six indices name the two edges of its newer pair, hence offsets
    // 12 and 16 for the third quad.
    EXPECT_EQ(after[16], 1u);
}

// Hiding is driven by alpha 0 in the ribbon's colour, not by node visibility. However long the
// hidden run gets, it must use up only one segment of the ring.
TEST(TrailRibbon, HiddenRunKeepsOneSegmentAtTheHead) {
    for (int hiddenSteps : {1, 2, 5}) {
        Trail trail(nullptr, 24, nullptr, 10, 1, false);
        Ribbon r(new TrailSceneNode());
        r->SetColour(SColor(255, 255, 255, 255));
        trail.AddNode(r.Node);
        float x = 0.f;
        for (int f = 0; f < 3; ++f, x += 10.f) {
            moveTo(r.Node, x);
            r->Update();
        }
        EXPECT_EQ(r->GetIndicesInUse(), 12);
        r->SetColour(SColor(255, 255, 255, 0));
        // The first hidden update still closes a visible quad towards the point (the previous
        // alpha was not 0); the hidden run starts after it.
        for (int f = 0; f < hiddenSteps + 1; ++f, x += 10.f) {
            moveTo(r.Node, x);
            r->Update();
        }
        // Two visible quads, the closing one and a single hidden one make 4 * 6 = 24, the same for
        // 1, 2 and 5 hidden steps.
        EXPECT_EQ(r->GetIndicesInUse(), 24) << hiddenSteps;
        EXPECT_TRUE(r->IsHiddenHead());
        // The loop has already advanced x past its last update, so the latest hidden point is one
        // step back. With one hidden step the updates were at 30 and 40, and x is 50.
        const float latest = x - 10.f;
        r->SetColour(SColor(255, 255, 255, 255));
        moveTo(r.Node, x);
        r->Update();
        EXPECT_FALSE(r->IsHiddenHead());
        // The visible quad starts at the latest hidden point, not at the point before the gap.
        const u16* q = r->GetIndices() + r->GetIndicesInUse() - 6;
        // Entry 2 of the quad belongs to its older pair and entry 0 to its newer one. The indices
        // can be used directly on the ribbon's vertices because its slice starts at vertex 0.
        EXPECT_FLOAT_EQ(pairCentreX(r.Node, static_cast<u16>(q[2])), latest) << hiddenSteps;
        EXPECT_FLOAT_EQ(pairCentreX(r.Node, static_cast<u16>(q[0])), x) << hiddenSteps;
    }
}

// The newest pair stays at the head with alpha 0, and the pair behind it is pulled close with full
// alpha, so the fade is kept short. In these rows the gap is three quarters of a step, capped at
// half the width: 30 gives 22.5, while 48 would give 36 and is held at 24.
TEST(TrailRibbon, FadeHeadKeepsTheNewestPairTransparent) {
    struct Case {
        float step;
        float behind;
    };
    // The pair behind the head sits min(half width, half the distance from the last moved pair).
    const Case cases[] = {{30.f, 22.5f}, {100.f, 24.f}, {48.f, 24.f}, {10.f, 7.5f}};
    for (const Case& c : cases) {
        Trail trail(nullptr, 24, nullptr, 48, 1, false);
        trail.SetFadeHead(true);
        Ribbon r(new TrailSceneNode());
        r->SetColour(SColor(200, 150, 100, 255));
        trail.AddNode(r.Node);
        for (int f = 0; f < 5; ++f) {
            moveTo(r.Node, c.step * static_cast<float>(f));
            r->Update();
        }
        // The write position is one past the newest pair, so w - 2 is the head and w - 4 the pair
        // behind it. Five updates do not fill the ring of 25 pairs, so no wrapping is needed here.
        const u16 w = r->GetVertexWritePosition();
        const STrailVertex* v = r->GetVertices();
        EXPECT_EQ(v[w - 2].Colour.a, 0) << c.step;
        EXPECT_EQ(v[w - 1].Colour.a, 0) << c.step;
        // Only alpha is cleared; without premultiplying, the colour channels keep their values.
        EXPECT_EQ(v[w - 2].Colour.r, 200) << c.step;
        EXPECT_EQ(v[w - 4].Colour.a, 255) << c.step;
        const float head = c.step * 4.f;
        EXPECT_FLOAT_EQ(pairCentreX(r.Node, static_cast<u16>(w - 2)), head);
        EXPECT_NEAR(pairCentreX(r.Node, static_cast<u16>(w - 4)), head - c.behind, 1e-3f) << c.step;
    }
}

// The ring has 5 pairs, or 10 vertices, and 13 updates go round it more than twice, so the check
// also covers the places where the tail crosses the end of the buffer.
TEST(TrailRibbon, FadeTailClearsTheTwoOldestPairs) {
    const u32 s = 4;
    Trail trail(nullptr, s, nullptr, 10, 1, false);
    trail.SetFadeTail(true);
    Ribbon r(new TrailSceneNode());
    r->SetColour(SColor(90, 90, 90, 180));
    trail.AddNode(r.Node);
    for (int f = 0; f < 13; ++f) {
        moveTo(r.Node, 10.f * static_cast<float>(f));
        r->Update();
        const u16 cap = r->GetVertexCapacity();
        // The modulo maps a write position standing at the end of the slice to 0. At f = 3, w is 8
        // and (8 + 2) % 10 = 0, the first pair written.
        const u16 w = r->GetVertexWritePosition() % cap;
        const STrailVertex* v = r->GetVertices();
        // The pair written next (the oldest) and the one after it are transparent.
        EXPECT_EQ(v[(w + 2) % cap].Colour.a, 0) << f;
        EXPECT_EQ(v[(w + 3) % cap].Colour.a, 0) << f;
        // From the sixth update on the ring is overwriting old pairs, so w holds the oldest one.
        // The third oldest, at w + 4, must already have its full alpha.
        if (f >= static_cast<int>(s) + 1) {
            EXPECT_EQ(v[w].Colour.a, 0) << f;
            EXPECT_EQ(v[(w + 4) % cap].Colour.a, 180) << f;
        }
    }
}

// Colour channels are scaled by alpha / 255 and alpha itself is kept: 200 * 128 / 255 is about
// 100.4 and is stored as 100. At alpha 1 small channels drop to 0.
TEST(TrailRibbon, PremultipliedBytes) {
    struct Case {
        SColor in;
        SColor out;
    };
    const Case cases[] = {{SColor(200, 100, 255, 128), SColor(100, 50, 128, 128)},
                          {SColor(255, 255, 255, 255), SColor(255, 255, 255, 255)},
                          {SColor(255, 10, 3, 1), SColor(1, 0, 0, 1)},
                          {SColor(40, 50, 60, 0), SColor(0, 0, 0, 0)}};
    for (const Case& c : cases) {
        Trail trail(nullptr, 8, nullptr, 10, 1, true);
        EXPECT_TRUE(trail.IsPremultiplied());
        Ribbon r(new TrailSceneNode(0.25f, false));
        r->SetColour(c.in);
        trail.AddNode(r.Node);
        moveTo(r.Node, 0.f);
        r->Update();
        moveTo(r.Node, 5.f);
        r->Update();
        // The starting pair and the pair closing the first quad must both be scaled, so four
        // vertices are compared.
        for (u16 i = 0; i < 4; ++i) {
            const SColor got = r->GetVertices()[i].Colour;
            EXPECT_EQ(got.r, c.out.r);
            EXPECT_EQ(got.g, c.out.g);
            EXPECT_EQ(got.b, c.out.b);
            EXPECT_EQ(got.a, c.out.a);
        }
        // Vertex 2 opens the second pair, so its V is one quad's advance, the 0.25 given to the
        // node's constructor.
        EXPECT_FLOAT_EQ(r->GetVertices()[2].V, 0.25f);
    }
}

// One update is enough, as it already writes the starting pair. The plain node keeps its default U
// range, and the swapped one must come out mirrored across the width.
TEST(TrailRibbon, SwappedUAndEdges) {
    Trail trail(nullptr, 8, nullptr, 20, 1, false);
    Ribbon plain(new TrailSceneNode());
    Ribbon swapped(new TrailSceneNode(0.25f, true));
    swapped->SetU(0.f, 1.f);
    trail.AddNode(plain.Node);
    trail.AddNode(swapped.Node);
    for (TrailSceneNode* n : {plain.Node, swapped.Node}) {
        moveTo(n, 0.f, 7.f);
        n->Update();
    }
    // The first edge lies on the node's -x side, half a width out.
    EXPECT_FLOAT_EQ(plain->GetVertices()[0].X, -10.f);
    EXPECT_FLOAT_EQ(plain->GetVertices()[1].X, 10.f);
    EXPECT_FLOAT_EQ(plain->GetVertices()[0].U, 1.f);
    EXPECT_FLOAT_EQ(plain->GetVertices()[1].U, 0.f);
    EXPECT_FLOAT_EQ(swapped->GetVertices()[0].U, 0.f);
    EXPECT_FLOAT_EQ(swapped->GetVertices()[1].U, 1.f);
    EXPECT_FLOAT_EQ(plain->GetVertices()[0].NY, 1.f);
}

TEST(TrailLists, SlicesAndCountersAfterAddingAndRemoving) {
    Trail trail(nullptr, 5, nullptr, 10, 1, false);
    std::vector<std::unique_ptr<Ribbon>> ribbons;
    for (int k = 0; k < 3; ++k) {
        ribbons.push_back(std::make_unique<Ribbon>(new TrailSceneNode()));
        ASSERT_TRUE(trail.AddNode(ribbons.back()->Node));
    }
    // Each ribbon takes 5 + 1 pairs of two vertices but only 5 quads of six indices, which gives
    // 36 vertices and 90 indices for three ribbons.
    EXPECT_EQ(trail.GetVertexCount(), 6u * 3u * 2u);
    EXPECT_EQ(trail.GetIndexCount(), 3u * 5u * 6u);
    for (int k = 0; k < 3; ++k) {
        TrailSceneNode* n = ribbons[k]->Node;
        EXPECT_EQ(n->GetVertexBase(), k * 12);
        EXPECT_EQ(n->GetVertexCapacity(), 12);
        EXPECT_EQ(n->GetIndexCapacity(), 30);
        EXPECT_EQ(n->GetVertices(), trail.GetVertices() + k * 12);
        EXPECT_TRUE(n->IsRestartPending());
        EXPECT_EQ(n->GetOwner(), &trail);
    }
    // A move of 3 passes the minimum step of 1, so each ribbon holds one quad whose survival or
    // loss can be seen below.
    for (auto& r : ribbons) {
        moveTo(r->Node, 0.f);
        r->Node->Update();
        moveTo(r->Node, 3.f);
        r->Node->Update();
    }
    // Removing does not move the others: ribbon 2 keeps base 24 and its quad until the next add.
    trail.RemoveNode(ribbons[1]->Node);
    EXPECT_EQ(trail.GetNodes().size(), 2u);
    EXPECT_EQ(ribbons[1]->Node->GetOwner(), nullptr);
    EXPECT_EQ(ribbons[2]->Node->GetVertexBase(), 24);
    EXPECT_EQ(ribbons[2]->Node->GetIndicesInUse(), 6);
    // Adding rebuilds: every ribbon starts empty in its new slice.
    ASSERT_TRUE(trail.AddNode(ribbons[1]->Node));
    // The order is now 0, 2, 1, so ribbon 2 moves up to the second slice and the returning ribbon
    // takes the third.
    EXPECT_EQ(ribbons[2]->Node->GetVertexBase(), 12);
    EXPECT_EQ(ribbons[2]->Node->GetIndicesInUse(), 0);
    EXPECT_EQ(ribbons[1]->Node->GetVertexBase(), 24);
    // A removed ribbon does nothing on update.
    trail.RemoveNode(ribbons[0]->Node);
    ribbons[0]->Node->Update();
    EXPECT_EQ(ribbons[0]->Node->GetIndicesInUse(), 0);
}

TEST(TrailLists, RefusedCounts) {
    qxtest::RecordingLogger logger;
    TrailLists lists(nullptr);
    EXPECT_EQ(lists.CreateTrail(Trail::kMaxSegments + 1, nullptr, 48, 24, 0, false), nullptr);
    EXPECT_TRUE(logger.contains("segments per ribbon refused"));
    EXPECT_EQ(lists.CreateTrail(0, nullptr, 48, 24, 0, false), nullptr);
    // List index 2 is refused; 0 and 1 are the ones the tests use.
    EXPECT_EQ(lists.CreateTrail(24, nullptr, 48, 24, 2, false), nullptr);
    EXPECT_TRUE(lists.GetList(0).empty());
    // The largest count still fits one ribbon; a second would pass 16-bit vertex indices.
    Trail* big = lists.CreateTrail(Trail::kMaxSegments, nullptr, 48, 24, 0, false);
    ASSERT_NE(big, nullptr);
    Ribbon a(new TrailSceneNode()), b(new TrailSceneNode()), c(new TrailSceneNode());
    EXPECT_TRUE(big->AddNode(a.Node));
    EXPECT_TRUE(big->AddNode(b.Node));
    // At the largest segment count two ribbons are accepted and the third is refused, leaving it
    // without an owner.
    EXPECT_FALSE(big->AddNode(c.Node));
    EXPECT_TRUE(logger.contains("past 16-bit indices"));
    EXPECT_EQ(c->GetOwner(), nullptr);
}

// Deleting a trail must clear its ribbons' owner pointers, since the ribbons live on with their
// holder and may still be updated. The nodes are plain pointers here so that the test can drop
// them after the trail is gone.
TEST(TrailLists, TrailDeletedBeforeItsRibbons) {
    TrailLists lists(nullptr);
    Trail* skid = lists.CreateTrail(24, nullptr, 48, 24, 0, false);
    Trail* nitro = lists.CreateTrail(6, nullptr, 60, 32, 1, true);
    auto* wheel = new TrailSceneNode();
    auto* streak = new TrailSceneNode(0.25f, true);
    skid->AddNode(wheel);
    nitro->AddNode(streak);
    lists.DeleteTrail(skid);
    EXPECT_TRUE(lists.GetList(0).empty());
    EXPECT_EQ(lists.GetList(1).size(), 1u);
    EXPECT_EQ(wheel->GetOwner(), nullptr);
    // The car removes its ribbons later: nothing touches the freed trail.
    wheel->Update();
    wheel->drop();
    lists.DeleteAllTrails();
    EXPECT_EQ(streak->GetOwner(), nullptr);
    streak->Update();
    streak->drop();
}

struct TrailDrawFixture : GameSceneFixture {};

// The ribbons' indices are gathered into a single draw call per trail, which skips hidden nodes
// and is left out when there is nothing to draw.
TEST_F(TrailDrawFixture, OneDrawForAllVisibleRibbons) {
    auto* lists = dynamic_cast<TrailLists*>(Smgr->getTrailLists());
    ASSERT_NE(lists, nullptr);
    Trail* trail = lists->CreateTrail(10, nullptr, 48, 24, 0, false);
    Trail* empty = lists->CreateTrail(10, nullptr, 48, 24, 1, true);
    ASSERT_NE(trail, nullptr);
    std::vector<std::unique_ptr<Ribbon>> ribbons;
    for (int k = 0; k < 4; ++k) {
        ribbons.push_back(std::make_unique<Ribbon>(new TrailSceneNode()));
        ribbons.back()->Node->SetColour(SColor(255, 255, 255, 255));
        trail->AddNode(ribbons.back()->Node);
    }
    ribbons[2]->Node->setVisible(false);
    for (int f = 0; f < 4; ++f) {
        for (int k = 0; k < 4; ++k) moveTo(ribbons[k]->Node, 30.f * f, 100.f * k);
        // No Update is called here: animating the scene has to advance the ribbons. Four frames 30
        // apart pass the minimum step of 24, giving three quads, or 18 indices.
        Smgr->animate(0.f);
    }
    EXPECT_EQ(ribbons[0]->Node->GetIndicesInUse(), 18);
    // Clears the recorded draws so that only those made by RenderTrails are counted.
    Driver->Draws.clear();
    lists->RenderTrails(0);
    ASSERT_EQ(Driver->Draws.size(), 1u);
    EXPECT_EQ(Driver->Draws[0].Elements, 3u * 18u);
    EXPECT_EQ(trail->GetLastDrawnIndexCount(), 3u * 18u);
    lists->RenderTrails(1);
    EXPECT_EQ(Driver->Draws.size(), 1u);
    EXPECT_EQ(empty->GetLastDrawnIndexCount(), 0u);
}

} // namespace trail_test
