// The sample race track as the content tool generates it, loaded through the engine's scene files:
// the node trees the track loader looks for, and the geometric promises the race relies on,
// checked with the engine's flat triangle selector (the centre route on the floor, start lines
// behind point 0 on the road, traffic over the road, no wall across the centre route, walls facing
// the road, surfaces from the table and a colour on every floor vertex).
#include "game/track/TrackTestSupport.h"

#include "collada/CSceneNodeAnimator.h"
#include "collada/SSceneDocument.h"
#include "scene/CTriangleSelector.h"
#include "track/TrackGround.h"
#include "track/TrackLayout.h"
#include "track/TrackTables.h"
#include "video/EVertexAttributes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <utility>

// Everything below stays inside this file when unity builds join test files.
namespace track_geometry_test {

using namespace tracktest;

namespace {

struct Line {
    std::string Name;
    std::vector<core::vector3df> Points;
};

class SampleTrack : public EngineFixture {
protected:
    static void SetUpTestSuite() {
        s_track = new qxtools::track::GeneratedTrack(generateSample("Alps"));
        qxtools::track::TrackDescription description;
        std::string error;
        ASSERT_TRUE(qxtools::track::readTrackDescription(sampleDescription("Alps"), description, &error)) << error;
        s_halfWidth = static_cast<float>(description.RoadHalfWidth);
        s_floorHalf = static_cast<float>(description.RoadHalfWidth + description.VergeWidth);
        s_description = new qxtools::track::TrackDescription(description);
        s_layout = new qxtools::track::TrackLayout();
        ASSERT_TRUE(qxtools::track::buildTrackLayout(*s_description, *s_layout, &error)) << error;
        s_spacing = static_cast<float>(s_layout->Spacing);
    }
    static void TearDownTestSuite() {
        delete s_track;
        s_track = nullptr;
        delete s_layout;
        s_layout = nullptr;
        delete s_description;
        s_description = nullptr;
    }

    void SetUp() override {
        EngineFixture::SetUp();
        Track = load(*s_track->file("Alps.bdae"), "Alps.bdae");
        Collision = load(*s_track->file("AlpsCol.bdae"), "AlpsCol.bdae");
        ASSERT_TRUE(Track && Collision);
    }

    // The points of a navigation line node: its one mesh's one line-strip buffer.
    Line line(const std::string& name) {
        Line out{name, {}};
        scene::ISceneNode* node = Track->getSceneNodeFromName(name.c_str());
        EXPECT_NE(node, nullptr) << name;
        collada::CMeshSceneNode* mesh = meshNodeBelow(node);
        EXPECT_NE(mesh, nullptr) << name;
        if (!mesh) return out;
        EXPECT_EQ(mesh->getMesh()->getMeshBufferCount(), 1u) << name;
        const boost::intrusive_ptr<scene::IMeshBuffer> buffer = mesh->getMesh()->getMeshBuffer(0);
        EXPECT_EQ(buffer->getPrimitiveStream().PrimitiveType, video::EPT_LINE_STRIP) << name;
        for (const auto& p : readStream(*buffer, video::EVA_POSITION)) out.Points.push_back({p[0], p[1], p[2]});
        return out;
    }

    boost::intrusive_ptr<scene::CTriangleSelector> selector(const char* nodeName) {
        collada::CMeshSceneNode* mesh = meshNodeBelow(Collision->getSceneNodeFromName(nodeName));
        EXPECT_NE(mesh, nullptr) << nodeName;
        return qxtest::adopt(new scene::CTriangleSelector(mesh->getMesh(), mesh, true));
    }

    // The highest floor hit of a vertical cast through the point, or NaN.
    static float floorHeight(scene::CTriangleSelector& floor, const core::vector3df& p) {
        std::vector<core::triangle3df> hits(64);
        s32 count = 0;
        const core::line3df cast(p.X, p.Y + 2000.f, p.Z, p.X, p.Y - 2000.f, p.Z);
        floor.getTriangles(hits.data(), 64, count, cast);
        float best = NAN;
        const core::vector3df down(0.f, -1.f, 0.f);
        for (s32 k = 0; k < count; ++k) {
            core::vector3df at;
            if (hits[k].getIntersectionOfPlaneWithLine(cast.start, down, at) && (std::isnan(best) || at.Y > best))
                best = at.Y;
        }
        return best;
    }

