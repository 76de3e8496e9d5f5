// The collision world and the navigation lines on the generated benchmark track:
// - the collision queries of one race frame for 13 car boxes spread along the road (the floor
//   under each box's wheels, the body's contact pass, the push-out from the walls, one camera wall
//   line and one sun line), on the full track and on a quarter-size one, against the same queries
//   over the engine's flat selectors;
// - the nearest segment and the traffic-line distance (each traffic car pays it every frame) on a
//   2000-point loop, through the line's point grid against the plain scan;
// - loading: the world's construction and the building of the lines.
#include "collada/CColladaDatabase.h"
#include "collada/CMeshSceneNode.h"
#include "collada/CResFile.h"
#include "collada/CResFileManager.h"
#include "collada/CRootSceneNode.h"
#include "scene/CTriangleSelector.h"
#include "track/CollisionWorld.h"
#include "track/NavLineManager.h"
#include "track/TrackGenerator.h"
#include "video/CNullDriver.h"
#include "zorvikCleanup.h"

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zorvik;
using core::vector3df;

video::CNullDriver* driver() {
    static video::CNullDriver* d = [] {
        initCleanupCallbacks();
        new collada::CResFileManager(nullptr);
        return new video::CNullDriver(nullptr, core::dimension2di(64, 64));
    }();
    return d;
}

// The benchmark track's description with its size changed: the number of centre points and the
// loop's radius.
struct Size {
    int points;
    int radius;
};

// A generated track with its scene files loaded, its lines loaded and built, and its world.
struct WorldTrack {
    qxtools::track::GeneratedTrack Files;
    std::unique_ptr<collada::CColladaDatabase> TrackDatabase, CollisionDatabase;
    boost::intrusive_ptr<collada::CRootSceneNode> Track;
    std::unique_ptr<NavLineManager> Lines;
    std::unique_ptr<CollisionWorld> World;
    // The flat engine selectors over the same meshes.
    boost::intrusive_ptr<scene::CTriangleSelector> FlatFloor, FlatWall, FlatSky;
    std::string Error;

    explicit WorldTrack(const Size& size) {
        std::ifstream in(std::string(QX_TRACKS_DIR) + "/Benchmark.json");
        Json::Value source;
        std::string errors;
        Json::CharReaderBuilder reader;
        if (!Json::parseFromStream(reader, in, &source, &errors)) {
            Error = "Benchmark.json: " + errors;
            return;
        }
        source["points"] = size.points;
        source["shape"]["radius"] = size.radius;
        qxtools::track::TrackDescription description;
        if (!qxtools::track::parseTrackDescription(source, "Benchmark", QX_TRACKS_DIR, description, &Error) ||
            !qxtools::track::generateTrack(description, Files, &Error))
            return;
        TrackDatabase = database("Benchmark.bdae");
        CollisionDatabase = database("BenchmarkCol.bdae");
        if (!TrackDatabase || !CollisionDatabase) return;
        Track = TrackDatabase->buildScene(driver());
        Lines = std::make_unique<NavLineManager>();
        if (!Lines->Load(Track.get())) {
            Error = "no centre route";
            return;
        }
        boost::intrusive_ptr<collada::CRootSceneNode> collision = CollisionDatabase->buildScene(driver());
        FlatFloor = flat(collision.get(), "Collision_Floor");
        FlatWall = flat(collision.get(), "Collision_Wall");
        FlatSky = flat(Track.get(), "LOD_low");
        collision->grab(); // the world takes it over
        NavLineManager* lines = Lines.get();
        World = std::make_unique<CollisionWorld>(collision.get(), Track.get(),
                                                 [lines](const char* name) { return lines->FindLineByName(name); });
        Lines->BuildLines(World.get());
    }

    std::unique_ptr<collada::CColladaDatabase> database(const std::string& name) {
        const std::string* bytes = Files.file(name);
        if (!bytes) {
            Error = "no " + name;
            return nullptr;
        }
        auto db = std::make_unique<collada::CColladaDatabase>(
            collada::CResFile::loadFromMemory(bytes->data(), bytes->size(), name.c_str(), 0));
        if (!db->isValid()) {
            Error = name + " does not load";
            return nullptr;
        }
        return db;
    }

    static boost::intrusive_ptr<scene::CTriangleSelector> flat(scene::ISceneNode* root, const char* name) {
        scene::ISceneNode* group = root->getSceneNodeFromName(name);
        auto* node = static_cast<collada::CMeshSceneNode*>(
            group ? group->getSceneNodeFromType(collada::CMeshSceneNode::Type) : nullptr);
        if (!node) return nullptr;
        return boost::intrusive_ptr<scene::CTriangleSelector>(new scene::CTriangleSelector(node->getMesh(), root, false),
                                                              false);
    }
};

