/*
 * Builds the triangle meshes of a car's body, tyre and rim from a handful of measures and a body
 * style. The style picks a table of proportions, which Frame turns into heights and widths at any
 * point along the body. The shell and glasshouse sample those curves into cross-sections and
 * stitch neighbouring sections together with quads. Body parts write their vertices through
 * Emitter, which applies the crash squash and the baked shading in one place. The lamp positions
 * come from the same function that callers use, so housings and separately placed lamps agree.
 * Tyre and rim are built round the origin with the axle along x and take neither Frame nor squash.
 */
#include "cars/CarBodyMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qxtools::cars {

using track::MeshBuilder;
using track::Rgba;
using track::Vec3;

namespace {

// Proportions of a silhouette. Heights are fractions of the body height over the sill; t runs
// along the body from its tail (0) to its nose (1).
struct Shape {
    // A value of 1.00 is the sill plus the scaled body height. The profile passes through these
    // four from tail to nose.
    double tailH, deckH, bonnetH, noseH;
    // Where the tail's curve ends and the line from deck to bonnet begins; must be above 0, since
    // top() divides by it.
    double bootEnd;
    // Must rise in the order cabinBack < roofBack <= roofFront < cabinFront: roofRise divides by
    // the gaps at both slopes.
    double cabinBack, roofBack, roofFront, cabinFront;
    // roofScale multiplies the cabin height; roofWidth is the roof's share of the body's half
    // width.
    double roofScale, roofWidth;
    // The share of the full width left at the very nose and tail.
    double endWidth;
    // How far the underside rises at each end, as a fraction of the body height.
    double noseLift, tailLift;
    // Height of the wing over the deck in model units, not a fraction; 0 means no wing.
    double wing;
    double heightScale;
    double floor; // the underside never lower than this many wheel radii (two-wheelers)
};

// Returns a reference to a static table, so Frame can hold on to it. Each row follows the field
// order of Shape, so a field added in the middle shifts every row.
const Shape& shapeOf(CarBodyStyle style) {
    //                               tail  deck  bonn  nose  boot  cabB  roofB roofF cabF  roofS roofW endW  noseL tailL wing  hScl floor
    static const Shape kHatch = {0.96, 1.00, 0.97, 0.62, 0.06, 0.05, 0.20, 0.55, 0.71, 1.10, 0.80, 0.80, 0.20, 0.10, 0, 1.00, 0};
    static const Shape kSaloon = {0.90, 0.99, 0.95, 0.60, 0.12, 0.22, 0.34, 0.58, 0.71, 1.00, 0.78, 0.78, 0.20, 0.14, 0, 1.00, 0};
    static const Shape kMuscle = {0.94, 1.00, 1.02, 0.72, 0.10, 0.16, 0.30, 0.46, 0.58, 0.90, 0.74, 0.82, 0.16, 0.12, 4, 1.00, 0};
    static const Shape kCoupe = {0.86, 0.95, 0.90, 0.46, 0.10, 0.18, 0.36, 0.52, 0.66, 0.86, 0.72, 0.74, 0.14, 0.16, 16, 0.94, 0};
    static const Shape kWedge = {0.94, 0.96, 0.76, 0.30, 0.08, 0.26, 0.42, 0.55, 0.74, 0.74, 0.68, 0.70, 0.12, 0.14, 22, 0.86, 0};
    static const Shape kBike = {1.10, 1.25, 1.10, 0.85, 0.20, 0.46, 0.52, 0.56, 0.64, 0.45, 0.45, 0.55, 0.20, 0.30, 0, 1.00, 0.85};
    static const Shape kVan = {1.00, 1.00, 1.00, 0.82, 0.02, 0.03, 0.05, 0.70, 0.80, 1.60, 0.92, 0.90, 0.12, 0.06, 0, 1.05, 0};
    static const Shape kTruck = {1.00, 1.00, 1.00, 0.90, 0.02, 0.03, 0.04, 0.76, 0.84, 2.30, 0.96, 0.94, 0.10, 0.04, 0, 1.15, 0};
    switch (style) {
    case CarBodyStyle::Hatch: return kHatch;
    case CarBodyStyle::Muscle: return kMuscle;
    case CarBodyStyle::Coupe: return kCoupe;
    case CarBodyStyle::Wedge: return kWedge;
    case CarBodyStyle::Bike: return kBike;
    case CarBodyStyle::Van: return kVan;
    case CarBodyStyle::Truck: return kTruck;
    case CarBodyStyle::Saloon: break;
    }
    // Saloon is also the answer for a value outside the enumeration.
    return kSaloon;
}

double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }
double lerp(double a, double b, double s) { return a + (b - a) * s; }

// Light baked into the vertex colours: the car's materials are not lit, so the sky's light from
// above (the same whichever way the car faces) shades the rounded sections.
Rgba shaded(const Rgba& c, const Vec3& n) {
    // Maps the normal's y to 0 (facing down) through 1 (facing up). An upright side gets 0.5 and a
    // factor of about 0.715, which turns white 255 into 182; the underside keeps 0.52.
    const double up = 0.5 + 0.5 * n.normalized().y;
    const double s = 0.52 + 0.48 * std::pow(up, 1.3);
    auto ch = [&](uint8_t v) { return static_cast<uint8_t>(std::lround(std::min(255.0, v * s))); };
    return {ch(c[0]), ch(c[1]), ch(c[2]), c[3]};
}

const Rgba kWhite = {255, 255, 255, 255};
const Rgba kUnderside = {34, 34, 36, 255};
const Rgba kGrille = {26, 26, 28, 255};
const Rgba kHeadLamp = {175, 180, 190, 255};
const Rgba kTailLamp = {120, 18, 16, 255};
const Rgba kTyre = {30, 30, 32, 255};