    std::vector<Line> linesContaining(const char* part) {
        std::vector<Line> out;
        for (scene::ISceneNode* child : Track->getChildren())
            if (std::string(child->getName()).find(part) != std::string::npos) out.push_back(line(child->getName()));
        return out;
    }

    static inline qxtools::track::GeneratedTrack* s_track = nullptr;
    static inline qxtools::track::TrackDescription* s_description = nullptr;
    static inline qxtools::track::TrackLayout* s_layout = nullptr; // refers to s_description
    static inline float s_halfWidth = 0.f, s_floorHalf = 0.f, s_spacing = 0.f;
    collada::CRootSceneNode* Track = nullptr;
    collada::CRootSceneNode* Collision = nullptr;
};

float horizontal(const core::vector3df& a, const core::vector3df& b) {
    return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Z - b.Z) * (a.Z - b.Z));
}

} // namespace

// Off the road a car meets the ground: it lies under the whole floor, below it everywhere (it
// never pokes through the road), and reaches out beyond the barriers on both sides.
TEST_F(SampleTrack, TheGroundLiesUnderTheFloorAndReachesBeyondTheBarriers) {
    const boost::intrusive_ptr<scene::CTriangleSelector> floor = selector("Collision_Floor");
    const boost::intrusive_ptr<scene::CTriangleSelector> ground = selector("Collision_Ground");
    const Line centre = line("CENTER_ROUTE");
    ASSERT_GT(centre.Points.size(), 16u);
    for (size_t i = 0; i < centre.Points.size(); i += 4) {
        const core::vector3df p = centre.Points[i];
        core::vector3df d = centre.Points[(i + 1) % centre.Points.size()] - p;
        d.Y = 0.f;
        d.normalize();
        const core::vector3df side(-d.Z, 0.f, d.X);
        for (float across : {10.f - s_floorHalf, 0.f, s_floorHalf - 10.f}) {
            const core::vector3df q = p + side * across;
            const float f = floorHeight(*floor, q), g = floorHeight(*ground, q);
            ASSERT_FALSE(std::isnan(f)) << i << " " << across;
            ASSERT_FALSE(std::isnan(g)) << "no ground under point " << i << " " << across;
            EXPECT_LT(g, f - 50.f) << i << " " << across;
        }
        for (float across : {-(s_floorHalf + 2000.f), s_floorHalf + 2000.f})
            EXPECT_FALSE(std::isnan(floorHeight(*ground, p + side * across))) << "no ground beside point " << i;
    }
}

namespace {

// The drawn ground's triangles (the "terrain" mesh of the track scene), corners by index.
struct DrawnGround {
    std::vector<core::vector3df> Points;
    std::vector<std::array<u32, 3>> Triangles;

    explicit DrawnGround(scene::ISceneNode* node) {
        collada::CMeshSceneNode* mesh = meshNodeBelow(node);
        EXPECT_NE(mesh, nullptr);
        if (!mesh) return;
        for (u32 b = 0; b < mesh->getMesh()->getMeshBufferCount(); ++b) {
            const scene::IMeshBuffer& buffer = *mesh->getMesh()->getMeshBuffer(b);
            const u32 base = static_cast<u32>(Points.size());
            for (const auto& p : readStream(buffer, video::EVA_POSITION)) Points.push_back({p[0], p[1], p[2]});
            const std::vector<u32> indices = readIndices(buffer);
            for (size_t k = 0; k + 2 < indices.size(); k += 3)
                Triangles.push_back({base + indices[k], base + indices[k + 1], base + indices[k + 2]});
        }
    }

