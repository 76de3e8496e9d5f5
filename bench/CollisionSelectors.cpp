// The collision selectors on the generated benchmark track (a 200k-triangle collision floor and a
// 48k-triangle wall): building the floor's octree, vertical floor casts through it against the
// engine's octree selector and the flat selector over the same mesh, and car-sized touching-box
// queries along the road on the wall's quadrant tree against the flat selector.
#include "BenchmarkTrackScene.h"
#include "collada/CMeshSceneNode.h"
#include "scene/COctTreeTriangleSelector.h"
#include "scene/CTriangleSelector.h"
#include "track/CustomOctTreeTriangleSelector.h"
#include "track/QuadTreeTriangleSelector.h"
#include "video/CMaterial.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zorvik;

using benchtrack::meshNodeBelow;

// The benchmark track's collision scene, loaded once; the engine stays up for the whole run.
struct BenchmarkTrack {
    boost::intrusive_ptr<collada::CRootSceneNode> Root;
    boost::intrusive_ptr<scene::IMesh> Floor, Wall;
    scene::ISceneNode* FloorNode = nullptr;
    scene::ISceneNode* WallNode = nullptr;
    // Triangle centres of the road ("quorvex") floor buffers.
    std::vector<core::vector3df> Road;
    // Bottom corners of the wall's triangles: where a car scrapes along it.
    std::vector<core::vector3df> WallFoot;
    std::string Error;

    BenchmarkTrack() {
        Root = benchtrack::loadCollisionScene(QX_TRACKS_DIR, Error);
        if (!Root) return;
        FloorNode = meshNodeBelow(Root->getSceneNodeFromName("Collision_Floor"));
        WallNode = meshNodeBelow(Root->getSceneNodeFromName("Collision_Wall"));
        if (!FloorNode || !WallNode) {
            Error = "no collision floor or wall";
            return;
        }
        Floor = static_cast<collada::CMeshSceneNode*>(FloorNode)->getMesh();
        Wall = static_cast<collada::CMeshSceneNode*>(WallNode)->getMesh();
        // the road's triangles: a selector over the floor keeps their surface kinds
        boost::intrusive_ptr<CustomOctTreeTriangleSelector> all(new CustomOctTreeTriangleSelector(Floor, FloorNode, 1 << 30),
                                                               false);
        for (const TriangleSection& t : all->getTriangleList())
            if (t.surfaceType == 0)
                Road.push_back((t.triangle.pointA + t.triangle.pointB + t.triangle.pointC) / 3.f);
        boost::intrusive_ptr<scene::CTriangleSelector> wall(new scene::CTriangleSelector(Wall, WallNode, true), false);
        for (const core::triangle3df& w : wall->getStoredTriangles()) {
            core::vector3df low = w.pointA;
            for (const core::vector3df* q : {&w.pointB, &w.pointC})
                if (q->Y < low.Y) low = *q;
            WallFoot.push_back(low);
        }
    }
};

BenchmarkTrack& benchmarkTrack() {
    static BenchmarkTrack* track = new BenchmarkTrack();
    return *track;
}

// Points on the road, picked with a fixed seed.
std::vector<core::vector3df> roadPoints(size_t n) {
    const BenchmarkTrack& t = benchmarkTrack();
    std::mt19937 rng(4242);
    std::uniform_int_distribution<size_t> pick(0, t.Road.size() - 1);
    std::vector<core::vector3df> out(n);
    for (core::vector3df& p : out) p = t.Road[pick(rng)];
    return out;
}

bool ready(benchmark::State& state) {
    const BenchmarkTrack& t = benchmarkTrack();
    if (!t.Error.empty()) state.SkipWithError(t.Error.c_str());
    return t.Error.empty();
}

void BM_FloorOctreeBuild(benchmark::State& state) {
    if (!ready(state)) return;
    const BenchmarkTrack& t = benchmarkTrack();
    s32 count = 0;
    for (auto _ : state) {
        boost::intrusive_ptr<CustomOctTreeTriangleSelector> s(new CustomOctTreeTriangleSelector(t.Floor, t.FloorNode, 2),
                                                             false);
        count = s->getTriangleCount();
        benchmark::DoNotOptimize(count);
    }
    state.counters["triangles"] = count;
}

void BM_EngineOctreeBuild(benchmark::State& state) {
    if (!ready(state)) return;
    const BenchmarkTrack& t = benchmarkTrack();
    for (auto _ : state) {
        boost::intrusive_ptr<scene::COctTreeTriangleSelector> s(
            new scene::COctTreeTriangleSelector(t.Floor, t.FloorNode, 2, false), false);
        benchmark::DoNotOptimize(s->getTriangleCount());
    }
}