WorldTrack& worldTrack(const Size& size) {
    static std::map<std::pair<int, int>, WorldTrack*> tracks;
    WorldTrack*& t = tracks[{size.points, size.radius}];
    if (!t) t = new WorldTrack(size);
    return *t;
}

constexpr Size kFull{4000, 90000};
constexpr Size kQuarter{1000, 22500};
constexpr Size kLoop2000{2000, 90000};

bool ready(benchmark::State& state, const WorldTrack& t) {
    if (!t.Error.empty()) state.SkipWithError(t.Error.c_str());
    return t.Error.empty();
}

// 13 car bodies evenly along the centre route, alternately left, centred, right and touching the
// right wall (the floor's edge, 14 m out), each turned along the route.
std::vector<PhysicsBody> carsAlongTheRoad(const WorldTrack& t) {
    const NavLine& centre = *t.Lines->lines[0];
    std::vector<PhysicsBody> cars(13);
    const float laterals[4] = {-400.f, 0.f, 400.f, 1340.f};
    for (int c = 0; c < 13; ++c) {
        int32_t i = c * centre.pointCount / 13 + 1;
        vector3df p = centre.points[i];
        t.Lines->AdvanceAlongLine(0, i, p, 0.f, laterals[c % 4]);
        const vector3df d = t.Lines->GetSegmentVectorXZ(0, i);
        PhysicsBody& body = cars[static_cast<size_t>(c)];
        body.m_box.SetBodyExtents(220.f, 200.f, 90.f, 90.f, 130.f);
        body.m_box.SetReferenceExtents(150.f, 140.f, 80.f, 80.f);
        vector3df angles(0.f, std::atan2(d.X, d.Z), 0.f);
        body.WrapAngles(angles, true);
        body.SetPosition(p);
        body.m_box.SetPosition(p);
        body.m_box.Update();
        t.World->ProbeFloorPoints(body.m_box, true, false, false);
    }
    return cars;
}

const vector3df kSun(80000.f, 50000.f, 80000.f);

// The chase camera behind car 0.
vector3df cameraBehind(const PhysicsBody& car) {
    return car.m_position + vector3df(0.f, 300.f, 0.f) - car.ToWorld({0.f, 0.f, 700.f});
}

// One race frame's collision queries through the collision world; the contacts found.
int64_t worldFrame(WorldTrack& t, std::vector<PhysicsBody>& cars) {
    int64_t contacts = 0;
    for (PhysicsBody& car : cars) {
        t.World->ProbeFloorPoints(car.m_box, true, false, false);
        WallContact contact;
        bool onGround = false, hitWall = false;
        t.World->CollideBody(car, contact, onGround, hitWall);
        contacts += t.World->CollideBoxWithWalls(car.m_box, contact, 0) ? 1 : 0;
    }
    const vector3df camera = cameraBehind(cars[0]);
    WallLineHit hit;
    contacts += t.World->TestWallLine(core::line3df(cars[0].m_position + vector3df(0.f, 150.f, 0.f), camera), hit,
                                      false);
    contacts += t.World->IsLineBlocked(camera, kSun);
    return contacts;
}

// The same queries over the engine's flat selectors: every cast and box tests every triangle.
int64_t flatFrame(WorldTrack& t, std::vector<PhysicsBody>& cars) {
    core::triangle3df triangles[100];
    int64_t contacts = 0;
    for (PhysicsBody& car : cars) {
        car.m_box.Update();
        for (vector3df& point : car.m_box.m_referencePoints) {
            const core::line3df cast(point.X, point.Y + 500.f, point.Z, point.X, point.Y - 10000.f, point.Z);
            s32 count = 0;
            t.FlatFloor->getTriangles(triangles, 100, count, cast);
            for (s32 k = 0; k < count; ++k) {
                vector3df h;
                if (triangles[k].getIntersectionWithLimitedLine(cast, h) && h.Y > cast.end.Y) point.Y = h.Y;
            }
        }
        s32 count = 0;
        t.FlatWall->getTriangles(triangles, 100, count, car.m_box.m_bounds);
        WallContact contact;
        t.World->CollideBoxWithTriangles(triangles, count, car.m_box, contact, false, 1.f);
        contacts += t.World->CollideBoxWithTriangles(triangles, count, car.m_box, contact, true, 1.f) ? 1 : 0;
    }
    const vector3df camera = cameraBehind(cars[0]);
    s32 count = 0;
    t.FlatWall->getTriangles(triangles, 100, count, core::line3df(cars[0].m_position, camera));
    contacts += count;
    t.FlatSky->getTriangles(triangles, 50, count, core::line3df(camera, kSun));
    return contacts + count;
}

