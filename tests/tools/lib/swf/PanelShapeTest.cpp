// The writer's menu panels and button faces as records: a rounded border ring around an upright
// gradient, each look's shading and ring, square corners and no border on the stage's edges, and
// sizes the rounding or the records cannot take whole.
#include "swf/SwfShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace panel_shape_test {

using namespace qxtools::swf;

// One closed outline of the records: where it starts, its fills and what its edges are.
struct Contour {
    long long startX = 0, startY = 0, endX = 0, endY = 0;
    long long minX = 0, maxX = 0, minY = 0, maxY = 0;
    int fill0 = -1, fill1 = -1;
    int curves = 0, straights = 0;
    int longestDelta = 0;
};

std::vector<Contour> contours(const Shape& s) {
    std::vector<Contour> out;
    long long x = 0, y = 0;
    int fill0 = -1, fill1 = -1;
    auto widen = [](Contour& c, long long px, long long py) {
        c.minX = std::min(c.minX, px);
        c.maxX = std::max(c.maxX, px);
        c.minY = std::min(c.minY, py);
        c.maxY = std::max(c.maxY, py);
    };
    for (const ShapeRecord& r : s.records) {
        if (r.kind == ShapeRecord::STYLE) {
            if (r.moveTo) {
                x = r.moveTo->first;
                y = r.moveTo->second;
            }
            if (r.fill0) fill0 = *r.fill0;
            if (r.fill1) fill1 = *r.fill1;
            if (r.fill0 || r.fill1) {
                Contour c;
                c.startX = c.endX = c.minX = c.maxX = x;
                c.startY = c.endY = c.minY = c.maxY = y;
                c.fill0 = fill0;
                c.fill1 = fill1;
                out.push_back(c);
            }
            continue;
        }
        EXPECT_FALSE(out.empty()) << "an edge before any style";
        if (out.empty()) continue;
        Contour& c = out.back();
        if (r.kind == ShapeRecord::CURVE) {
            c.curves++;
            widen(c, x + r.dx, y + r.dy);
            x += r.dx + r.adx;
            y += r.dy + r.ady;
            c.longestDelta = std::max({c.longestDelta, std::abs(r.dx), std::abs(r.dy), std::abs(r.adx), std::abs(r.ady)});
        } else {
            c.straights++;
            x += r.dx;
            y += r.dy;
            c.longestDelta = std::max({c.longestDelta, std::abs(r.dx), std::abs(r.dy)});
        }
        widen(c, x, y);
        c.endX = x;
        c.endY = y;
    }
    return out;
}

// The gradient's first and last stop as the fill's matrix puts them on the shape (y of the ends).
void gradientEnds(const FillStyle& f, double* top, double* bottom) {
    *top = f.matrix.rotateSkew0 * -16384 + f.matrix.translateY;
    *bottom = f.matrix.rotateSkew0 * 16384 + f.matrix.translateY;
}

int brightness(const Rgba& c) { return c.r + c.g + c.b; }