    // The height of the drawn ground straight under (or over) the point, or NaN where none is drawn.
    float heightAt(float x, float z) const {
        for (const auto& t : Triangles) {
            const core::vector3df &a = Points[t[0]], &b = Points[t[1]], &c = Points[t[2]];
            if (x < std::min({a.X, b.X, c.X}) || x > std::max({a.X, b.X, c.X}) || z < std::min({a.Z, b.Z, c.Z}) ||
                z > std::max({a.Z, b.Z, c.Z}))
                continue;
            const float det = (b.X - a.X) * (c.Z - a.Z) - (c.X - a.X) * (b.Z - a.Z);
            if (det == 0.f) continue;
            const float u = ((x - a.X) * (c.Z - a.Z) - (c.X - a.X) * (z - a.Z)) / det;
            const float v = ((b.X - a.X) * (z - a.Z) - (x - a.X) * (b.Z - a.Z)) / det;
            if (u < -1e-4f || v < -1e-4f || u + v > 1.f + 1e-4f) continue;
            return a.Y + u * (b.Y - a.Y) + v * (c.Y - a.Y);
        }
        return NAN;
    }
};

} // namespace

// The drawn ground is the ground a car lands on, left out only where the floor hides it from every
// camera: it stays under the floor's edges, beside the floor and under the whole floor around the
// barriers' openings (where a car beside the floor can look under it), and is gone under the middle
// of the floor elsewhere.
TEST_F(SampleTrack, TheDrawnGroundIsTheGroundButUnderTheMiddleOfTheFloor) {
    const boost::intrusive_ptr<scene::CTriangleSelector> ground = selector("Collision_Ground");
    const DrawnGround drawn(Track->getSceneNodeFromName("terrain"));
    ASSERT_FALSE(drawn.Triangles.empty());
    const qxtools::track::TrackLayout& L = *s_layout;
    const double F = L.FloorHalf;
    int cut = 0, walledRows = 0, openRows = 0;
    for (uint32_t i = 0; i < L.N; i += 3) {
        bool nearOpening = false;
        for (uint32_t k = 0; k <= 2 * qxtools::track::kGroundKeptRowsAroundOpening; ++k) {
            const uint32_t row = (i + L.N - qxtools::track::kGroundKeptRowsAroundOpening + k) % L.N;
            if (L.WallOpen[0][row] || L.WallOpen[1][row]) nearOpening = true;
        }
        (nearOpening ? openRows : walledRows) += 1;
        for (const double lateral : {-(F + 2000), -(F + 200), -(F - 100), 0.0, F - 100, F + 200, F + 2000}) {
            const qxtools::track::Vec3 p = L.floorPoint(i, lateral);
            const float x = static_cast<float>(p.x), z = static_cast<float>(p.z);
            const float drawnHeight = drawn.heightAt(x, z);
            const bool shown = nearOpening || std::fabs(lateral) > F - qxtools::track::kGroundKeptInsideEdge;
            if (std::isnan(drawnHeight)) {
                EXPECT_FALSE(shown) << "no ground drawn at point " << i << " lateral " << lateral;
                if (lateral == 0.0) ++cut;
                continue;
            }
            const float height = floorHeight(*ground, core::vector3df(x, static_cast<float>(p.y), z));
            ASSERT_FALSE(std::isnan(height)) << i << " " << lateral;
            EXPECT_NEAR(drawnHeight, height, 0.5f) << "point " << i << " lateral " << lateral;
        }
    }
    EXPECT_GT(openRows, 0);
    EXPECT_GT(cut, walledRows * 9 / 10);
}