void BM_RaceFrameQueries(benchmark::State& state, Size size, bool flat) {
    WorldTrack& t = worldTrack(size);
    if (!ready(state, t)) return;
    if (flat && (!t.FlatFloor || !t.FlatWall || !t.FlatSky)) {
        state.SkipWithError("no flat selectors");
        return;
    }
    const std::vector<PhysicsBody> start = carsAlongTheRoad(t);
    int64_t contacts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<PhysicsBody> cars = start;
        state.ResumeTiming();
        contacts = flat ? flatFrame(t, cars) : worldFrame(t, cars);
        benchmark::DoNotOptimize(contacts);
    }
    state.counters["wall_contacts"] = static_cast<double>(contacts);
    state.counters["floor_triangles"] = t.World->GetFloors()[0].selector->getTriangleCount();
}

// Positions where traffic and racing cars drive: near centre points, up to 12 m to either side.
std::vector<vector3df> positionsNearTheRoute(const WorldTrack& t, size_t n) {
    const NavLine& centre = *t.Lines->lines[0];
    std::mt19937 rng(2000);
    std::uniform_int_distribution<int32_t> point(0, centre.pointCount - 1);
    std::uniform_real_distribution<float> side(-1200.f, 1200.f);
    std::vector<vector3df> out;
    for (size_t k = 0; k < n; ++k) {
        int32_t i = point(rng);
        vector3df p = centre.points[i];
        out.push_back(t.Lines->AdvanceAlongLine(0, i, p, 0.f, side(rng)));
    }
    return out;
}

void BM_FindNearestSegment(benchmark::State& state, bool grid) {
    WorldTrack& t = worldTrack(kLoop2000);
    if (!ready(state, t)) return;
    const std::vector<vector3df> positions = positionsNearTheRoute(t, 1000);
    int64_t sum = 0;
    for (auto _ : state) {
        for (const vector3df& p : positions)
            sum += grid ? t.Lines->FindNearestSegment(0, p).end : t.Lines->FindNearestSegmentLinear(0, p).end;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(positions.size()));
    state.counters["points"] = t.Lines->lines[0]->pointCount;
}

// GetDistanceAlongLine on the first traffic line: the centre route's nearest segment each call.
// Without the grid the centre route falls back to the plain scan.
void BM_TrafficDistanceAlongLine(benchmark::State& state, bool grid) {
    WorldTrack& t = worldTrack(kLoop2000);
    if (!ready(state, t)) return;
    const int32_t traffic = t.Lines->FindLineByName("traffic_1");
    if (traffic < 0) {
        state.SkipWithError("no traffic line");
        return;
    }
    NavLine& centre = *t.Lines->lines[0];
    const NavPointGrid kept = centre.pointGrid;
    if (!grid) centre.pointGrid = NavPointGrid();
    const NavLine& line = *t.Lines->lines[traffic];
    std::vector<std::pair<int32_t, vector3df>> cars;
    for (int32_t i = 1; i < line.pointCount; i += line.pointCount / 7 + 1) cars.push_back({i, line.points[i]});
    double sum = 0.0;
    for (auto _ : state) {
        for (auto& [i, p] : cars) {
            vector3df at = p;
            sum += t.Lines->GetDistanceAlongLine(traffic, i, at);
        }
        benchmark::DoNotOptimize(sum);
    }
    centre.pointGrid = kept;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cars.size()));
}

// The load step: the world's construction from a fresh collision scene, then building the lines.
void BM_LoadWorldAndLines(benchmark::State& state) {
    WorldTrack& t = worldTrack(kFull);
    if (!ready(state, t)) return;
    for (auto _ : state) {
        state.PauseTiming();
        boost::intrusive_ptr<collada::CRootSceneNode> track = t.TrackDatabase->buildScene(driver());
        boost::intrusive_ptr<collada::CRootSceneNode> collision = t.CollisionDatabase->buildScene(driver());
        auto lines = std::make_unique<NavLineManager>();
        lines->Load(track.get());
        collision->grab();
        NavLineManager* l = lines.get();
        state.ResumeTiming();
        auto world = std::make_unique<CollisionWorld>(collision.get(), track.get(),
                                                      [l](const char* name) { return l->FindLineByName(name); });
        lines->BuildLines(world.get());
        benchmark::DoNotOptimize(lines->lines[0]->lanes[0].data());
        state.PauseTiming();
        world.reset();
        lines.reset();
        state.ResumeTiming();
    }
}

BENCHMARK_CAPTURE(BM_RaceFrameQueries, Full, kFull, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RaceFrameQueries, Quarter, kQuarter, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RaceFrameQueries, FlatFull, kFull, true)->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RaceFrameQueries, FlatQuarter, kQuarter, true)->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FindNearestSegment, Grid, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindNearestSegment, PlainScan, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TrafficDistanceAlongLine, Grid, true)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_TrafficDistanceAlongLine, PlainScan, false)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_LoadWorldAndLines)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