// A triangle facing along want.
void facing(MeshBuilder& m, const std::string& material, uint32_t a, uint32_t b, uint32_t c, const Vec3& pa,
            const Vec3& pb, const Vec3& pc, const Vec3& want) {
    // The cross product gives the side the triangle faces in the order a, b, c; if that is away
    // from want, b and c change places. Only want's direction matters, not its length.
    if ((pb - pa).cross(pc - pa).dot(want) >= 0) m.triangle(material, a, b, c);
    else m.triangle(material, a, c, b);
}

// The body's measures shared by its parts.
struct Frame {
    // Both are references, so the parameters passed in must outlive the Frame.
    const CarModelParams& p;
    const Shape& s;
    // Half width, half length, sill height, scaled body height and cabin height. The body is
    // centred on x = 0 and z = 0, with the nose at +hz.
    double hx, hz, y0, H, C;
    // The wheel's centre sits one radius above the ground. The arch clears the tyre: a radius of
    // 30 gives 35.6.
    double wheelY, archR;

    explicit Frame(const CarModelParams& params)
        : p(params), s(shapeOf(params.Style)), hx(params.BodyWidth * 0.5), hz(params.BodyLength * 0.5),
          y0(params.RideHeight), H(params.BodyHeight * shapeOf(params.Style).heightScale), C(params.CabinHeight),
          wheelY(params.WheelRadius), archR(params.WheelRadius * 1.12 + 2.0) {}

    // Turns t into z, with 0 at -hz and 1 at +hz; tOf is the inverse and needs a body length above
    // 0.
    double zOf(double t) const { return -hz + t * 2.0 * hz; }
    double tOf(double z) const { return (z + hz) / (2.0 * hz); }
    // The fifth power keeps the body near full width until close to its ends. With endWidth 0.8,
    // the factor is 1 at t = 0.5, about 0.93 at t = 0.9 and 0.8 at t = 1.
    double halfWidth(double t) const { return hx * (1.0 - (1.0 - s.endWidth) * std::pow(std::fabs(2.0 * t - 1.0), 5.0)); }
    double top(double t) const {
        double h;
        // Three pieces that meet without a step: both sides give deckH at bootEnd and bonnetH at
        // cabinFront. The squares make the end pieces leave the joins level and bend more towards
        // the ends.
        if (t < s.bootEnd) {
            const double u = 1.0 - t / s.bootEnd;
            h = s.deckH + (s.tailH - s.deckH) * u * u;
        } else if (t < s.cabinFront) {
            h = lerp(s.deckH, s.bonnetH, (t - s.bootEnd) / (s.cabinFront - s.bootEnd));
        } else {
            const double u = (t - s.cabinFront) / (1.0 - s.cabinFront);
            h = s.bonnetH + (s.noseH - s.bonnetH) * u * u;
        }
        return y0 + H * h;
    }
    // The top of the wheel arch over z (0 where no arch is).
    double archTop(double z) const {
        double top = 0;
        for (double wz : {p.Wheelbase * 0.5, -p.Wheelbase * 0.5}) {
            const double d = z - wz;
            // The arch is a circle round the wheel's centre; the test keeps the root's argument
            // above 0. Where two arches overlap, the higher one counts.
            if (std::fabs(d) < archR) top = std::max(top, wheelY + std::sqrt(archR * archR - d * d));
        }
        return top;
    }
    double bottom(double t) const {
        // The underside lifts over the last 15 % at the nose and the first 12 % at the tail, and
        // is level at the sill in between.
        const double nose = std::max(0.0, (t - 0.85) / 0.15), tail = std::max(0.0, (0.12 - t) / 0.12);
        double y = y0 + H * (s.noseLift * nose * nose + s.tailLift * tail * tail);
        // With floor 0 this still keeps the underside from going below the ground at y = 0.
        return std::max(y, s.floor * p.WheelRadius);
    }
    double roofTop() const {
        double belt = 0;
        // The roof stands on the highest of nine belt samples, so a belt that slopes along the
        // cabin does not poke through it.
        for (int k = 0; k <= 8; ++k) belt = std::max(belt, top(lerp(s.cabinBack, s.cabinFront, k / 8.0)));
        return belt + C * s.roofScale;
    }
    // How far the roof has risen over the belt at t (0 outside the glasshouse, 1 under the roof).
    double roofRise(double t) const {
        if (t <= s.cabinBack || t >= s.cabinFront) return 0;
        // A quarter sine climbs quickly from the belt and levels out as it meets the roof, so
        // there is no crease at roofBack.
        if (t < s.roofBack) return std::sin((t - s.cabinBack) / (s.roofBack - s.cabinBack) * M_PI * 0.5);
        // The power below 1 lifts the curve between its ends, which makes the windscreen side
        // fuller than the rear one.
        if (t > s.roofFront) return std::pow(std::sin((s.cabinFront - t) / (s.cabinFront - s.roofFront) * M_PI * 0.5), 0.8);
        return 1;
    }
};

// Writes vertices through the morph squash: the front or back pushed in by 12 % of the length.
struct Emitter {
    MeshBuilder& m;
    const Frame& f;
    // 0 pushes in the front, 1 the back; any other value leaves the shape alone.
    int squash;

