// A movie shown on a quad of the 3D scene: the anchor casts the cursor's ray through an engine
// scene (camera and quad node on the null driver) and maps the hit onto the movie's stage. A
// still cursor costs no ray; misses, the nearer of two hits, the corners of the mapping under
// moved, scaled and turned nodes, coinciding corners, and the mouse of an attached clip.
#include "Externals/SwfPlayer/menufx/MenuTestSupport.h"

#include "menufx/RenderFX.h"
#include "menufx/RenderFXAnchor3D.h"

#include "swfplayer/player.h"
#include "swfplayer/player_context.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_instance.h"

#include "quaternion.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CSceneCollisionManager.h"
#include "scene/CSceneManager.h"
#include "video/CNullDriver.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace menu_anchor_test {

using namespace zorvik;
using core::vector3df;

const char* kStage = R"(movie version=8 width=480 height=320 rate=30
shape id=1 w=240 h=160 fill=2060c0
sprite id=2
place depth=1 id=1
frame
endsprite
place depth=1 id=2 name=btn_corner
frame
)";

template <class T>
boost::intrusive_ptr<T> adopt(T* p) {
    return boost::intrusive_ptr<T>(p, false);
}

class MenuAnchor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(RenderFX::Initialize(RenderFX::InitRecord()), nullptr);
        Menu = std::make_unique<RenderFX>();
        const std::string path = menutest::writeMovie(Folder, "stage", kStage);
        ASSERT_NE(Menu->Load(path.c_str()), nullptr);
        Menu->SetViewport(0, 0, 480, 320);
        Driver = adopt(new video::CNullDriver(nullptr, core::dimension2di(480, 320)));
        Smgr = adopt(new scene::CSceneManager(Driver.get(), nullptr));
        Collision = Smgr->getSceneCollisionManager();
        auto* camera = new scene::CCameraSceneNode(-1, {0, 0, -10}, {0, 0, 0});
        Smgr->Root->addChild(camera);
        camera->drop();
        camera->setAspectRatio(480.f / 320.f);
        camera->updateAbsolutePosition();
        camera->recalculateViewMatrix();
        Smgr->setActiveCamera(camera);
        Node = new scene::CEmptySceneNode(-1);
        Smgr->Root->addChild(Node);
        Node->drop();
        Node->updateAbsolutePosition(true);
        RenderFX::GetContext()->set_scene_collision_manager(Collision);
        Anchor.SetPlayer(Menu->GetPlayer());
        Anchor.SetNode(Node);
    }
    void TearDown() override {
        Anchor.Attach(nullptr);
        Anchor.SetNode(nullptr);
        if (RenderFX::GetContext()) RenderFX::GetContext()->set_scene_collision_manager(nullptr);
        Menu.reset();
        RenderFX::Shutdown();
    }

    void cursor(float x, float y) { Menu->GetRoot()->set_cursor(x, y, 0); }
    void place(const vector3df& position, const vector3df& scale = {1, 1, 1}, float turn_degrees = 0) {
        Node->setPosition(position);
        Node->setScale(scale);
        core::quaternion q;
        q.fromAngleAxis(turn_degrees * 3.14159265f / 180.0f, {0, 0, 1});
        Node->setRotation(q);
        Node->updateAbsolutePosition(true);
    }
    // The world position of a point of the node's space.
    vector3df world(vector3df p) const {
        Node->getAbsoluteTransformation().transformVect(p);
        return p;
    }

    qxtest::TempDir Folder;
    std::unique_ptr<RenderFX> Menu;
    boost::intrusive_ptr<video::CNullDriver> Driver;
    boost::intrusive_ptr<scene::CSceneManager> Smgr;
    scene::CSceneCollisionManager* Collision = nullptr;
    scene::ISceneNode* Node = nullptr;
    RenderFXAnchor3D Anchor;
};

// Corners of a 4 x 4 quad around the node's origin: B maps to the stage's top left, C to its top
// right, A to its bottom left.
const vector3df kA{-2, -2, 0}, kB{-2, 2, 0}, kC{2, 2, 0}, kD{2, -2, 0};

