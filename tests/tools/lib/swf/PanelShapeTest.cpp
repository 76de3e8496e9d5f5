// The writer's menu panels and button faces as records: a rounded border ring around shaded
// bands, each look's shading and ring, square corners and no border on the stage's edges, and
// sizes the rounding or the records cannot take whole.
#include "swf/SwfShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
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

int brightness(const Rgba& c) { return c.r + c.g + c.b; }

// The outlines of the border ring (those with fill style 1 on a side) and of the bands.
void split(const std::vector<Contour>& all, std::vector<Contour>* ring, std::vector<Contour>* bands) {
    for (const Contour& c : all) (c.fill0 == 1 || c.fill1 == 1 ? ring : bands)->push_back(c);
}

// Where the bands reach together.
Contour extent(const std::vector<Contour>& bands) {
    Contour e = bands.front();
    for (const Contour& b : bands) {
        e.minX = std::min(e.minX, b.minX);
        e.maxX = std::max(e.maxX, b.maxX);
        e.minY = std::min(e.minY, b.minY);
        e.maxY = std::max(e.maxY, b.maxY);
    }
    return e;
}

TEST(PanelShape, ARoundedRingAroundShadedBandsFillsTheWholeSize) {
    const Rgba base{0x20, 0x60, 0xc0, 0xff};
    const Shape s = panelShape(2000, 600, base, PanelLook::Up, 120, 25);
    EXPECT_EQ(s.xMin, 0);
    EXPECT_EQ(s.xMax, 2000);
    EXPECT_EQ(s.yMin, 0);
    EXPECT_EQ(s.yMax, 600);
    // Solid fills only (one texture, one batch): the ring and three bands.
    ASSERT_EQ(s.fills.size(), 4u);
    for (const FillStyle& f : s.fills) EXPECT_EQ(f.type, 0x00);
    EXPECT_TRUE(s.lines.empty()) << "the border is a filled ring, not a line";

    std::vector<Contour> ring, bands;
    split(contours(s), &ring, &bands);
    // The ring in pieces: a strip along each side and a quarter ring at each corner, each closed
    // with the ring on its right (nothing on its left), two curves on each of a corner's arcs.
    ASSERT_EQ(ring.size(), 8u);
    ASSERT_EQ(bands.size(), 3u);
    int ringCurves = 0;
    for (const Contour& k : ring) {
        EXPECT_EQ(k.startX, k.endX);
        EXPECT_EQ(k.startY, k.endY);
        EXPECT_EQ(k.fill0, 0);
        EXPECT_EQ(k.fill1, 1);
        EXPECT_TRUE(k.curves == 0 || k.curves == 4) << k.curves;
        ringCurves += k.curves;
    }
    EXPECT_EQ(ringCurves, 16);
    const Contour outside = extent(ring);
    EXPECT_EQ(outside.minX, 0);
    EXPECT_EQ(outside.maxX, 2000);
    EXPECT_EQ(outside.minY, 0);
    EXPECT_EQ(outside.maxY, 600);
    // The bands fill the ring's inside from the top down, each on its own style, the upper corners
    // in the first and the lower ones in the last.
    for (std::size_t i = 0; i < bands.size(); ++i) {
        EXPECT_EQ(bands[i].startX, bands[i].endX);
        EXPECT_EQ(bands[i].startY, bands[i].endY);
        EXPECT_EQ(bands[i].fill0, 0);
        EXPECT_EQ(bands[i].fill1, static_cast<int>(i) + 2);
        EXPECT_EQ(bands[i].minX, 25);
        EXPECT_EQ(bands[i].maxX, 1975);
        if (i > 0) EXPECT_EQ(bands[i].minY, bands[i - 1].maxY);
    }
    EXPECT_EQ(bands[0].minY, 25);
    EXPECT_EQ(bands[0].maxY, 300);
    EXPECT_EQ(bands[2].maxY, 575);
    EXPECT_EQ(bands[0].curves, 4);
    EXPECT_EQ(bands[1].curves, 0);
    EXPECT_EQ(bands[2].curves, 4);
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
        for (std::size_t i = 1; i < s.fills.size(); ++i) sum += brightness(s.fills[i].color);
        return sum / static_cast<int>(s.fills.size() - 1);
    };
    const int upMean = meanOf(panelShape(2000, 600, base, PanelLook::Up, 120, 25));
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.look));
        const Shape s = panelShape(2000, 600, base, k.look, 120, 25);
        ASSERT_EQ(s.fills.size(), 4u);
        EXPECT_EQ(brightness(s.fills[1].color) > brightness(s.fills[3].color), k.topLighterThanBottom);
        for (std::size_t i = 1; i < s.fills.size(); ++i) EXPECT_EQ(s.fills[i].color.a, 0xff);
        std::vector<Contour> ring, bands;
        split(contours(s), &ring, &bands);
        ASSERT_EQ(ring.size(), 8u);
        EXPECT_EQ(extent(bands).minX, k.borderTwips);
        EXPECT_EQ(extent(bands).minY, k.borderTwips);
        if (k.look == PanelLook::Over) EXPECT_GT(meanOf(s), upMean + 30);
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
        int curvesPerRing;  // curves of one outline round every rounded corner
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
        std::vector<Contour> ring, bands;
        split(contours(s), &ring, &bands);
        ASSERT_FALSE(ring.empty());
        int ringCurves = 0, bandCurves = 0;
        for (const Contour& one : ring) {
            ringCurves += one.curves;
            EXPECT_EQ(one.startX, one.endX);
            EXPECT_EQ(one.startY, one.endY);
        }
        for (const Contour& one : bands) bandCurves += one.curves;
        // Each rounded corner: its ring piece's two arcs, and the band's arc inside.
        EXPECT_EQ(ringCurves, 2 * k.curvesPerRing);
        EXPECT_EQ(bandCurves, k.curvesPerRing) << "the bands round the same corners inside";
        const Contour inside = extent(bands);
        EXPECT_EQ(inside.minX, k.innerMinX);
        EXPECT_EQ(inside.minY, k.innerMinY);
        EXPECT_EQ(inside.maxX, k.innerMaxX);
        EXPECT_EQ(inside.maxY, k.innerMaxY);
        // A translucent panel's ring is a little more opaque than its face.
        EXPECT_EQ(s.fills[0].color.a, 0xc0 + 48);
        EXPECT_EQ(s.fills[1].color.a, 0xc0);
    }
}