    Vec3 squashed(Vec3 p) const {
        // Only the outer 45 % of a half length moves, in proportion to its distance from the
        // start. For a length of 400 the nose goes from 200 to 152 and a point at 155 to 131. The
        // push is less than the span, so points keep their order along z.
        const double start = f.hz * 0.55, span = f.hz * 0.45, depth = f.p.BodyLength * 0.12;
        if (squash == 0 && p.z > start) p.z -= (p.z - start) / span * depth;
        if (squash == 1 && p.z < -start) p.z += (-start - p.z) / span * depth;
        return p;
    }
    uint32_t vertex(const Vec3& p, const Vec3& n, double u, double v, const Rgba& c) const {
        // Only the position is squashed; normal, texture point and shade stay those of the whole
        // car. Squash does not alter which vertices are written or their order, so the variants
        // can be matched vertex by vertex.
        return m.vertex(squashed(p), n, u, v, shaded(c, n));
    }
    // The corners must go round the outline in turn, either way; want says which side is the
    // front.
    void quad(const std::string& material, const Vec3 (&q)[4], const Vec3 (&n)[4], const double (&uv)[8],
              const Rgba& c, const Vec3& want) const {
        uint32_t v[4];
        for (int k = 0; k < 4; ++k) v[k] = vertex(q[k], n[k], uv[2 * k], uv[2 * k + 1], c);
        m.quad(material, v[0], v[1], v[2], v[3], want);
    }
    void flat(const std::string& material, const Vec3 (&q)[4], const Vec3& n, double u, double v, const Rgba& c) const {
        // The four corners get their own vertices with one normal, so neighbouring faces show a
        // hard edge.
        const Vec3 ns[4] = {n, n, n, n};
        const double uv[8] = {u, v, u, v, u, v, u, v};
        quad(material, q, ns, uv, c, n);
    }
    // An axis-aligned box of one texture point.
    void box(const std::string& material, const Vec3& lo, const Vec3& hi, double u, double v, const Rgba& c,
             bool bottom = true) const {
        const Vec3 k[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                           {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        // The last face is the bottom one, which the loop leaves out on request. Its index is tied
        // to that test, so the order here matters.
        const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
        const Vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
        for (int i = 0; i < 6; ++i) {
            if (!bottom && i == 5) continue;
            const Vec3 q[4] = {k[faces[i][0]], k[faces[i][1]], k[faces[i][2]], k[faces[i][3]]};
            flat(material, q, normals[i], u, v, c);
        }
    }
    // A wheel of the low levels (which show no wheel nodes): a prism round the axle at (x, y, z).
    void prismWheel(const Vec3& at, double radius, double width, int sides) const {
        std::vector<Vec3> ring;
        for (int k = 0; k < sides; ++k) {
            // The half step puts a flat, not a corner, at the bottom of an eight-sided wheel.
            const double a = 2.0 * M_PI * (k + 0.5) / sides;
            ring.push_back({0, std::sin(a) * radius, std::cos(a) * radius});
        }
        for (int k = 0; k < sides; ++k) {
            const Vec3 a = ring[k], b = ring[(k + 1) % sides];
            const Vec3 n = (a + b).normalized();
            const Vec3 q[4] = {at + Vec3{-width / 2, a.y, a.z}, at + Vec3{width / 2, a.y, a.z},
                               at + Vec3{width / 2, b.y, b.z}, at + Vec3{-width / 2, b.y, b.z}};
            flat("Interior", q, n, 0.5, 0.5, kTyre);
        }
        for (double side : {-1.0, 1.0}) {
            const Vec3 n{side, 0, 0};
            const Vec3 mid = at + Vec3{side * width / 2, 0, 0};
            // The lighter middle fades to the tyre's colour at the edge, which hints at a rim
            // without more triangles.
            const uint32_t c = vertex(mid, n, 0.5, 0.5, {150, 150, 155, 255});
            std::vector<uint32_t> edge;
            std::vector<Vec3> pos;
            for (const Vec3& r : ring) {
                pos.push_back(at + Vec3{side * width / 2, r.y, r.z});
                // The caps do not reuse the tread's vertices, since their normals point along the
                // axle.
                edge.push_back(vertex(pos.back(), n, 0.5, 0.5, kTyre));
            }
            for (int k = 0; k < sides; ++k) {
                const int k1 = (k + 1) % sides;
                facing(m, "Interior", c, edge[k], edge[k1], mid, pos[k], pos[k1], n);
            }
        }
    }
};

// The stations along the body: evenly spaced, with close pairs at the arches' ends (their
// upright edges) and points round each arch.
std::vector<double> stations(const Frame& f, int even, int perArch) {
    std::vector<double> z;
    for (int i = 0; i <= even; ++i) z.push_back(f.zOf(static_cast<double>(i) / even));
    for (double wz : {f.p.Wheelbase * 0.5, -f.p.Wheelbase * 0.5}) {
        // Just outside the arch, where archTop gives 0; the first and last points of the loop
        // below lie just inside. The short gap between them makes the arch's edge nearly upright.
        z.push_back(wz - f.archR * 1.001);
        z.push_back(wz + f.archR * 1.001);
        // The cosine packs points towards the arch's ends, where its circle is steepest. perArch
        // must be at least 2, as the step divides by perArch - 1.
        for (int k = 0; k < perArch; ++k) z.push_back(wz - f.archR * 0.995 * std::cos(M_PI * k / (perArch - 1)));
    }
    std::sort(z.begin(), z.end());
    std::vector<double> out;
    // Needs the sorted order, as each point is compared with the last one kept. Near-doubles would
    // give sliver quads. Both points of a pair at an arch's edge can stay when 0.006 of archR is
    // more than 0.2, as with 40 (0.24).
    for (double v : z)
        if (v >= -f.hz && v <= f.hz && (out.empty() || v - out.back() > 0.2)) out.push_back(v);
    return out;
}

// One cross-section of the body's right half, from the underside edge to the centre line.
std::vector<Vec3> section(const Frame& f, double z, bool fine) {
    // The number of points depends on fine alone (6 or 4), never on z, because shell joins equal
    // columns of neighbouring sections.
    const double t = f.tOf(z);
    const double w = f.halfWidth(t);
    const double yt = f.top(t);
    double yb = f.bottom(t);
    const double arch = f.archTop(z);
    double shoulder = yt - 0.05 * f.H;
    // Over a wheel the lower edge follows the arch, and the shoulder is raised where needed to
    // leave a strip of bodywork above it.
    if (arch > 0) {
        yb = std::max(yb, arch);
        shoulder = std::max(shoulder, arch + 3.0);
    }
    const double edge = std::max(yt, shoulder - 0.04 * f.H);
    // Keeps the lower edge at least 2 below the shoulder, so the side cannot fold over on itself.
    yb = std::min(yb, shoulder - 2.0);
    std::vector<Vec3> pts;
    pts.push_back({w * 0.90, yb, z});
    if (fine) pts.push_back({w * 0.985, yb + 0.35 * (shoulder - yb), z});
    pts.push_back({w, yb + 0.72 * (shoulder - yb), z});
    pts.push_back({w * 0.955, shoulder, z});
    if (fine) pts.push_back({w * 0.78, edge, z});
    // The centre is a little higher than the rest of the top, which gives the bonnet and deck a
    // slight crown.
    pts.push_back({0, yt + 0.03 * f.H, z});
    return pts;
}

Vec3 mirrored(const Vec3& v) { return {-v.x, v.y, v.z}; }

// The body texture's coordinates of a body point on a side or on the top.
void sideUv(const Frame& f, const Vec3& p, double& u, double& v) {
    const double t = clamp01(f.tOf(p.z));
    // Heights from just under the sill to 15 % above the body's top fill the side's strip;
    // anything beyond takes the strip's edge row.
    const double yTop = f.y0 + f.H * 1.15, yLow = f.y0 - 2.0;
    v = bodyuv::kSideTop + (bodyuv::kSideBottom - bodyuv::kSideTop) * clamp01((yTop - p.y) / (yTop - yLow));
    // The right side fills the right half of the texture with the nose outwards, the left side the
    // left half with the nose at the other edge. The two tails meet at u = 0.5.
    u = p.x >= 0 ? 0.5 + (0.5 - bodyuv::kBorder) * t : bodyuv::kBorder + (0.5 - bodyuv::kBorder) * (1.0 - t);
}
void topUv(const Frame& f, const Vec3& p, double& u, double& v) {
    const double t = clamp01(f.tOf(p.z));
    u = bodyuv::kBorder + (1.0 - 2.0 * bodyuv::kBorder) * t;
    const double mid = (bodyuv::kTopFirst + bodyuv::kTopLast) * 0.5, half = (bodyuv::kTopLast - bodyuv::kTopFirst) * 0.5;
    // The centre line falls on the middle of the strip. The 2 % margin keeps the widest points
    // inside it: x = hx reaches about 0.98 of the half height.
    v = mid + half * std::max(-1.0, std::min(1.0, p.x / (f.hx * 1.02)));
}

// Normals of a grid of points (rows along the body, columns round the section), pointing away
// from the body's middle line.
std::vector<std::vector<Vec3>> gridNormals(const std::vector<std::vector<Vec3>>& g, const Frame& f) {
    // The grid needs at least one row, and rows of equal length.
    std::vector<std::vector<Vec3>> n(g.size(), std::vector<Vec3>(g[0].size()));
    const double midY = f.y0 + f.H * 0.5;
    for (size_t i = 0; i < g.size(); ++i)
        for (size_t k = 0; k < g[i].size(); ++k) {
            // Uses the neighbours on both sides, and at the grid's borders the point itself in
            // place of the missing one.
            const Vec3 along = g[std::min(i + 1, g.size() - 1)][k] - g[i > 0 ? i - 1 : 0][k];
            const Vec3 round = g[i][std::min(k + 1, g[i].size() - 1)] - g[i][k > 0 ? k - 1 : 0];
            Vec3 v = along.cross(round);
            // When neighbours coincide or lie in one line there is no cross product to use, so the
            // direction from the middle line stands in.
            if (v.length() < 1e-9) v = Vec3{g[i][k].x, g[i][k].y - midY, 0};
            const Vec3 out{g[i][k].x, g[i][k].y - midY, 0};
            // Turning the normal outwards by test makes the result independent of the order of
            // rows and columns.
            if (v.dot(out) < 0) v = v * -1.0;
            n[i][k] = v.normalized();
        }
    return n;
}

// The lofted shell: both sides, the underside, nose and tail caps.
void shell(const Emitter& e, const Frame& f, const std::vector<double>& zs, bool fine) {
    std::vector<std::vector<Vec3>> right;
    for (double z : zs) right.push_back(section(f, z, fine));
    const size_t cols = right[0].size();
    // The full ring of a station: the right half up to the centre, then the left half back down.
    std::vector<std::vector<Vec3>> ring(right.size());
    for (size_t i = 0; i < right.size(); ++i) {
        ring[i] = right[i];
        // Starts one below the centre, so the centre point appears once: 6 points of the right
        // half give a ring of 11.
        for (size_t k = cols - 1; k-- > 0;) ring[i].push_back(mirrored(right[i][k]));
    }
    const std::vector<std::vector<Vec3>> normals = gridNormals(ring, f);
    const size_t n = ring[0].size();
    // This is the shoulder's column at either detail, and must change with section() if points are
    // added there.
    const size_t topFrom = cols - (fine ? 3 : 2); // the first column of the top area on the right
    // Grid points are shared by the quads of one area (side or top) that meet at them.
    std::vector<uint32_t> cache(ring.size() * n * 2, UINT32_MAX);
    auto point = [&](size_t i, size_t k, bool top) {
        // Two slots per grid point, one for each area. A shoulder point lies on both the side and
        // the top, so it becomes two vertices with the same place but different texture
        // coordinates.
        uint32_t& slot = cache[(i * n + k) * 2 + (top ? 1 : 0)];
        if (slot == UINT32_MAX) {
            double u, v;
            if (top) topUv(f, ring[i][k], u, v);
            else sideUv(f, ring[i][k], u, v);
            slot = e.vertex(ring[i][k], normals[i][k], u, v, kWhite);
        }
        return slot;
    };
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        for (size_t k = 0; k + 1 < n; ++k) {
            // The range is the same on both halves. With 11 points, quads 3 to 6 are top and the
            // rest are side.
            const bool top = k >= topFrom && k < n - 1 - topFrom;
            // The sum of the corner normals is enough to choose the facing side, so it is not
            // normalised.
            const Vec3 want = normals[i][k] + normals[i + 1][k] + normals[i + 1][k + 1] + normals[i][k + 1];
            e.m.quad("Body_Refl", point(i, k, top), point(i + 1, k, top), point(i + 1, k + 1, top), point(i, k + 1, top),
                     want);
        }
    // Underside between the lower edges.
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        // Joins the ring's first and last points, the right and left lower edges, which the side
        // quads leave open.
        const Vec3 q[4] = {ring[i][0], ring[i + 1][0], ring[i + 1][n - 1], ring[i][n - 1]};
        e.flat("Interior", q, {0, -1, 0}, 0.5, 0.5, kUnderside);
    }
    // Nose and tail: a fan round the section's middle.
    for (int end = 0; end < 2; ++end) {
        // The stations run from tail to nose, so the last ring is the nose.
        const std::vector<Vec3>& r = end == 0 ? ring.back() : ring.front();
        const Vec3 nrm{0, 0, end == 0 ? 1.0 : -1.0};
        Vec3 mid{0, 0, 0};
        for (const Vec3& v : r) mid = mid + v;
        mid = mid * (1.0 / static_cast<double>(r.size()));
        // Removes what rounding leaves of x, so the fan's middle lies exactly on the centre line.
        mid.x = 0;
        double u, v;
        topUv(f, mid, u, v);
        const uint32_t c = e.vertex(mid, nrm, u, v, kWhite);
        std::vector<uint32_t> idx;
        for (const Vec3& p : r) {
            double pu, pv;
            topUv(f, p, pu, pv);
            // New vertices rather than the shell's: the cap needs normals along z to look flat.
            idx.push_back(e.vertex(p, nrm, pu, pv, kWhite));
        }
        for (size_t k = 0; k < idx.size(); ++k) {
            // The wrap closes the fan across the underside as well.
            const size_t k1 = (k + 1) % idx.size();
            facing(e.m, "Body_Refl", c, idx[k], idx[k1], mid, r[k], r[k1], nrm);
        }
    }
}

// The glasshouse: side windows, windscreen and rear window in glass, the roof in paint.
void glasshouse(const Emitter& e, const Frame& f, int count, bool fine) {
    const Shape& s = f.s;
    const double roof = f.roofTop();
    std::vector<std::vector<Vec3>> rows;
    std::vector<double> rise;
    for (int i = 0; i <= count; ++i) {
        const double t = lerp(s.cabinBack, s.cabinFront, static_cast<double>(i) / count);
        const double z = f.zOf(t), r = f.roofRise(t);
        // Sunk 1 below the body's top, so no gap shows where glass meets paint.
        const double belt = f.top(t) - 1.0;
        // Width at the belt follows the body; width at the roof is one value for the whole car.
        const double wb = f.halfWidth(t) * 0.9, wr = f.hx * s.roofWidth;
        std::vector<Vec3> pts;
        pts.push_back({wb, belt, z});
        // The rise blends each point from belt to roof. At 0, the first and last rows, the points
        // lie at belt height and the glasshouse closes against the body.
        pts.push_back({lerp(wb, wr, r), lerp(belt, roof - 0.07 * f.C, r), z});
        if (fine) pts.push_back({lerp(wb, wr, r) * 0.55, lerp(belt, roof, r), z});
        pts.push_back({0, lerp(belt, roof + 0.015 * f.C, r), z});
        const size_t cols = pts.size();
        for (size_t k = cols - 1; k-- > 0;) pts.push_back(mirrored(pts[k]));
        rows.push_back(pts);
        rise.push_back(r);
    }
    const std::vector<std::vector<Vec3>> normals = gridNormals(rows, f);
    const size_t n = rows[0].size();
    // Shared points: glass ones at the glass patch, roof ones by the top area's mapping.
    std::vector<uint32_t> cache(rows.size() * n * 2, UINT32_MAX);
    auto point = [&](size_t i, size_t k, bool glass) {
        // As in shell, a point has a glass and a paint slot, because a roof edge needs both
        // texture points.
        uint32_t& slot = cache[(i * n + k) * 2 + (glass ? 1 : 0)];
        if (slot == UINT32_MAX) {
            double u = bodyuv::kGlassU, v = bodyuv::kGlassV;
            if (!glass) topUv(f, rows[i][k], u, v);
            slot = e.vertex(rows[i][k], normals[i][k], u, v, kWhite);
        }
        return slot;
    };
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        for (size_t k = 0; k + 1 < n; ++k) {
            // The outermost column on each side is the window from belt to roof edge.
            const bool sideWindow = k == 0 || k == n - 2;
            // A strip with either end not fully risen belongs to the windscreen or rear window.
            // Testing against 0.999 rather than 1 leaves room for rounding.
            const bool slope = std::min(rise[i], rise[i + 1]) < 0.999;
            const bool glass = sideWindow || slope;
            const Vec3 want = normals[i][k] + normals[i + 1][k] + normals[i + 1][k + 1] + normals[i][k + 1];
            e.m.quad(glass ? "Window_Refl" : "Body_Refl", point(i, k, glass), point(i + 1, k, glass),
                     point(i + 1, k + 1, glass), point(i, k + 1, glass), want);
        }
}

// Grille and lamp housings on the nose and tail (unlit lenses; the lit ones are nodes).
void lamps(const Emitter& e, const Frame& f, const CarLampPlaces& l) {
    // Set 0.6 off the body's ends so the panels do not lie in the same plane as the caps and
    // flicker.
    const double front = l.frontZ + 0.6, back = l.backZ - 0.6;
    const double fb = f.bottom(1.0), ft = f.top(1.0), fw = f.halfWidth(1.0);
    for (double side : {-1.0, 1.0}) {
        const double x = side * l.headX;
        const Vec3 h[4] = {{x - l.headHalfWidth, l.headY - l.headHalfHeight, front}, {x + l.headHalfWidth, l.headY - l.headHalfHeight, front},
                           {x + l.headHalfWidth, l.headY + l.headHalfHeight, front}, {x - l.headHalfWidth, l.headY + l.headHalfHeight, front}};
        e.flat("Lights", h, {0, 0, 1}, 0.5, 0.5, kHeadLamp);
        const double tx = side * l.tailX;
        const Vec3 t[4] = {{tx - l.tailHalfWidth, l.tailY - l.tailHalfHeight, back}, {tx + l.tailHalfWidth, l.tailY - l.tailHalfHeight, back},
                           {tx + l.tailHalfWidth, l.tailY + l.tailHalfHeight, back}, {tx - l.tailHalfWidth, l.tailY + l.tailHalfHeight, back}};
        e.flat("Lights", t, {0, 0, -1}, 0.5, 0.5, kTailLamp);
    }
    // The grille takes 12 % to 42 % of the nose's height: from 10 to 60 it runs from 16 to 31.
    const double gy0 = fb + 0.12 * (ft - fb), gy1 = fb + 0.42 * (ft - fb);
    const Vec3 g[4] = {{-fw * 0.42, gy0, front}, {fw * 0.42, gy0, front}, {fw * 0.42, gy1, front}, {-fw * 0.42, gy1, front}};
    e.flat("Interior", g, {0, 0, 1}, 0.5, 0.5, kGrille);
}

// The rear wing on its two posts.
void wing(const Emitter& e, const Frame& f) {
    if (f.s.wing <= 0) return;
    const double z0 = -f.hz + 4, z1 = -f.hz + 4 + f.p.BodyLength * 0.07;
    // The deck's height is read a little ahead of the wing's rear edge, near the posts.
    const double deck = f.top(f.tOf(z0 + 8));
    const double y = deck + f.s.wing;
    const double span = f.halfWidth(0.05) * 0.92;
    // The whole wing takes one texture point just inside the corner of the top area, so it shows a
    // single paint colour.
    e.box("Body_Refl", {-span, y, z0}, {span, y + 3.0, z1}, bodyuv::kBorder + 0.01, bodyuv::kTopFirst + 0.01, kWhite);
    // The posts start 2 below the deck and stop at the wing's underside. Their bottom faces are
    // hidden in the body and left out.
    for (double side : {-1.0, 1.0})
        e.box("Interior", {side * span * 0.6 - 2.0, deck - 2.0, z0 + 6}, {side * span * 0.6 + 2.0, y, z0 + 12}, 0.5, 0.5,
              kGrille, false);
}

// Wheels 0 and 1 are at the front, 2 and 3 at the back; even ones lie at negative x. The centre is
// one radius up, so the wheel stands on y = 0.
Vec3 wheelAt(const CarModelParams& p, int k) {
    return {(k % 2 == 0 ? -1.0 : 1.0) * p.Track * 0.5, p.WheelRadius, (k < 2 ? 1.0 : -1.0) * p.Wheelbase * 0.5};
}

} // namespace