TEST(PanelShape, ARoundedRingAroundAnUprightGradientFillsTheWholeSize) {
    const Rgba base{0x20, 0x60, 0xc0, 0xff};
    const Shape s = panelShape(2000, 600, base, PanelLook::Up, 120, 25);
    EXPECT_EQ(s.xMin, 0);
    EXPECT_EQ(s.xMax, 2000);
    EXPECT_EQ(s.yMin, 0);
    EXPECT_EQ(s.yMax, 600);
    ASSERT_EQ(s.fills.size(), 2u);
    EXPECT_EQ(s.fills[0].type, 0x00);
    EXPECT_EQ(s.fills[1].type, 0x10);
    EXPECT_TRUE(s.lines.empty()) << "the border is a filled ring, not a line";

    const std::vector<Contour> c = contours(s);
    ASSERT_EQ(c.size(), 2u);
    // Outside: nothing left of the edges, the ring on their right; inside: the ring left, the
    // gradient right. Both are closed and round every corner with two curves.
    EXPECT_EQ(c[0].fill0, 0);
    EXPECT_EQ(c[0].fill1, 1);
    EXPECT_EQ(c[1].fill0, 1);
    EXPECT_EQ(c[1].fill1, 2);
    for (const Contour& k : c) {
        EXPECT_EQ(k.startX, k.endX);
        EXPECT_EQ(k.startY, k.endY);
        EXPECT_EQ(k.curves, 8);
    }
    EXPECT_EQ(c[0].minX, 0);
    EXPECT_EQ(c[0].maxX, 2000);
    EXPECT_EQ(c[0].minY, 0);
    EXPECT_EQ(c[0].maxY, 600);
    EXPECT_EQ(c[1].minX, 25);
    EXPECT_EQ(c[1].maxX, 1975);
    EXPECT_EQ(c[1].minY, 25);
    EXPECT_EQ(c[1].maxY, 575);
    // The top edge starts after the corner's radius.
    EXPECT_EQ(c[0].startX, 120);
    EXPECT_EQ(c[0].startY, 0);

    double top = 0, bottom = 0;
    gradientEnds(s.fills[1], &top, &bottom);
    EXPECT_NEAR(top, 25, 1);
    EXPECT_NEAR(bottom, 575, 1);
}

TEST(PanelShape, EachLookShadesAndRingsTheBaseColourItsOwnWay) {
    struct Case {
        PanelLook look;
        bool topLighterThanBottom;
        int borderTwips;
    };
    const Case cases[] = {
        {PanelLook::Panel, true, 25},
        {PanelLook::Up, true, 25},
        {PanelLook::Over, true, 50},
        {PanelLook::Down, false, 25},
    };
    const Rgba base{0x20, 0x60, 0xc0, 0xff};
    auto meanOf = [](const Shape& s) {
        int sum = 0;
        for (const GradientStop& stop : s.fills[1].stops) sum += brightness(stop.color);
        return sum / static_cast<int>(s.fills[1].stops.size());
    };
    const int upMean = meanOf(panelShape(2000, 600, base, PanelLook::Up, 120, 25));
    for (const Case& k : cases) {
        const Shape s = panelShape(2000, 600, base, k.look, 120, 25);
        const std::vector<GradientStop>& stops = s.fills[1].stops;
        ASSERT_GE(stops.size(), 2u);
        EXPECT_EQ(stops.front().ratio, 0);
        EXPECT_EQ(stops.back().ratio, 255);
        EXPECT_EQ(brightness(stops.front().color) > brightness(stops.back().color), k.topLighterThanBottom)
            << static_cast<int>(k.look);
        for (const GradientStop& stop : stops) EXPECT_EQ(stop.color.a, 0xff);
        const std::vector<Contour> c = contours(s);
        ASSERT_EQ(c.size(), 2u);
        EXPECT_EQ(c[1].minX, k.borderTwips) << static_cast<int>(k.look);
        if (k.look == PanelLook::Over) EXPECT_GT(meanOf(s), upMean + 60);
        if (k.look == PanelLook::Down) EXPECT_LT(meanOf(s), upMean - 60);
    }
    // The ring: darker than the face at rest and pressed, the focus ring's colour under focus,
    // lighter than the face on a panel.
    EXPECT_LT(brightness(panelShape(200, 60, base, PanelLook::Up, 12, 2).fills[0].color), brightness(base));
    EXPECT_LT(brightness(panelShape(200, 60, base, PanelLook::Down, 12, 2).fills[0].color), brightness(base));
    EXPECT_GT(brightness(panelShape(200, 60, base, PanelLook::Panel, 12, 2).fills[0].color), brightness(base));
    const Rgba ring = panelShape(200, 60, base, PanelLook::Over, 12, 2).fills[0].color;
    EXPECT_EQ(brightness(ring), brightness(focusRingColour(base)));
}