// Every side of a drawn ground triangle is shared with the triangle beside it (no vertex lies
// inside another triangle's side, which would open cracks the sky shows through), but at the
// grid's border and where the ground is left out under the floor.
TEST_F(SampleTrack, TheDrawnGroundHasNoCracksWhereItShows) {
    const DrawnGround drawn(Track->getSceneNodeFromName("terrain"));
    ASSERT_FALSE(drawn.Triangles.empty());
    const qxtools::track::TrackLayout& L = *s_layout;
    float x0 = 1e30f, x1 = -1e30f, z0 = 1e30f, z1 = -1e30f;
    for (const core::vector3df& p : drawn.Points) {
        x0 = std::min(x0, p.X);
        x1 = std::max(x1, p.X);
        z0 = std::min(z0, p.Z);
        z1 = std::max(z1, p.Z);
    }
    std::map<std::pair<u32, u32>, int> sides;
    for (const auto& t : drawn.Triangles)
        for (int k = 0; k < 3; ++k) ++sides[std::minmax(t[k], t[(k + 1) % 3])];
    const auto hiddenOrBorder = [&](const core::vector3df& p) {
        if (p.X == x0 || p.X == x1 || p.Z == z0 || p.Z == z1) return true;
        double distance = 0;
        L.nearestCentre({p.X, 0, p.Z}, &distance);
        return distance < L.FloorHalf;
    };
    int open = 0;
    for (const auto& [side, uses] : sides) {
        EXPECT_LE(uses, 2);
        if (uses == 2) continue;
        ++open;
        const core::vector3df &a = drawn.Points[side.first], &b = drawn.Points[side.second];
        EXPECT_TRUE(hiddenOrBorder(a) && hiddenOrBorder(b) && hiddenOrBorder((a + b) / 2.f))
            << "an open side from " << a.X << " " << a.Z << " to " << b.X << " " << b.Z;
    }
    // The ground is cut out under the floor, so it has open sides there.
    EXPECT_GT(open, static_cast<int>(L.N));
}

TEST_F(SampleTrack, SceneFilesHoldTheNodesTheTrackLoaderLooksFor) {
    std::set<std::string> top;
    for (scene::ISceneNode* child : Track->getChildren()) top.insert(child->getName());
    for (const char* name : {"track_road_00", "track_verge_00", "track_kerb_00", "track_wall_00", "terrain", "trees",
                             "start_gantry", "killzone_water", "shortcut_road", "LOD_low", "track_sun",
                             "lamp_dynamiclight_00", "CENTER_ROUTE", "camera_customspline", "start0_customspline",
                             "start5_customspline", "traffic_1", "traffic_2", "shortcut_customspline"})
        EXPECT_TRUE(top.count(name)) << name;
    // Every graphics child but the sun holds its mesh below it.
    for (scene::ISceneNode* child : Track->getChildren())
        if (std::string(child->getName()) != "track_sun") EXPECT_NE(meshNodeBelow(child), nullptr) << child->getName();
    EXPECT_EQ(meshNodeBelow(Track->getSceneNodeFromName("track_sun")), nullptr);
    EXPECT_GT(Track->getSceneNodeFromName("track_sun")->getPosition().Y, 10000.f);

    // "_road" meshes carry the road texture of the road texture table.
    collada::CColladaDatabase database(
        collada::CResFile::loadFromMemory(s_track->file("Alps.bdae")->data(), s_track->file("Alps.bdae")->size(), "a.bdae", 0));
    std::set<std::string> files;
    for (u32 i = 0; i < database.getImageCount(); ++i) files.insert(database.getImage(i)->File);
    EXPECT_TRUE(files.count("Alps_Quorvex.tga"));
    for (scene::ISceneNode* child : Track->getChildren()) {
        if (std::string(child->getName()).find("_road") == std::string::npos) continue;
        const scene::IMesh& mesh = *meshNodeBelow(child)->getMesh();
        for (u32 b = 0; b < mesh.getMeshBufferCount(); ++b) {
            const std::string material = materialName(mesh, b);
            EXPECT_TRUE(material == "road" || material == "road_section") << child->getName() << " " << material;
        }
    }

    std::set<std::string> collision;
    for (scene::ISceneNode* child : Collision->getChildren()) collision.insert(child->getName());
    EXPECT_EQ(collision, (std::set<std::string>{"Collision_Floor", "Collision_Wall", "Collision_Ground",
                                                "CollisionFloor_shortcut", "CollisionWall_shortcut_gate"}));
    // The shortcut floor names its side route, which the track scene carries.
    EXPECT_STREQ(Collision->getSceneNodeFromName("CollisionFloor_shortcut")->getSourceText(), "shortcut_customspline");

    collada::CRootSceneNode* nitro = load(*s_track->file("AlpsNitroLine.bdae"), "AlpsNitroLine.bdae");
    ASSERT_TRUE(nitro);
    EXPECT_NE(meshNodeBelow(nitro->getSceneNodeFromName("NitroLine")), nullptr);

    const std::string& extraBytes = *s_track->file("AlpsExtra.bdae");
    collada::CColladaDatabase extra(collada::CResFile::loadFromMemory(extraBytes.data(), extraBytes.size(), "e.bdae", 0));
    boost::intrusive_ptr<collada::CRootSceneNode> extraRoot = extra.buildScene(Driver);
    ASSERT_TRUE(extraRoot);
    int skies = 0;
    for (scene::ISceneNode* child : extraRoot->getChildren())
        if (std::string(child->getName()).find("_skybox") != std::string::npos && meshNodeBelow(child)) ++skies;
    EXPECT_EQ(skies, 1);
    ASSERT_EQ(extra.getAnimationClipCount(), 2u);
    EXPECT_EQ(extra.getAnimationClip(0)->Id, "spin");
    // The track preview's camera and clip.
    EXPECT_EQ(extra.getAnimationClip(1)->Id, "trackpreview");
    scene::ISceneNode* preview = extraRoot->getSceneNodeFromName("PreviewCam_node");
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getType(), scene::makeSceneNodeType('d', 'a', 'e', 'c'));
    ASSERT_GE(extra.getAnimationChannelCount(), 1u);
    EXPECT_NE(extraRoot->getSceneNodeFromName(extra.getAnimationChannel(0)->Target.c_str()), nullptr);
    EXPECT_TRUE(extra.buildAnimator());
}