// carBodyStyleFromName compares against these strings, so changing one also changes which input is
// accepted.
const char* carBodyStyleName(CarBodyStyle style) {
    switch (style) {
    case CarBodyStyle::Hatch: return "hatch";
    case CarBodyStyle::Saloon: return "saloon";
    case CarBodyStyle::Muscle: return "muscle";
    case CarBodyStyle::Coupe: return "coupe";
    case CarBodyStyle::Wedge: return "wedge";
    case CarBodyStyle::Bike: return "bike";
    case CarBodyStyle::Van: return "van";
    case CarBodyStyle::Truck: return "truck";
    }
    return "saloon";
}

// The match is exact, including case. out is left as it was when no name fits. A new style must be
// added to this list as well as to carBodyStyleName.
bool carBodyStyleFromName(const std::string& name, CarBodyStyle& out) {
    for (CarBodyStyle s : {CarBodyStyle::Hatch, CarBodyStyle::Saloon, CarBodyStyle::Muscle, CarBodyStyle::Coupe,
                           CarBodyStyle::Wedge, CarBodyStyle::Bike, CarBodyStyle::Van, CarBodyStyle::Truck})
        if (name == carBodyStyleName(s)) {
            out = s;
            return true;
        }
    return false;
}

CarCabinPlaces carCabinPlaces(const CarModelParams& p) {
    const Frame f(p);
    CarCabinPlaces c;
    c.backZ = f.zOf(f.s.cabinBack);
    c.frontZ = f.zOf(f.s.cabinFront);
    c.beltY = f.top(f.s.cabinBack);
    // Takes the lowest belt sample, where roofTop takes the highest, so beltY is not above the
    // belt at any of the nine points.
    for (int k = 0; k <= 8; ++k) c.beltY = std::min(c.beltY, f.top(lerp(f.s.cabinBack, f.s.cabinFront, k / 8.0)));
    c.roofY = f.roofTop();
    return c;
}

