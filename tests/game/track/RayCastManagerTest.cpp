// The ray-cast manager on a small scene seen from a plain camera: the ray through a screen point,
// picking among a node and its children, a node without a mesh, a ray through a box's corner, and
// the movie pixel under a touch on a screen quad with every mapping flag.
#include "game/track/MenuSceneSupport.h"

#include "collada/CColladaDatabase.h"
#include "collada/CRootSceneNode.h"
#include "scene/ITriangleSelector.h"

#include <gtest/gtest.h>

#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace ray_cast_manager_test {

namespace {

using namespace menuscenetest;
using zorvik::core::vector2di;
using zorvik::scene::ISceneNode;

// A screen quad of 200 x 200 in the plane z = 0 (its first triangle: top left, top right, bottom
// left), a screen whose first triangle has two equal corners, a plain node without a mesh, and a
// cube whose child is a smaller cube.
const char* kRayScene = R"({
 "meshes": [
  {"name": "Quad", "positions": [-100, 100, 0, 100, 100, 0, -100, -100, 0, 100, -100, 0],
   "colors": [255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255],
   "indices": [0, 1, 2, 2, 1, 3]},
  {"name": "Broken", "positions": [-100, 100, 0, -100, 100, 0, 100, -100, 0, 100, 100, 0, -100, -100, 0],
   "indices": [0, 1, 2, 3, 4, 2]},
  {"name": "Cube", "box": [100, 100, 100], "color": [255, 0, 0, 255]},
  {"name": "Small", "box": [20, 20, 20], "color": [0, 255, 0, 255]}],
 "nodes": [
  {"name": "Screen_node", "mesh": "Quad"},
  {"name": "Broken_node", "translation": [-400, 0, 0], "mesh": "Broken"},
  {"name": "Empty_node", "translation": [0, 0, 50]},
  {"name": "Cube_node", "translation": [400, 0, 0], "mesh": "Cube",
   "children": [{"name": "Child_node", "translation": [0, 0, 150], "mesh": "Small"}]}]})";

class RayCasts : public MenuSceneFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MenuSceneFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(registerScene("RayScene.bdae", kRayScene));
        scene = makeScene("RayScene.bdae");
        zorvik::collada::CColladaDatabase database("RayScene.bdae");
        ASSERT_TRUE(database.isValid());
        root = database.buildScene(manager->Driver);
        ASSERT_TRUE(root);
        manager->getRootSceneNode()->addChild(root.get());
        root->updateAbsolutePosition(true);
        rays = RayCastManager::ManageInstance();
        look({0.f, 0.f, 500.f}, {0.f, 0.f, 0.f});
    }
    void TearDown() override {
        if (root) root->remove();
        root = nullptr;
        MenuSceneFixture::TearDown();
    }
    void look(const vector3df& from, const vector3df& at) {
        SceneCamera* camera = scene->GetCamera(0);
        camera->Setup(4, 4, nullptr, nullptr, nullptr, nullptr, nullptr, false);
        camera->GetCameraNode()->setPosition(from);
        camera->GetCameraNode()->setTarget(at);
        camera->GetCameraNode()->updateAbsolutePosition();
        camera->Activate();
        camera->GetCameraNode()->onRegisterSceneNode();
    }
    ISceneNode* node(const char* name) { return root->getSceneNodeFromName(name); }
    // Where the ray through the pixel crosses the plane z = 0.
    vector3df onQuad(const vector2di& p) {
        const zorvik::core::line3df ray = rays->GetRayFromScreen(p.X, p.Y);
        const float t = ray.start.Z / (ray.start.Z - ray.end.Z);
        return ray.start + (ray.end - ray.start) * t;
    }

    Scene* scene = nullptr;
    boost::intrusive_ptr<zorvik::collada::CRootSceneNode> root;
    RayCastManager* rays = nullptr;
};