TEST_F(SampleTrack, NavigationLinesAreOneLineStripEach) {
    const Line centre = line("CENTER_ROUTE");
    EXPECT_EQ(centre.Points.size(), s_track->Stats.CentrePoints);
    EXPECT_GT(line("camera_customspline").Points.size(), 10u);
    for (int k = 0; k < 6; ++k) EXPECT_GE(line("start" + std::to_string(k) + "_customspline").Points.size(), 2u);
    const Line route = line("shortcut_customspline");
    EXPECT_GT(route.Points.size(), 4u);
    // The side route leaves the centre route and comes back to it.
    float leave = 1e9f, rejoin = 1e9f;
    for (const auto& p : centre.Points) {
        leave = std::min(leave, horizontal(p, route.Points.front()));
        rejoin = std::min(rejoin, horizontal(p, route.Points.back()));
    }
    EXPECT_LT(leave, 2 * s_halfWidth);
    EXPECT_LT(rejoin, 2 * s_halfWidth);
    float farthest = 0;
    for (const auto& q : route.Points) {
        float nearest = 1e9f;
        for (const auto& p : centre.Points) nearest = std::min(nearest, horizontal(p, q));
        farthest = std::max(farthest, nearest);
    }
    EXPECT_GT(farthest, 2 * s_halfWidth);
}

TEST_F(SampleTrack, CentreRouteLiesOnTheFloor) {
    auto floor = selector("Collision_Floor");
    const Line centre = line("CENTER_ROUTE");
    ASSERT_FALSE(centre.Points.empty());
    for (size_t i = 0; i < centre.Points.size(); ++i) {
        const float h = floorHeight(*floor, centre.Points[i]);
        ASSERT_FALSE(std::isnan(h)) << "no floor under centre point " << i;
        EXPECT_NEAR(h, centre.Points[i].Y, 1.f) << "centre point " << i;
    }
}