// Gives positions on the unsquashed body. lamps() moves its panels outwards from these by itself.
CarLampPlaces carLampPlaces(const CarModelParams& p) {
    const Frame f(p);
    CarLampPlaces l;
    l.frontZ = f.hz;
    l.backZ = -f.hz;
    const double fb = f.bottom(1.0), ft = f.top(1.0), fw = f.halfWidth(1.0);
    l.headY = fb + 0.66 * (ft - fb);
    // At least 2, so a very low nose still has visible lamps. A nose from 10 to 60 gives a centre
    // at 43 and a half height of 6.5.
    l.headHalfHeight = std::max(2.0, 0.13 * (ft - fb));
    // Centre 0.62 and half width 0.2 span 0.42 to 0.82 of the nose's half width, starting where
    // the grille in lamps() ends. Changing one calls for a look at the other.
    l.headX = fw * 0.62;
    l.headHalfWidth = fw * 0.2;
    const double bb = f.bottom(0.0), bt = f.top(0.0), bw = f.halfWidth(0.0);
    l.tailY = bb + 0.68 * (bt - bb);
    l.tailHalfHeight = std::max(2.0, 0.11 * (bt - bb));
    l.tailX = bw * 0.66;
    l.tailHalfWidth = bw * 0.2;
    return l;
}