TEST(PanelShape, TheFocusRingStandsOutFromDarkAndLightColours) {
    const Rgba colours[] = {{0x10, 0x18, 0x30, 0xff}, {0x80, 0x30, 0x30, 0xff}, {0xf0, 0xc0, 0x40, 0xff},
                            {0xe0, 0xe0, 0xe0, 0xff}, {0x20, 0xa0, 0x40, 0xff}};
    for (const Rgba& c : colours) {
        const Rgba ring = focusRingColour(c);
        EXPECT_GT(std::abs(brightness(ring) - brightness(c)), 250) << int(c.r) << " " << int(c.g) << " " << int(c.b);
    }
}

TEST(PanelShape, SidesOnTheStagesEdgeHaveNoBorderAndSquareCorners) {
    struct Case {
        PanelEdges edges;
        int curvesPerContour;
        long long innerMinX, innerMinY, innerMaxX, innerMaxY;
    };
    const Case cases[] = {
        {{}, 8, 25, 25, 975, 375},
        {{true, true, false, false}, 2, 0, 0, 975, 375},        // a top-left panel: only the lower right rounded
        {{true, true, true, false}, 0, 0, 0, 1000, 375},        // a top bar from side to side
        {{false, false, false, true}, 4, 25, 25, 975, 400},     // standing on the lower edge
        {{true, false, true, false}, 0, 0, 25, 1000, 375},      // across the stage
    };
    for (const Case& k : cases) {
        const Shape s = panelShape(1000, 400, Rgba{0x0c, 0x18, 0x30, 0xc0}, PanelLook::Panel, 120, 25, k.edges);
        const std::vector<Contour> c = contours(s);
        ASSERT_EQ(c.size(), 2u);
        for (const Contour& one : c) {
            EXPECT_EQ(one.curves, k.curvesPerContour);
            EXPECT_EQ(one.startX, one.endX);
            EXPECT_EQ(one.startY, one.endY);
        }
        EXPECT_EQ(c[1].minX, k.innerMinX);
        EXPECT_EQ(c[1].minY, k.innerMinY);
        EXPECT_EQ(c[1].maxX, k.innerMaxX);
        EXPECT_EQ(c[1].maxY, k.innerMaxY);
        // A translucent panel's ring is a little more opaque than its face.
        EXPECT_EQ(s.fills[0].color.a, 0xc0 + 48);
        EXPECT_EQ(s.fills[1].stops[0].color.a, 0xc0);
    }
}

TEST(PanelShape, SizesTheRoundingOrTheRecordsCannotTakeWhole) {
    struct Case {
        int w, h, radius, border;
        std::size_t contours;
    };
    const Case cases[] = {
        {1, 1, 120, 25, 1},        // smaller than its border: the face alone
        {40, 40, 400, 10, 2},      // a radius beyond half the side is kept to it
        {200000, 300, 120, 25, 2}, // wider than one edge record reaches
        {300, 200000, 120, 25, 2},
        {0, -5, 120, 25, 1},       // nothing to draw still makes a closed pixel
        {500, 300, 0, 0, 1},       // square and without a border
    };
    for (const Case& k : cases) {
        const Shape s = panelShape(k.w, k.h, Rgba{0x80, 0x30, 0x30, 0xff}, PanelLook::Up, k.radius, k.border);
        const std::vector<Contour> c = contours(s);
        ASSERT_EQ(c.size(), k.contours) << k.w << " x " << k.h;
        const int w = std::max(k.w, 1), h = std::max(k.h, 1);
        EXPECT_EQ(c[0].minX, 0);
        EXPECT_EQ(c[0].maxX, w);
        EXPECT_EQ(c[0].minY, 0);
        EXPECT_EQ(c[0].maxY, h);
        for (const Contour& one : c) {
            EXPECT_EQ(one.startX, one.endX);
            EXPECT_EQ(one.startY, one.endY);
            EXPECT_LE(one.longestDelta, 65535) << "every edge fits a record";
        }
        // Whatever the size, the shape is written.
        Timeline t;
        EXPECT_NO_THROW(defineShape(t, 1, s));
    }
}

} // namespace panel_shape_test