TEST_F(SampleTrack, StartLinesBeginBehindPointZeroOnTheRoad) {
    auto floor = selector("Collision_Floor");
    const Line centre = line("CENTER_ROUTE");
    const size_t n = centre.Points.size();
    for (int k = 0; k < 6; ++k) {
        const Line start = line("start" + std::to_string(k) + "_customspline");
        ASSERT_GE(start.Points.size(), 2u);
        const core::vector3df first = start.Points[0];
        size_t nearest = 0;
        for (size_t i = 0; i < n; ++i)
            if (horizontal(centre.Points[i], first) < horizontal(centre.Points[nearest], first)) nearest = i;
        // behind point 0: among the last points of the lap, on the road, facing the driving direction
        EXPECT_GT(nearest, n * 9 / 10) << start.Name;
        EXPECT_LT(horizontal(centre.Points[nearest], first), s_halfWidth) << start.Name;
        EXPECT_NEAR(floorHeight(*floor, first), first.Y, 1.f) << start.Name;
        const core::vector3df heading = start.Points[1] - start.Points[0];
        const core::vector3df drive = centre.Points[(nearest + 1) % n] - centre.Points[nearest];
        EXPECT_GT(heading.dotProduct(drive) / (heading.getLength() * drive.getLength()), 0.95f) << start.Name;
    }
    // a staggered grid: each line starts further back than the one before
    for (int k = 1; k < 6; ++k)
        EXPECT_GT(horizontal(line("start" + std::to_string(k) + "_customspline").Points[0], centre.Points[0]),
                  horizontal(line("start" + std::to_string(k - 1) + "_customspline").Points[0], centre.Points[0]));
}

TEST_F(SampleTrack, TrafficPointsLieOverTheRoad) {
    const Line centre = line("CENTER_ROUTE");
    const std::vector<Line> traffic = linesContaining("traffic_");
    ASSERT_GE(traffic.size(), 2u);
    int closed = 0, open = 0;
    for (const Line& t : traffic) {
        for (const auto& q : t.Points) {
            float nearest = 1e9f;
            for (const auto& p : centre.Points) nearest = std::min(nearest, (p - q).getLength());
            EXPECT_LE(nearest, s_halfWidth) << t.Name;
        }
        (t.Points.front() - t.Points.back()).getLengthSQ() > 1e6f ? ++open : ++closed;
    }
    EXPECT_GE(closed, 1);
    EXPECT_GE(open, 1);
}

TEST_F(SampleTrack, NoWallCrossesTheCentreRoute) {
    const Line centre = line("CENTER_ROUTE");
    for (const char* walls : {"Collision_Wall", "CollisionWall_shortcut_gate"}) {
        auto wall = selector(walls);
        std::vector<core::triangle3df> hits(16);
        for (size_t i = 0; i < centre.Points.size(); ++i) {
            const core::vector3df lift(0.f, 50.f, 0.f);
            s32 count = 0;
            wall->getTriangles(hits.data(), 16, count,
                               core::line3df(centre.Points[i] + lift, centre.Points[(i + 1) % centre.Points.size()] + lift));
            EXPECT_EQ(count, 0) << walls << " across centre segment " << i;
        }
    }
}

TEST_F(SampleTrack, WallsFaceTheRoad) {
    // The collision code takes a wall's normal as (C - A) x (B - A) of its stored corners, which
    // are the mesh's in reverse order, and counts a hit from the side that normal points to.
    auto wall = selector("Collision_Wall");
    const Line centre = line("CENTER_ROUTE");
    const auto& triangles = wall->getStoredTriangles();
    (void)s_spacing;
    ASSERT_GT(triangles.size(), 0u);
    int checked = 0;
    for (const core::triangle3df& t : triangles) {
        const core::vector3df middle = (t.pointA + t.pointB + t.pointC) / 3.f;
        const core::vector3df normal = (t.pointC - t.pointA).crossProduct(t.pointB - t.pointA);
        // the foot of the triangle on the centre route
        core::vector3df foot;
        float distance = 1e30f;
        const size_t count = centre.Points.size();
        for (size_t i = 0; i < count; ++i) {
            const core::vector3df a = centre.Points[i], b = centre.Points[(i + 1) % count];
            const float dx = b.X - a.X, dz = b.Z - a.Z;
            const float t = std::clamp(((middle.X - a.X) * dx + (middle.Z - a.Z) * dz) / (dx * dx + dz * dz), 0.f, 1.f);
            const core::vector3df p(a.X + dx * t, middle.Y, a.Z + dz * t);
            if (horizontal(p, middle) < distance) {
                distance = horizontal(p, middle);
                foot = p;
            }
        }
        // the main wall stands at the floor's edge; the shortcut's walls lie further out
        if (distance > s_floorHalf + 15.f) continue;
        const core::vector3df toRoad = foot - middle;
        EXPECT_GT(normal.dotProduct(toRoad), 0.f);
        ++checked;
    }
    EXPECT_GT(checked, 1000);
}