TEST_F(MenuAnchor, AStillCursorOverAStillQuadCostsNoRayCast) {
    Anchor.SetQuad(kA, kB, kC, kD);
    cursor(240, 160);
    Anchor.Update();
    EXPECT_EQ(Anchor.GetRayCount(), 1);
    const float x = Anchor.GetX(), y = Anchor.GetY();
    EXPECT_NEAR(x, 240, 0.5);
    EXPECT_NEAR(y, 160, 0.5);
    int sx = 0, sy = 0;
    Anchor.GetScreenPosition(&sx, &sy);
    Anchor.Update();
    EXPECT_EQ(Anchor.GetRayCount(), 1);
    EXPECT_EQ(sx, static_cast<int>(x));
    EXPECT_EQ(sy, static_cast<int>(y));
    // A moved cursor and a moved node each cast again.
    cursor(250, 160);
    Anchor.Update();
    EXPECT_EQ(Anchor.GetRayCount(), 2);
    EXPECT_GT(std::fabs(Anchor.GetX() - x), 10);
    place({0.5f, 0, 0});
    Anchor.Update();
    EXPECT_EQ(Anchor.GetRayCount(), 3);
    Anchor.Update();
    EXPECT_EQ(Anchor.GetRayCount(), 3);
}

TEST_F(MenuAnchor, AMissGivesTheMarkerSoNothingIsHit) {
    Anchor.SetQuad(kA, kB, kC, kD);
    Anchor.Attach(Menu->GetRootMovie());
    cursor(2, 2); // far left of the quad
    int x = 0, y = 0;
    Anchor.GetScreenPosition(&x, &y);
    EXPECT_EQ(x, -100000);
    EXPECT_EQ(y, -100000);
    EXPECT_EQ(Menu->GetRootMovie()->find_mouse_target(2 * 20.0f, 2 * 20.0f), nullptr);
    // Without a collision manager nothing is cast and everything misses.
    RenderFX::GetContext()->set_scene_collision_manager(nullptr);
    cursor(240, 160);
    const int rays = Anchor.GetRayCount();
    Anchor.Update();
    EXPECT_EQ(Anchor.GetRayCount(), rays);
    EXPECT_EQ(Anchor.GetX(), RenderFXAnchor3D::MISS);
    // Once there is one again, the same cursor is cast and hits.
    RenderFX::GetContext()->set_scene_collision_manager(Collision);
    Anchor.Update();
    EXPECT_EQ(Anchor.GetRayCount(), rays + 1);
    EXPECT_NEAR(Anchor.GetX(), 240, 0.5);
}

TEST_F(MenuAnchor, TheMappingCornersLandOnTheStageCorners) {
    struct corner_case {
        const char* what;
        vector3df corner;
        float x, y; // stage pixels
        vector3df scale;
        float turn;
    };
    const corner_case table[] = {
        {"B", kB, 0, 0, {1, 1, 1}, 0},
        {"C", kC, 480, 0, {1, 1, 1}, 0},
        {"B scaled and turned", kB, 0, 0, {2, 3, 1}, 30},
        {"C scaled and turned", kC, 480, 0, {2, 3, 1}, -75},
        {"A", kA, 0, 320, {0.5f, 0.5f, 1}, 10},
    };
    // Collision triangles larger than the mapped quad, so a hit exactly on a corner is inside.
    const vector3df big[4] = {{-6, -6, 0}, {-6, 6, 0}, {6, 6, 0}, {6, -6, 0}};
    for (const corner_case& c : table) {
        SCOPED_TRACE(c.what);
        Anchor.SetVertices({kA, kB, kC, kD}, {0, 1, 3, 2, 3, 1});
        Anchor.SetTriangles(core::triangle3df(big[0], big[1], big[3]), core::triangle3df(big[2], big[3], big[1]));
        // The node is placed so that the corner sits on the camera's axis.
        place({0, 0, 0}, c.scale, c.turn);
        const vector3df offset = world(c.corner);
        place(vector3df(0, 0, 0) - offset, c.scale, c.turn);
        cursor(240, 160);
        Anchor.Update();
        EXPECT_NEAR(Anchor.GetX(), c.x, 0.05);
        EXPECT_NEAR(Anchor.GetY(), c.y, 0.05);
    }
}