TEST(PanelShape, SizesTheRoundingOrTheRecordsCannotTakeWhole) {
    struct Case {
        int w, h, radius, border;
        std::size_t ringContours, bands;
    };
    const Case cases[] = {
        {1, 1, 120, 25, 0, 1},        // smaller than its border: one band, no ring
        {40, 40, 400, 10, 4, 2},      // a radius of half the side: the corners meet, no strips, no middle band
        {30, 30, 10, 12, 2, 3},       // corners no larger than the border: the ring as one outline and its hole
        {200000, 300, 120, 25, 8, 3}, // wider than one edge record reaches
        {300, 200000, 120, 25, 8, 3},
        {0, -5, 120, 25, 0, 1},       // nothing to draw still makes a closed pixel
        {500, 300, 0, 0, 0, 3},       // square and without a border
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.w) + " x " + std::to_string(k.h));
        const Shape s = panelShape(k.w, k.h, Rgba{0x80, 0x30, 0x30, 0xff}, PanelLook::Up, k.radius, k.border);
        std::vector<Contour> ring, bands;
        split(contours(s), &ring, &bands);
        EXPECT_EQ(ring.size(), k.ringContours);
        ASSERT_EQ(bands.size(), k.bands);
        const int w = std::max(k.w, 1), h = std::max(k.h, 1);
        const Contour all = extent(ring.empty() ? bands : ring);
        EXPECT_EQ(all.minX, 0);
        EXPECT_EQ(all.maxX, w);
        EXPECT_EQ(all.minY, 0);
        EXPECT_EQ(all.maxY, h);
        for (const std::vector<Contour>* list : {&ring, &bands})
            for (const Contour& one : *list) {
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