// Higher levels give more detail; 0 and below give plain boxes, 3 and above the finest mesh. The
// Emitter refers to the local mesh and frame, so it must not be kept after the return.
MeshBuilder carBodyMesh(const CarModelParams& p, int level, int squash) {
    MeshBuilder m;
    const Frame f(p);
    const Emitter e{m, f, squash};
    if (level <= 0) {
        // Blocks of the same outline: the body, the glasshouse and the four wheels.
        const double paintU = 0.5 + 0.25, paintV = bodyuv::kSideTop + 0.1;
        // One height for the whole box, taken at the middle of the body.
        const double yt = f.top(0.5);
        e.box("Body_Refl", {-f.hx, std::max(f.y0, f.s.floor * p.WheelRadius), -f.hz}, {f.hx, yt, f.hz}, paintU, paintV, kWhite);
        const double roof = f.roofTop();
        // The glasshouse: glass sides under a painted roof.
        const double gx = f.hx * f.s.roofWidth, gz0 = f.zOf(f.s.cabinBack), gz1 = f.zOf(f.s.cabinFront);
        // No bottom face is made, as the glasshouse stands on the body's box.
        const Vec3 sides[4][4] = {{{-gx, yt, gz1}, {gx, yt, gz1}, {gx, roof, gz1}, {-gx, roof, gz1}},
                                  {{gx, yt, gz0}, {-gx, yt, gz0}, {-gx, roof, gz0}, {gx, roof, gz0}},
                                  {{gx, yt, gz1}, {gx, yt, gz0}, {gx, roof, gz0}, {gx, roof, gz1}},
                                  {{-gx, yt, gz0}, {-gx, yt, gz1}, {-gx, roof, gz1}, {-gx, roof, gz0}}};
        const Vec3 outward[4] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
        for (int k = 0; k < 4; ++k) e.flat("Window_Refl", sides[k], outward[k], bodyuv::kGlassU, bodyuv::kGlassV, kWhite);
        const Vec3 lid[4] = {{-gx, roof, gz1}, {gx, roof, gz1}, {gx, roof, gz0}, {-gx, roof, gz0}};
        e.flat("Body_Refl", lid, {0, 1, 0}, paintU, paintV, kWhite);
        for (int k = 0; k < 4; ++k) {
            const Vec3 c = wheelAt(p, k);
            const double r = p.WheelRadius, w = p.WheelWidth * 0.5;
            // The wheel's box is as high as its diameter and rests on the ground, so its bottom is
            // left out.
            e.box("Interior", {c.x - w, 0, c.z - r}, {c.x + w, 2 * r, c.z + r}, 0.5, 0.5, kTyre, false);
        }
        return m;
    }
    const bool fine = level >= 2;
    // Even stations along the body, then points round each arch. They set the triangle count of
    // the sides and roughly that of the whole level.
    const int even = level == 1 ? 6 : level == 2 ? 14 : 24;
    const int perArch = level == 1 ? 3 : level == 2 ? 5 : 8;
    shell(e, f, stations(f, even, perArch), fine);
    glasshouse(e, f, level == 1 ? 4 : level == 2 ? 8 : 14, fine);
    lamps(e, f, carLampPlaces(p));
    wing(e, f);
    // Only level 1 gets wheels from here besides the boxes; higher levels rely on separate wheel
    // meshes.
    if (level == 1)
        for (int k = 0; k < 4; ++k) e.prismWheel(wheelAt(p, k), p.WheelRadius, p.WheelWidth, 8);
    return m;
}