// The drivers' lanes are closed by a level probe from the lane a lane's width towards the barrier
// (docs/track-world.md): from the verge such a probe meets the wall wherever one stands, also where
// the banked floor rises to the wall's foot.
TEST_F(SampleTrack, ALevelProbeFromTheVergeMeetsTheBarrier) {
    auto floor = selector("Collision_Floor");
    auto wall = selector("Collision_Wall");
    const qxtools::track::TrackLayout& L = *s_layout;
    constexpr float kProbe = 250.f, kInside = 200.f; // a lane's width, from this far inside the floor's edge
    std::vector<core::triangle3df> hits(64);
    int probes = 0, met = 0, risingFoot = 0;
    for (uint32_t k = 0; k < L.N; ++k) {
        for (const int side : {-1, 1}) {
            if (L.WallOpen[L.sideIndex(side)][k]) continue;
            // Halfway between rows k and k + 1 of the floor.
            const auto at = [&](double lateral) {
                const qxtools::track::Vec3 a = L.rowPoint(k, lateral), b = L.rowPoint(k + 1, lateral);
                return core::vector3df(static_cast<float>(a.x + b.x) / 2, static_cast<float>(a.y + b.y) / 2,
                                       static_cast<float>(a.z + b.z) / 2);
            };
            core::vector3df from = at(side * (L.FloorHalf - kInside));
            const float height = floorHeight(*floor, from);
            ASSERT_FALSE(std::isnan(height)) << "row " << k;
            from.Y = height;
            core::vector3df out = at(side * L.FloorHalf) - at(side * (L.FloorHalf - kInside));
            out.Y = 0.f;
            out.normalize();
            const core::line3df probe(from, from + out * kProbe);
            if (at(side * L.FloorHalf).Y > height) ++risingFoot;
            s32 count = 0;
            wall->getTriangles(hits.data(), 64, count, probe);
            bool hit = false;
            for (s32 t = 0; t < count && !hit; ++t) {
                core::vector3df point;
                hit = hits[t].getIntersectionWithLimitedLine(probe, point);
            }
            ++probes;
            if (hit) ++met;
            else ADD_FAILURE() << "row " << k << " side " << side << ": the probe passes the barrier";
            if (probes - met > 5) return;
        }
    }
    EXPECT_GT(probes, static_cast<int>(L.N));
    // The banking raises the floor towards the wall on many rows.
    EXPECT_GT(risingFoot, probes / 10);
    EXPECT_EQ(met, probes);
}

TEST_F(SampleTrack, FloorMaterialsAreSurfacesAndEveryVertexHasAColour) {
    std::set<std::string> seen;
    for (const char* name : {"Collision_Floor", "CollisionFloor_shortcut"}) {
        const scene::IMesh& mesh = *meshNodeBelow(Collision->getSceneNodeFromName(name))->getMesh();
        for (u32 b = 0; b < mesh.getMeshBufferCount(); ++b) {
            const std::string material = materialName(mesh, b);
            EXPECT_TRUE(material == "quorvex" || ::track::FindSurface(material.c_str()) > 0) << material;
            seen.insert(material);
            const boost::intrusive_ptr<scene::IMeshBuffer> buffer = mesh.getMeshBuffer(b);
            const auto colours = readStream(*buffer, video::EVA_COLOR0);
            ASSERT_EQ(colours.size(), buffer->getVertexStreams()->getVertexCount()) << material;
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"quorvex", "apron", "grass", "gravel", "killzone"}));
    // light and shade: the floor's colours are not all one
    const scene::IMesh& floor = *meshNodeBelow(Collision->getSceneNodeFromName("Collision_Floor"))->getMesh();
    std::set<float> levels;
    for (const auto& c : readStream(*floor.getMeshBuffer(0), video::EVA_COLOR0)) levels.insert(c[0]);
    EXPECT_GT(levels.size(), 20u);
    EXPECT_GT(*levels.rbegin() - *levels.begin(), 60.f);
}

} // namespace track_geometry_test