TEST_F(RayCasts, TheRayRunsFromTheEyeToTheFarPlaneUnderThePoint) {
    const vector2di centre = screenPoint({0.f, 0.f, 0.f});
    const zorvik::core::line3df ray = rays->GetRayFromScreen(centre.X, centre.Y);
    EXPECT_NEAR(ray.start.Z, 500.f, 0.01f);
    const vector3df hit = onQuad(centre);
    EXPECT_NEAR(hit.X, 0.f, 10.f);
    EXPECT_NEAR(hit.Y, 0.f, 10.f);
    // Without an active camera node the ray is the zero line.
    scene->GetCamera(0)->Setup(-1, -1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    const zorvik::core::line3df none = rays->GetRayFromScreen(centre.X, centre.Y);
    EXPECT_EQ(none.start, vector3df(0.f, 0.f, 0.f));
    EXPECT_EQ(none.end, vector3df(0.f, 0.f, 0.f));
}

TEST_F(RayCasts, ANodeWithoutAMeshIsNeverPickedAndChildrenCountOnlyWhenAsked) {
    const vector2di centre = screenPoint({0.f, 0.f, 0.f});
    const zorvik::core::line3df ray = rays->GetRayFromScreen(centre.X, centre.Y);
    EXPECT_EQ(rays->PickNode(ray, node("Empty_node"), true), nullptr);
    EXPECT_EQ(rays->PickNode(ray, node("Screen_node"), false), node("Screen_node"));
    EXPECT_TRUE(rays->IsNodeHit(centre.X, centre.Y, node("Screen_node"), false));

    // The cube's child, nearer to the eye, wins among the cube's candidates.
    look({400.f, 0.f, 600.f}, {400.f, 0.f, 0.f});
    const vector2di cube = screenPoint({400.f, 0.f, 150.f});
    const zorvik::core::line3df ray2 = rays->GetRayFromScreen(cube.X, cube.Y);
    EXPECT_EQ(rays->PickNode(ray2, node("Cube_node"), true), node("Child_node"));
    EXPECT_EQ(rays->PickNode(ray2, node("Cube_node"), false), node("Cube_node"));
    // With no node every scene node is a candidate: the nearest box is the child's.
    EXPECT_EQ(rays->PickNode(ray2, nullptr, false), node("Child_node"));
}

TEST_F(RayCasts, ARayThroughOnlyACornerOfTheBoxStillPicks) {
    // Along the cube's edge x = 450, y = 50: the ray touches the box at its corner line only.
    const zorvik::core::line3df corner(vector3df(450.f, 50.f, 500.f), vector3df(450.f, 50.f, -500.f));
    EXPECT_EQ(rays->PickNode(corner, node("Cube_node"), false), node("Cube_node"));
    const zorvik::core::line3df beside(vector3df(451.f, 50.f, 500.f), vector3df(451.f, 50.f, -500.f));
    EXPECT_EQ(rays->PickNode(beside, node("Cube_node"), false), nullptr);
}

TEST_F(RayCasts, TheMoviePixelUnderATouchFollowsTheMappingFlags) {
    rays->RegisterNode(node("Screen_node"));
    ASSERT_NE(node("Screen_node")->getTriangleSelector(), nullptr);
    RayCastManager::SetMovieSizeSource([](int32_t index, int32_t& w, int32_t& h) {
        if (index != 3) return false;
        w = 101;
        h = 51;
        return true;
    });
    const vector2di touch = screenPoint({20.f, 60.f, 0.f});
    const vector3df hit = onQuad(touch);
    // The selector hands the first triangle as top left, bottom left, top right: the corner P2 is
    // the top left one, s runs down from the top edge and t across from the left edge.
    const float s = (100.f - hit.Y) / 200.f;
    const float t = (hit.X + 100.f) / 200.f;
    struct Case {
        int32_t flags;
        float u, v;
    };
    const Case cases[] = {{0, s, t},         {1, t, s},         {2, 1.f - s, t}, {4, s, 1.f - t},
                          {1 | 2, 1.f - t, s}, {1 | 4, t, 1.f - s}, {7, 1.f - t, 1.f - s}};
    for (const Case& c : cases) {
        vector2di point = touch;
        rays->ScreenToTexel(3, c.flags, point, node("Screen_node"));
        EXPECT_NEAR(point.X, c.u * 100.f, 1.01f) << c.flags;
        EXPECT_NEAR(point.Y, c.v * 50.f, 1.01f) << c.flags;
    }
    // A miss, a hit node whose selector has no triangle under the ray, and a movie not there.
    vector2di miss = screenPoint({-300.f, 0.f, 0.f});
    rays->ScreenToTexel(3, 0, miss, node("Screen_node"));
    EXPECT_EQ(miss, vector2di(-1, -1));
    rays->UnregisterNode(node("Screen_node"));
    EXPECT_EQ(node("Screen_node")->getTriangleSelector(), nullptr);
    vector2di noSelector = touch;
    rays->ScreenToTexel(3, 0, noSelector, node("Screen_node"));
    EXPECT_EQ(noSelector, vector2di(-100, -100));
    rays->RegisterNode(node("Screen_node"));
    vector2di noMovie = touch;
    rays->ScreenToTexel(4, 0, noMovie, node("Screen_node"));
    EXPECT_EQ(noMovie, vector2di(-100, -100));
}

TEST_F(RayCasts, AHitOnAScreenWithDegenerateCornersGivesNoPixel) {
    rays->RegisterNode(node("Broken_node"));
    RayCastManager::SetMovieSizeSource([](int32_t, int32_t& w, int32_t& h) {
        w = 64;
        h = 64;
        return true;
    });
    look({-400.f, 0.f, 500.f}, {-400.f, 0.f, 0.f});
    // The second triangle is hit; the corners taken from the first span nothing.
    vector2di point = screenPoint({-350.f, -50.f, 0.f});
    float s = -1.f, t = -1.f;
    EXPECT_EQ(rays->ScreenToQuad(point.X, point.Y, node("Broken_node"), s, t), RayCastManager::TexelHit::NoTriangle);
    rays->ScreenToTexel(0, 0, point, node("Broken_node"));
    EXPECT_EQ(point, vector2di(-100, -100));
}

} // namespace

} // namespace ray_cast_manager_test