TEST_F(MenuAnchor, OfTwoHitsTheNearerWins) {
    // A folded quad: the far triangle in the plane z = 0, the near one in z = -5.
    const vector3df far[3] = {{-8, -8, 0}, {-8, 8, 0}, {8, 8, 0}};
    const vector3df near[3] = {{-8, -8, -5}, {-8, 8, -5}, {8, 8, -5}};
    Anchor.SetVertices({kA, kB, kC, kD}, {0, 1, 3, 2, 3, 1});
    const int px = 300, py = 100;
    const core::line3df ray = Collision->getRayFromScreenCoordinates({px, py});
    auto expected = [&](float z) {
        const float t = (z - ray.start.Z) / (ray.end.Z - ray.start.Z);
        const vector3df p = ray.start + (ray.end - ray.start) * t;
        return std::pair<float, float>{(p.X - kB.X) / (kC.X - kB.X) * 480, (p.Y - kB.Y) / (kA.Y - kB.Y) * 320};
    };
    const auto nearHit = expected(-5), farHit = expected(0);
    ASSERT_GT(std::fabs(nearHit.first - farHit.first), 5);
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst);
        const core::triangle3df n(near[0], near[1], near[2]), f(far[0], far[1], far[2]);
        if (nearFirst)
            Anchor.SetTriangles(n, f);
        else
            Anchor.SetTriangles(f, n);
        cursor(px, py);
        Anchor.Update();
        EXPECT_NEAR(Anchor.GetX(), nearHit.first, 0.05);
        EXPECT_NEAR(Anchor.GetY(), nearHit.second, 0.05);
    }
}

TEST_F(MenuAnchor, CoincidingCornersMapNoPoint) {
    Anchor.SetTriangles(core::triangle3df(kA, kB, kD), core::triangle3df(kC, kD, kB));
    struct degenerate_case {
        const char* what;
        std::vector<vector3df> vertices;
        std::vector<std::uint16_t> indices;
    };
    const degenerate_case table[] = {
        {"B on C", {kA, kB, kB, kD}, {0, 1, 3, 2, 3, 1}},
        {"A on B", {kB, kB, kC, kD}, {0, 1, 3, 2, 3, 1}},
        {"too few indices", {kA, kB, kC, kD}, {0, 1, 3}},
        {"an index past the vertices", {kA, kB, kC, kD}, {0, 1, 3, 9}},
    };
    for (const degenerate_case& c : table) {
        SCOPED_TRACE(c.what);
        Anchor.SetVertices(c.vertices, c.indices);
        cursor(240, 160);
        Anchor.Update();
        EXPECT_EQ(Anchor.GetX(), RenderFXAnchor3D::MISS);
        EXPECT_EQ(Anchor.GetY(), RenderFXAnchor3D::MISS);
    }
}

TEST_F(MenuAnchor, AnAttachedClipReadsItsMouseAndIsHitThroughTheAnchor) {
    Anchor.SetQuad(kA, kB, kC, kD);
    swfplayer::sprite_instance* clip = Menu->GetRootMovie();
    Anchor.Attach(clip);
    ASSERT_EQ(clip->get_custom()->m_anchor, &Anchor);
    // A cursor over the quad's top-left quarter lands on btn_corner's shape (0..240, 0..160).
    const vector3df target = kB + vector3df(1, -1, 0); // a quarter in from B
    const core::vector2d<s32> pixel = Collision->getScreenCoordinatesFrom3DPosition(world(target));
    cursor(static_cast<float>(pixel.X), static_cast<float>(pixel.Y));
    Anchor.Update();
    EXPECT_NEAR(Anchor.GetX(), 120, 3);
    EXPECT_NEAR(Anchor.GetY(), 80, 3);
    swfplayer::as_value mouse_x;
    ASSERT_TRUE(clip->get_member("_xmouse", &mouse_x));
    EXPECT_EQ(mouse_x.to_number(), static_cast<int>(Anchor.GetX()));
    // The screen point itself lies elsewhere; the anchor's point is what hits.
    swfplayer::character* hit = clip->find_mouse_target(pixel.X * 20.0f, pixel.Y * 20.0f);
    ASSERT_NE(hit, nullptr);
    float tx = 0, ty = 0;
    Anchor.MapPoint(hit, &tx, &ty);
    EXPECT_NEAR(tx, Anchor.GetX() * 20, 1);
    // Detached, the clip is on its own again.
    Anchor.Attach(nullptr);
    EXPECT_EQ(clip->get_custom()->m_anchor, nullptr);
}

} // namespace menu_anchor_test