MeshBuilder carTyreMesh(const CarModelParams& p, int segments) {
    MeshBuilder m;
    const double R = p.WheelRadius, h = p.WheelWidth * 0.5;
    // The tyre's profile (x across the tread, radius) from the inner rim edge round to the outer.
    const double profile[][2] = {{-h * 0.86, R * 0.66}, {-h, R * 0.84}, {-h * 0.9, R * 0.97}, {-h * 0.6, R},
                                 {h * 0.6, R},          {h * 0.9, R * 0.97}, {h, R * 0.84}, {h * 0.86, R * 0.66}};
    const int count = static_cast<int>(std::size(profile));
    // Each profile point round the axle once: its normal the mean of its two profile segments',
    // the tread darker than the walls.
    std::vector<uint32_t> idx(static_cast<size_t>(segments * count));
    for (int s = 0; s < segments; ++s) {
        const double a = 2.0 * M_PI * s / segments;
        for (int k = 0; k < count; ++k) {
            double nx = 0, nr = 0;
            for (int j : {k - 1, k}) {
                // The two end points have one segment only, so that one alone sets their normal.
                if (j < 0 || j + 1 >= count) continue;
                const double dx = profile[j + 1][0] - profile[j][0], dr = profile[j + 1][1] - profile[j][1];
                const double l = std::sqrt(dx * dx + dr * dr);
                // Turns the segment by a quarter so that it points away from the rim: along the
                // flat tread dr is 0, which gives (0, 1), straight outwards.
                nx += -dr / l;
                nr += dx / l;
            }
            const Vec3 n = Vec3{nx, std::sin(a) * nr, std::cos(a) * nr}.normalized();
            const Vec3 pos{profile[k][0], std::sin(a) * profile[k][1], std::cos(a) * profile[k][1]};
            // Points 3 and 4 are the tread's edges. The walls' factor takes a 30 to 37 after the
            // cast, and the largest channel, 32, to 40, so nothing overflows.
            const double grey = (k == 3 || k == 4) ? 1.0 : 1.25;
            const Rgba c = {static_cast<uint8_t>(kTyre[0] * grey), static_cast<uint8_t>(kTyre[1] * grey),
                            static_cast<uint8_t>(kTyre[2] * grey), 255};
            idx[static_cast<size_t>(s * count + k)] = m.vertex(pos, n, 0.5, 0.5, shaded(c, n));
        }
    }
    for (int s = 0; s < segments; ++s) {
        // The last slice joins the first one's vertices again; one texture point for the whole
        // tyre means no seam is needed.
        const int s1 = (s + 1) % segments;
        const double a = 2.0 * M_PI * (s + 0.5) / segments;
        for (int k = 0; k + 1 < count; ++k) {
            const double dx = profile[k + 1][0] - profile[k][0], dr = profile[k + 1][1] - profile[k][1];
            // The segment's outward direction at the angle halfway between the two slices.
            const Vec3 want{-dr, std::sin(a) * dx, std::cos(a) * dx};
            m.quad("Tyre", idx[static_cast<size_t>(s * count + k)], idx[static_cast<size_t>(s * count + k + 1)],
                   idx[static_cast<size_t>(s1 * count + k + 1)], idx[static_cast<size_t>(s1 * count + k)], want);
        }
    }
    return m;
}