// Vertical casts from 5 m above to 5 m below road points, as the collision world casts them.
enum class FloorSelector { Custom, EngineOctree, Flat };

template <FloorSelector Kind>
void BM_FloorCasts(benchmark::State& state) {
    if (!ready(state)) return;
    const BenchmarkTrack& t = benchmarkTrack();
    const std::vector<core::vector3df> points = roadPoints(static_cast<size_t>(state.range(0)));
    boost::intrusive_ptr<CustomOctTreeTriangleSelector> custom;
    boost::intrusive_ptr<scene::CTriangleSelector> engine;
    if (Kind == FloorSelector::Custom)
        custom = boost::intrusive_ptr<CustomOctTreeTriangleSelector>(new CustomOctTreeTriangleSelector(t.Floor, t.FloorNode, 2), false);
    else if (Kind == FloorSelector::EngineOctree)
        engine = boost::intrusive_ptr<scene::CTriangleSelector>(new scene::COctTreeTriangleSelector(t.Floor, t.FloorNode, 2, false), false);
    else
        engine = boost::intrusive_ptr<scene::CTriangleSelector>(new scene::CTriangleSelector(t.Floor, t.FloorNode, false), false);
    TriangleSection sections[100];
    core::triangle3df triangles[100];
    s64 hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const core::vector3df& p : points) {
            const core::line3df cast(p.X, p.Y + 500.f, p.Z, p.X, p.Y - 500.f, p.Z);
            s32 count = 0;
            if (custom) custom->getTriangles(sections, 100, count, cast);
            else engine->getTriangles(triangles, 100, count, cast);
            hits += count;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["hits_per_cast"] = static_cast<double>(hits) / static_cast<double>(state.range(0));
}

// Car-sized boxes (4.6 m x 1.6 m high x 4.6 m) against the wall: every other one on the road,
// the others where a car touches the wall.
template <bool QuadTree>
void BM_WallTouchingBoxes(benchmark::State& state) {
    if (!ready(state)) return;
    const BenchmarkTrack& t = benchmarkTrack();
    std::vector<core::vector3df> points = roadPoints(static_cast<size_t>(state.range(0)));
    std::mt19937 rng(77);
    std::uniform_int_distribution<size_t> pick(0, t.WallFoot.size() - 1);
    for (size_t i = 1; i < points.size(); i += 2) points[i] = t.WallFoot[pick(rng)];
    boost::intrusive_ptr<QuadTreeTriangleSelector> quad;
    boost::intrusive_ptr<scene::CTriangleSelector> flat;
    if (QuadTree) quad = boost::intrusive_ptr<QuadTreeTriangleSelector>(new QuadTreeTriangleSelector(t.Wall, t.WallNode, 4), false);
    else flat = boost::intrusive_ptr<scene::CTriangleSelector>(new scene::CTriangleSelector(t.Wall, t.WallNode, false), false);
    std::vector<core::triangle3df> out(512);
    s64 found = 0;
    for (auto _ : state) {
        found = 0;
        for (const core::vector3df& p : points) {
            const core::aabbox3df box(p.X - 230.f, p.Y, p.Z - 230.f, p.X + 230.f, p.Y + 160.f, p.Z + 230.f);
            s32 count = 0;
            if (quad) quad->getTrianglesTouchingBox(out.data(), 512, count, box);
            else flat->getTriangles(out.data(), 512, count, box);
            found += count;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["triangles_per_box"] = static_cast<double>(found) / static_cast<double>(state.range(0));
    state.counters["wall_triangles"] = QuadTree ? quad->getTriangleCount() : flat->getTriangleCount();
}

BENCHMARK(BM_FloorOctreeBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineOctreeBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FloorCasts<FloorSelector::Custom>)->Name("FloorCasts/Custom")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorCasts<FloorSelector::EngineOctree>)->Name("FloorCasts/EngineOctree")->Arg(100000)->Unit(benchmark::kMillisecond);
// the flat selector tests every triangle per cast: fewer casts, compare items per second
BENCHMARK(BM_FloorCasts<FloorSelector::Flat>)->Name("FloorCasts/Flat")->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WallTouchingBoxes<true>)->Name("WallTouchingBoxes/QuadTree")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WallTouchingBoxes<false>)->Name("WallTouchingBoxes/Flat")->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
