// The ear-clipping triangulator: outlines, holes, touching outlines and degenerate input.
#include "ShapeTestSupport.h"

#include "swfplayer/triangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace ear_clip_test {

using namespace swfplayer;
using shapetest::area_of;
using shapetest::cover_count;
using shapetest::triangle;

namespace {

// Converts the paths to the library's arrays and cuts the flat result into triangles of six
// floats, x and y for three corners. With no paths the count passed is 0.
std::vector<triangle> triangulate(const std::vector<std::vector<float>>& paths) {
    std::vector<array<float>> in(paths.size());
    for (std::size_t i = 0; i < paths.size(); i++)
        for (float v : paths[i]) in[i].push_back(v);
    array<float> out;
    triangulate_paths(&out, static_cast<int>(in.size()), in.data());
    EXPECT_EQ(out.size() % 6, 0);
    std::vector<triangle> tris;
    for (int i = 0; i + 5 < out.size(); i += 6) {
        triangle t;
        for (int k = 0; k < 3; k++) {
            t.x[k] = out[i + 2 * k];
            t.y[k] = out[i + 2 * k + 1];
        }
        tris.push_back(t);
    }
    return tris;
}

// Counts only triangles with a positive area. Slivers from repeated or collinear points may be in
// the output, so the expected counts do not depend on them.
std::size_t non_degenerate(const std::vector<triangle>& tris) {
    std::size_t n = 0;
    for (const triangle& t : tris)
        if (area_of({t}) > 0) n++;
    return n;
}

} // namespace

TEST(EarClip, Table) {
    const std::vector<float> square = {0, 0, 10, 0, 10, 10, 0, 10};
    // A covered value of 1 means exactly one triangle holds the point, so overlapping triangles
    // fail the check just as gaps do.
    struct probe {
        float x, y;
        int covered;
    };
    struct row {
        const char* name;
        std::vector<std::vector<float>> paths;
        std::size_t triangles; // non-degenerate ones
        double area;
        std::vector<probe> probes;
    };
    // Winding matters: the same square listed the other way gives nothing, and a hole runs against
    // its outline. For the hole row the area is 100 - 4 * 4 = 84. Joining the hole to the outline
    // repeats two points, so 4 + 4 + 2 = 10 corners give 10 - 2 = 8 triangles.
    const row rows[] = {
        {"square", {square}, 2, 100, {{2, 3, 1}, {8, 7, 1}, {11, 5, 0}}},
        {"square listed the other way", {{0, 0, 0, 10, 10, 10, 10, 0}}, 0, 0, {}},
        {"square with a hole", {square, {3, 3, 3, 7, 7, 7, 7, 3}}, 8, 84, {{1, 2, 1}, {9, 8, 1}, {5, 6, 0}, {4, 6, 0}}},
        {"squares touching at a corner",
         {{0, 0, 10, 0, 10, 10, 20, 10, 20, 20, 10, 20, 10, 10, 0, 10}},
         4,
         200,
         {{3, 4, 1}, {17, 16, 1}, {15, 5, 0}, {5, 15, 0}}},
        {"three collinear points", {{0, 0, 5, 0, 10, 0}}, 0, 0, {}},
        {"a repeated point", {{0, 0, 10, 0, 10, 0, 10, 10, 0, 10}}, 2, 100, {{2, 3, 1}, {8, 7, 1}}},
        {"empty input", {}, 0, 0, {}},
        {"empty paths are skipped", {{}, square, {}}, 2, 100, {{2, 3, 1}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<triangle> tris = triangulate(r.paths);
        EXPECT_EQ(non_degenerate(tris), r.triangles);
        EXPECT_NEAR(area_of(tris), r.area, 1e-6);
        for (const probe& p : r.probes) EXPECT_EQ(cover_count(tris, p.x, p.y), p.covered) << p.x << "," << p.y;
    }
}

TEST(EarClip, ConcaveOutlineAndTwoHoles) {
    // An L shape with two square holes in its arms.
    std::vector<std::vector<float>> paths = {
        {0, 0, 100, 0, 100, 40, 40, 40, 40, 100, 0, 100},
        {10, 10, 10, 30, 30, 30, 30, 10},
        {60, 10, 60, 30, 80, 30, 80, 10},
    };
    std::vector<triangle> tris = triangulate(paths);
    // The arms give 4000 + 2400 and each hole takes away 20 * 20 = 400, which leaves 5600.
    EXPECT_NEAR(area_of(tris), 100 * 40 + 40 * 60 - 2 * 400, 1e-6);
    const float inside[][2] = {{5, 7}, {95, 33}, {33, 95}, {51, 23}, {21, 63}};
    for (const auto& p : inside) EXPECT_EQ(cover_count(tris, p[0], p[1]), 1) << p[0] << "," << p[1];
    // The first two points lie in the holes, the third in the notch of the L and the last beside
    // the shape.
    const float outside[][2] = {{20, 20}, {70, 20}, {70, 70}, {110, 5}};
    for (const auto& p : outside) EXPECT_EQ(cover_count(tris, p[0], p[1]), 0) << p[0] << "," << p[1];
}

TEST(EarClip, CircleOfManyPointsEndsWithItsArea) {
    std::vector<float> circle;
    const int n = 2000;
    for (int i = 0; i < n; i++) {
        const double a = 2 * M_PI * i / n;
        circle.push_back(static_cast<float>(1000 * std::cos(a)));
        circle.push_back(static_cast<float>(1000 * std::sin(a)));
    }
    std::vector<triangle> tris = triangulate({circle});
    // A simple polygon of n corners splits into n - 2 triangles, here 1998, and none of them may
    // collapse although neighbouring points lie close together.
    EXPECT_EQ(non_degenerate(tris), static_cast<std::size_t>(n - 2));
    // The expected value is the area of the polygon, n triangles of r * r * sin(2 pi / n) / 2 with
    // r = 1000, not that of the true circle. The tolerance of 1 absorbs the rounding of the
    // coordinates to float.
    EXPECT_NEAR(area_of(tris), 0.5 * n * 1e6 * std::sin(2 * M_PI / n), 1.0);
}

} // namespace ear_clip_test