MeshBuilder carRimMesh(const CarModelParams& p, int segments) {
    MeshBuilder m;
    // Slightly larger than the tyre's inner edge at 0.66 of the radius, so the two overlap and
    // leave no ring open.
    const double R = p.WheelRadius * 0.68, h = p.WheelWidth * 0.5;
    // Rings of the dished face: the lip at the tyre, the spokes' face, the hub (set in).
    const double rings[][2] = {{1.0, h * 0.86}, {0.9, h * 0.74}, {0.28, h * 0.82}, {0.0, h * 0.78}};
    const int count = static_cast<int>(std::size(rings));
    for (double side : {-1.0, 1.0}) {
        const Vec3 axis{side, 0, 0};
        std::vector<std::vector<uint32_t>> idx(count);
        std::vector<std::vector<Vec3>> at(count);
        for (int r = 0; r < count; ++r) {
            // The last ring has radius 0, so one vertex serves as the hub's middle.
            const int n = r == count - 1 ? 1 : segments;
            for (int s = 0; s < n; ++s) {
                const double a = 2.0 * M_PI * s / segments;
                const double rr = rings[r][0] * R;
                const Vec3 pos{side * rings[r][1], std::sin(a) * rr, std::cos(a) * rr};
                const Vec3 n = (axis * 1.0 + Vec3{0, std::sin(a), std::cos(a)} * (r == 0 ? 0.5 : 0.15)).normalized();
                // Multiplying by side mirrors u on one face, so the picture reads the same way
                // round from either side of the wheel.
                const double u = 0.5 + 0.5 * rings[r][0] * std::cos(a) * side, v = 0.5 - 0.5 * rings[r][0] * std::sin(a);
                // The shade comes from one fixed direction per face, not from the vertex's normal,
                // so the rim has an even tone and no bright edge that would turn with the wheel.
                idx[r].push_back(m.vertex(pos, n, u, v, shaded(kWhite, Vec3{0, 0.3, 0} + axis)));
                at[r].push_back(pos);
            }
        }
        for (int r = 0; r + 1 < count; ++r)
            for (int s = 0; s < segments; ++s) {
                const int s1 = (s + 1) % segments;
                // The innermost band is a fan, since a quad there would have two corners in the
                // same place.
                if (r + 1 == count - 1) {
                    facing(m, "Rim", idx[r + 1][0], idx[r][s], idx[r][s1], at[r + 1][0], at[r][s], at[r][s1], axis);
                } else {
                    m.quad("Rim", idx[r][s], idx[r][s1], idx[r + 1][s1], idx[r + 1][s], axis);
                }
            }
    }
    return m;
}

} // namespace qxtools::cars
