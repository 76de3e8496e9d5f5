/*
 * Turns a track description into a sampled layout: an evenly spaced closed centre line with
 * heights and banking, cross rows, wall openings, an optional killzone and shortcut, and
 * navigation lines. Builder::run fixes the order, since later steps read what earlier ones stored
 * in the shared layout. Steps that can fail return false with a message, and the build stops there
 * with the layout partly filled. The TrackLayout methods at the end answer position and height
 * queries; the shortcut and the navigation lines already use them during the build, so centre
 * line, rows and laterals have to be complete by then.
 */
#include "track/TrackLayout.h"

#include <algorithm>
#include <cstdio>

namespace qxtools::track {

namespace {

namespace track_layout {
constexpr double kPi = 3.14159265358979323846;

bool fail(std::string* error, const std::string& text) {
    if (error) *error = "track: " + text;
    return false;
}
} // namespace track_layout

std::string fractionText(double f) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", f);
    return text;
}

// Centripetal Catmull-Rom between p1 and p2 (x and z only).
Vec3 catmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, double u) {
    // Knots advance by the square root of the distance, which is what makes the curve centripetal.
    // The small floor keeps two coincident control points from giving equal knots, which mix()
    // would divide by.
    auto knot = [](double t, const Vec3& a, const Vec3& b) { return t + std::max(std::sqrt((b - a).lengthXZ()), 1e-6); };
    const double t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
    const double t = t1 + u * (t2 - t1);
    auto mix = [](const Vec3& a, const Vec3& b, double ta, double tb, double t) {
        return a * ((tb - t) / (tb - ta)) + b * ((t - ta) / (tb - ta));
    };
    const Vec3 a1 = mix(p0, p1, t0, t1, t), a2 = mix(p1, p2, t1, t2, t), a3 = mix(p2, p3, t2, t3, t);
    const Vec3 b1 = mix(a1, a2, t0, t2, t), b2 = mix(a2, a3, t1, t3, t);
    return mix(b1, b2, t1, t2, t);
}

// The looped elevation profile at a fraction of the lap (cubic Hermite through the keys).
double elevationAt(const std::vector<std::array<double, 2>>& keys, double t) {
    // The keys must be in ascending order of their fraction, because the search below takes the
    // last key that is not after t.
    const size_t n = keys.size();
    if (n == 0) return 0.0;
    if (n == 1) return keys[0][1];
    auto key = [&](long k, double& at, double& h) {
        const long m = static_cast<long>(n);
        // Indices outside the list wrap round, and the fraction moves by whole laps to match. With
        // 3 keys, k = -1 gives key 2 at its fraction minus 1, and k = 3 gives key 0 at its
        // fraction plus 1. This also covers a t before the first key, where k stays -1.
        const long wrapped = ((k % m) + m) % m;
        at = keys[static_cast<size_t>(wrapped)][0] + static_cast<double>((k - wrapped) / m);
        h = keys[static_cast<size_t>(wrapped)][1];
    };
    long k = -1;
    for (size_t i = 0; i < n; ++i)
        if (keys[i][0] <= t) k = static_cast<long>(i);
    double t0, h0, t1, h1, tp, hp, tn, hn;
    key(k, t0, h0);
    key(k + 1, t1, h1);
    key(k - 1, tp, hp);
    key(k + 2, tn, hn);
    const double span = t1 - t0;
    const double u = span > 0 ? (t - t0) / span : 0.0;
    // Each tangent is the slope between the neighbours on either side, scaled to this span. With
    // keys (0, 0) and (0.5, 100) both tangents are 0, and t = 0.25 gives a height of 50.
    const double m0 = (h1 - hp) / (t1 - tp) * span, m1 = (hn - h0) / (tn - t0) * span;
    const double u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * h0 + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * h1 + (u3 - u2) * m1;
}

// Zero points along +z and the angle grows towards +x, so the arguments are x first, then z.
double headingOf(const Vec3& d) { return std::atan2(d.x, d.z); }

// Needed wherever two headings are subtracted: a difference of 350 degrees is really a turn of
// -10.
double wrapAngle(double a) {
    while (a > track_layout::kPi) a -= 2 * track_layout::kPi;
    while (a < -track_layout::kPi) a += 2 * track_layout::kPi;
    return a;
}

// Horizontal distance of a point from a polyline.
double distanceToPolyline(const std::vector<Vec3>& line, const Vec3& p) {
    double best = 1e300;
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        const Vec3 a = line[k], b = line[k + 1];
        const double dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
        double t = len2 > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / len2 : 0.0;
        // Clamping to the segment makes points beyond an end measure to that end instead of to the
        // endless line.
        t = std::clamp(t, 0.0, 1.0);
        const double ex = a.x + dx * t - p.x, ez = a.z + dz * t - p.z;
        best = std::min(best, std::sqrt(ex * ex + ez * ez));
    }
    return best;
}

// Both indices must be below n. Points 2 and 98 of a loop of 100 are 4 apart, not 96.
uint32_t cyclicGap(uint32_t a, uint32_t b, uint32_t n) {
    const uint32_t d = a > b ? a - b : b - a;
    return std::min(d, n - d);
}

class Builder {
public:
    Builder(const TrackDescription& d, TrackLayout& l, std::string* e) : D(d), L(l), m_error(e) {}
    bool run();

private:
    bool makeLoop();
    bool checkClearance();
    void makeProfile();
    void makeCrossSection();
    void makeRows();
    bool makeKillzone();
    bool makeShortcut();
    bool tryShortcut(uint32_t from, uint32_t to, std::string* why);
    void makeNavLines();
    bool err(const std::string& text) { return track_layout::fail(m_error, text); }

    const TrackDescription& D;
    TrackLayout& L;
    std::string* m_error;
};

bool Builder::makeLoop() {
    std::vector<Vec3> control;
    if (!D.ControlPoints.empty()) {
        for (const auto& p : D.ControlPoints) control.push_back({p[0], 0, p[1]});
    } else {
        TrackRandom random(D.Seed);
        const uint32_t k = D.ShapePoints;
        for (uint32_t i = 0; i < k; ++i) {
            // The angle is drawn before the radius, and swapping the two draws would change the
            // loop that a seed gives. For unit() between 0 and 1 the jitter is at most a fifth of
            // a slice either way, so neighbouring points keep their order around the circle.
            const double a = 2 * track_layout::kPi * i / k + (random.unit() - 0.5) * (2 * track_layout::kPi / k) * 0.4;
            const double r = D.Radius * (1.0 + D.Irregularity * (2 * random.unit() - 1));
            control.push_back({r * std::sin(a), 0, r * std::cos(a)});
        }
    }
    const size_t k = control.size();
    std::vector<Vec3> dense;
    std::vector<double> along{0.0};
    const int samples = 256;
    for (size_t j = 0; j < k; ++j) {
        const Vec3& p0 = control[(j + k - 1) % k];
        const Vec3& p1 = control[j];
        const Vec3& p2 = control[(j + 1) % k];
        const Vec3& p3 = control[(j + 2) % k];
        for (int s = 0; s < samples; ++s) dense.push_back(catmullRom(p0, p1, p2, p3, static_cast<double>(s) / samples));
    }
    // Repeating the first sample closes the curve, so the summed length includes the last stretch
    // back to the start.
    dense.push_back(dense.front());
    for (size_t i = 1; i < dense.size(); ++i) along.push_back(along.back() + (dense[i] - dense[i - 1]).lengthXZ());
    L.Length = along.back();
    L.N = D.Points;
    L.Spacing = L.Length / L.N;
    if (L.Spacing < 50.0) return err("the loop is too short for " + std::to_string(L.N) + " points");
    L.Centre.resize(L.N);
    size_t j = 0;
    for (uint32_t i = 0; i < L.N; ++i) {
        // s only grows with i, so j never has to go back and one pass over the dense samples
        // serves the whole loop.
        const double s = L.Spacing * i;
        while (j + 2 < along.size() && along[j + 1] <= s) ++j;
        const double span = along[j + 1] - along[j];
        const double t = span > 0 ? (s - along[j]) / span : 0.0;
        L.Centre[i] = dense[j] + (dense[j + 1] - dense[j]) * t;
    }
    // A seeded loop starts on its straightest stretch.
    if (D.ControlPoints.empty()) {
        // The cost of a point is the total turning over the 2 * w + 1 points centred on it; 400
        // points give w = 10 and a window of 21. The chosen point therefore lies in the middle of
        // the straight stretch, not at its beginning.
        const uint32_t w = std::max<uint32_t>(2, L.N / 40);
        std::vector<double> turn(L.N);
        for (uint32_t i = 0; i < L.N; ++i) {
            const Vec3 a = L.Centre[i] - L.Centre[(i + L.N - 1) % L.N], b = L.Centre[(i + 1) % L.N] - L.Centre[i];
            turn[i] = std::fabs(wrapAngle(headingOf(b) - headingOf(a)));
        }
        uint32_t best = 0;
        double bestCost = 1e300;
        for (uint32_t i = 0; i < L.N; ++i) {
            double cost = 0;
            for (uint32_t k2 = 0; k2 <= 2 * w; ++k2) cost += turn[(i + L.N - w + k2) % L.N];
            // The small margin keeps the earlier point when two costs differ by rounding noise
            // alone.
            if (cost < bestCost - 1e-12) {
                bestCost = cost;
                best = i;
            }
        }
        // Has to come before Dir and Side are filled, since both are indexed like Centre and are
        // not rotated.
        std::rotate(L.Centre.begin(), L.Centre.begin() + best, L.Centre.end());
    }
    L.Dir.resize(L.N);
    L.Side.resize(L.N);
    for (uint32_t i = 0; i < L.N; ++i) {
        Vec3 d = L.Centre[(i + 1) % L.N] - L.Centre[(i + L.N - 1) % L.N];
        d.y = 0;
        L.Dir[i] = d.normalized();
        // Positive laterals run towards Side: a track heading along +z has Side (-1, 0, 0).
        L.Side[i] = {-L.Dir[i].z, 0, L.Dir[i].x};
    }
    double minX = 1e300, maxX = -1e300, minZ = 1e300, maxZ = -1e300;
    Vec3 centroid;
    for (const Vec3& p : L.Centre) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
        centroid = centroid + p * (1.0 / L.N);
    }
    L.Middle = {(minX + maxX) / 2, 0, (minZ + maxZ) / 2};
    L.Extent = std::sqrt((maxX - minX) * (maxX - minX) + (maxZ - minZ) * (maxZ - minZ)) / 2;
    double outward = 0;
    for (uint32_t i = 0; i < L.N; ++i) outward += L.Side[i].dot(L.Centre[i] - centroid);
    // Side keeps to one hand of the driving direction, so the sign of this sum tells whether
    // positive laterals point away from the loop's middle (1) or into it (-1). It depends on which
    // way round the loop runs.
    L.OutsideSide = outward >= 0 ? 1 : -1;
    return true;
}

bool Builder::checkClearance() {
    // Bends no tighter than the floor is wide.
    const double needRadius = L.FloorHalf + 150.0;
    for (uint32_t i = 0; i < L.N; ++i) {
        const uint32_t a = (i + L.N - 2) % L.N, b = (i + 2) % L.N;
        const double turn = std::fabs(wrapAngle(headingOf(L.Dir[b]) - headingOf(L.Dir[a])));
        // The headings are taken 4 spacings apart, and arc length over angle is the radius: with a
        // spacing of 200, a turn of 0.4 radians gives 800 / 0.4 = 2000. A nearly straight stretch
        // gets a huge radius instead of a division by zero.
        const double radius = turn > 1e-9 ? 4 * L.Spacing / turn : 1e300;
        if (radius < needRadius)
            return err("the loop bends tighter than the floor is wide near fraction " +
                       fractionText(static_cast<double>(i) / L.N) + " (radius " + std::to_string(static_cast<int>(radius)) +
                       ", needs " + std::to_string(static_cast<int>(needRadius)) +
                       "): lower the irregularity, widen the radius or add points");
    }
    // Parts of the loop that are far apart along it stay apart on the ground.
    const double needGap = 2 * L.FloorHalf + 600.0;
    // Points close along the loop are naturally close on the ground, so they are left out of the
    // gap test. With a FloorHalf of 1400 and a spacing of 200 that means up to 21 + 2 = 23 points
    // either way.
    const uint32_t near = static_cast<uint32_t>(std::ceil(3 * L.FloorHalf / L.Spacing)) + 2;
    // With cells as wide as the gap, two points closer than needGap are in the same or in touching
    // cells, so the 3 by 3 block searched below is enough.
    const double cell = needGap;
    std::vector<std::pair<int64_t, uint32_t>> cells;
    auto key = [&](double x, double z) {
        // Packs the two cell numbers into one sortable key. The offset of 2^20 makes negative
        // cells positive, and the pairs stay distinct while both numbers lie between -2^20 and
        // 2^20 - 1.
        return (static_cast<int64_t>(std::floor(x / cell)) + (1 << 20)) * (1 << 21) +
               (static_cast<int64_t>(std::floor(z / cell)) + (1 << 20));
    };
    for (uint32_t i = 0; i < L.N; ++i) cells.push_back({key(L.Centre[i].x, L.Centre[i].z), i});
    std::sort(cells.begin(), cells.end());
    for (uint32_t i = 0; i < L.N; ++i) {
        const Vec3& p = L.Centre[i];
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz) {
                const int64_t k = key(p.x + dx * cell, p.z + dz * cell);
                auto it = std::lower_bound(cells.begin(), cells.end(), std::make_pair(k, 0u));
                for (; it != cells.end() && it->first == k; ++it) {
                    const uint32_t j = it->second;
                    // Taking just the larger index looks at each pair once.
                    if (j <= i || cyclicGap(i, j, L.N) <= near) continue;
                    if ((L.Centre[j] - p).lengthXZ() < needGap)
                        return err("the loop passes too close to itself at fractions " +
                                   fractionText(static_cast<double>(i) / L.N) + " and " +
                                   fractionText(static_cast<double>(j) / L.N) + ": change the seed or the shape");
                }
            }
    }
    return true;
}

void Builder::makeProfile() {
    L.Slope.assign(L.N, 0.0);
    for (uint32_t i = 0; i < L.N; ++i) L.Centre[i].y = elevationAt(D.Elevation, static_cast<double>(i) / L.N);
    if (D.BankingDegrees > 0) {
        const double maxBank = D.BankingDegrees * track_layout::kPi / 180.0;
        std::vector<double> bank(L.N);
        for (uint32_t i = 0; i < L.N; ++i) {
            const Vec3 change = L.Dir[(i + 1) % L.N] - L.Dir[(i + L.N - 1) % L.N];
            // The change of direction per unit of length is the curvature, 1 / radius, positive
            // when the track turns towards Side.
            const double towardSide = change.dot(L.Side[i]) / (2 * L.Spacing);
            // Full banking is reached at a radius of 6000 and kept for tighter bends; a radius of
            // 12000 gets half of it.
            bank[i] = maxBank * std::clamp(towardSide * 6000.0, -1.0, 1.0);
        }
        // An average over 11 points makes the banking grow and fade gradually where a bend begins
        // or ends.
        const int w = 5;
        for (uint32_t i = 0; i < L.N; ++i) {
            double sum = 0;
            for (int k = -w; k <= w; ++k) sum += bank[(i + L.N + static_cast<uint32_t>(k + static_cast<int>(L.N))) % L.N];
            // the inner side of the bend (the side it turns towards) is the lower one
            L.Slope[i] = -std::tan(sum / (2 * w + 1));
        }
    }
    if (D.JumpRamp.Present) {
        const uint32_t up = std::max<uint32_t>(2, static_cast<uint32_t>(std::lround(D.JumpRamp.Up / L.Spacing)));
        const uint32_t down = std::max<uint32_t>(3, static_cast<uint32_t>(std::lround(D.JumpRamp.Down / L.Spacing)));
        L.JumpStart = static_cast<uint32_t>(std::lround(D.JumpRamp.At * L.N)) % L.N;
        L.JumpLip = (L.JumpStart + up) % L.N;
        L.JumpEnd = (L.JumpLip + down) % L.N;
        // The square makes the ramp start flat and end steepest at the lip. With up = 4 and a rise
        // of 400 the points gain 25, 100, 225 and 400, on top of the elevation already there.
        for (uint32_t k = 1; k <= up; ++k) {
            const double u = static_cast<double>(k) / up;
            L.Centre[(L.JumpStart + k) % L.N].y += D.JumpRamp.Rise * u * u;
        }
        // The lip got its full rise above, so this starts one point after it, and it stops before
        // JumpEnd, where the addition would be 0.
        for (uint32_t k = 1; k < down; ++k) {
            const double u = 1.0 - static_cast<double>(k) / down;
            L.Centre[(L.JumpLip + k) % L.N].y += D.JumpRamp.Rise * u * u;
        }
        // A ramp is straight across.
        for (uint32_t k = 0; k <= up + down; ++k) L.Slope[(L.JumpStart + k) % L.N] = 0.0;
    }
}

void Builder::makeRows() {
    L.RowCentre.resize(L.N);
    L.RowSide.resize(L.N);
    L.RowSlope.resize(L.N);
    for (uint32_t k = 0; k < L.N; ++k) {
        const uint32_t j = L.next(k);
        // Row k lies a quarter of the way from centre point k to the next, not on the point
        // itself; surfacePoint() takes the same quarter off. Heights and slopes are blended too,
        // so this has to follow makeProfile().
        L.RowCentre[k] = L.Centre[k] * 0.75 + L.Centre[j] * 0.25;
        L.RowSide[k] = (L.Side[k] * 0.75 + L.Side[j] * 0.25).normalized();
        L.RowSlope[k] = L.Slope[k] * 0.75 + L.Slope[j] * 0.25;
    }
}

void Builder::makeCrossSection() {
    const double w = D.RoadHalfWidth, v = D.VergeWidth;
    std::vector<double> right; // from the road edge outwards
    std::vector<StripKind> rightKinds;
    const uint32_t vs = D.VergeSegments;
    double at = w;
    for (uint32_t k = 0; k < vs; ++k) {
        const bool kerb = vs >= 2 && k == 0;
        // A kerb takes its own width and the other verge strips share the rest; a verge of one
        // segment has no kerb. With a half width of 800, a verge of 600, a kerb of 100 and 3
        // segments the edges lie at 900, 1150 and 1400.
        const double width = kerb ? D.KerbWidth : (vs >= 2 ? (v - D.KerbWidth) / (vs - 1) : v);
        at += width;
        // The last edge is set directly, so rounding in the running sum cannot make it differ from
        // FloorHalf.
        right.push_back(k + 1 == vs ? w + v : at);
        rightKinds.push_back(kerb ? StripKind::Kerb : StripKind::Verge);
    }
    L.Laterals.clear();
    L.Strips.clear();
    // The left half is the right one mirrored and read backwards, which leaves Laterals ascending
    // from the left edge to the right one, as the column search in surfacePoint() needs. There is
    // one strip fewer than there are laterals: 3 verge and 4 road segments give 11 laterals and 10
    // strips.
    for (size_t k = right.size(); k-- > 0;) L.Laterals.push_back(-right[k]);
    for (size_t k = right.size(); k-- > 0;) L.Strips.push_back(rightKinds[k]);
    for (uint32_t k = 0; k <= D.RoadSegments; ++k) {
        L.Laterals.push_back(-w + 2 * w * k / D.RoadSegments);
        if (k < D.RoadSegments) L.Strips.push_back(StripKind::Road);
    }
    for (size_t k = 0; k < right.size(); ++k) {
        L.Laterals.push_back(right[k]);
        L.Strips.push_back(rightKinds[k]);
    }
}

bool Builder::makeKillzone() {
    if (!D.KillzonePatch.Present) return true;
    L.KillzoneFrom = static_cast<uint32_t>(std::lround(D.KillzonePatch.From * L.N)) % L.N;
    // The end is cut off at N instead of wrapping, so a killzone cannot run across the start line.
    L.KillzoneTo = std::min<uint32_t>(static_cast<uint32_t>(std::lround(D.KillzonePatch.To * L.N)), L.N);
    if (L.KillzoneTo <= L.KillzoneFrom + 1) return err("the killzone covers less than one segment");
    const int side = L.OutsideSide;
    // Rows this near along the loop would be close to the patch anyway and are skipped; the test
    // is about other parts of the track.
    const uint32_t near = static_cast<uint32_t>(std::ceil((L.FloorHalf + D.KillzonePatch.Width) * 2 / L.Spacing)) + 2;
    for (uint32_t i = L.KillzoneFrom; i <= L.KillzoneTo && i < L.N; ++i) {
        const Vec3 outer = L.rowPoint(i, side * (L.FloorHalf + D.KillzonePatch.Width));
        for (uint32_t j = 0; j < L.N; ++j) {
            if (cyclicGap(i, j, L.N) <= near) continue;
            if ((L.Centre[j] - outer).lengthXZ() < L.FloorHalf + 400.0)
                return err("the killzone near fraction " + fractionText(static_cast<double>(i) / L.N) +
                           " reaches another part of the track: make it narrower or move it");
        }
    }
    // Opens segments, not points, so the last row is left out: with 400 points, 0.5 to 0.6 opens
    // 200 to 239.
    for (uint32_t i = L.KillzoneFrom; i < L.KillzoneTo; ++i) L.WallOpen[L.sideIndex(side)][i] = 1;
    return true;
}

bool Builder::tryShortcut(uint32_t from, uint32_t to, std::string* why) {
    // Everything is built in this local and reaches the layout after the last check, so a rejected
    // candidate leaves no trace for the next one.
    ShortcutData s;
    s.Present = true;
    s.HalfWidth = D.ShortcutRoute.HalfWidth;
    s.From = from;
    s.To = to;
    const Vec3 a = L.Centre[from], b = L.Centre[to];
    const double chord = (b - a).lengthXZ();
    // The inner control points lie along the road's own direction at both ends, so the ribbon
    // leaves and rejoins the road without a kink.
    const Vec3 c1 = a + L.Dir[from] * (0.12 * chord), c2 = b - L.Dir[to] * (0.12 * chord);
    // Sample the curve densely, then evenly by length.
    std::vector<Vec3> dense;
    for (int k = 0; k <= 512; ++k) {
        const double t = k / 512.0, u = 1 - t;
        dense.push_back(a * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + b * (t * t * t));
    }
    std::vector<double> along{0};
    for (size_t k = 1; k < dense.size(); ++k) along.push_back(along.back() + (dense[k] - dense[k - 1]).lengthXZ());
    const uint32_t m = std::max<uint32_t>(8, static_cast<uint32_t>(std::lround(along.back() / L.Spacing)));
    size_t j = 0;
    for (uint32_t k = 0; k <= m; ++k) {
        const double target = along.back() * k / m;
        while (j + 2 < along.size() && along[j + 1] <= target) ++j;
        const double span = along[j + 1] - along[j];
        const double t = span > 0 ? (target - along[j]) / span : 0.0;
        s.Points.push_back(dense[j] + (dense[j + 1] - dense[j]) * t);
    }
    const double half = D.ShortcutRoute.HalfWidth;
    for (uint32_t k = 0; k <= m; ++k) {
        // The ends have a neighbour on one side only, so the index is held within 0 to m and the
        // difference there is one-sided.
        Vec3 d = s.Points[std::min(k + 1, m)] - s.Points[k == 0 ? 0 : k - 1];
        d.y = 0;
        d = d.normalized();
        s.Sides.push_back({-d.z, 0, d.x});
    }
    // The ribbon must leave the road far enough for walls between, and meet no other part.
    const uint32_t window = to > from ? to - from : to + L.N - from;
    double farthest = 0;
    for (uint32_t k = 0; k <= m; ++k) {
        double distance = 0;
        const uint32_t nearest = L.nearestCentre(s.Points[k], &distance);
        farthest = std::max(farthest, distance);
        const uint32_t offset = nearest >= from ? nearest - from : nearest + L.N - from;
        // The road from half a window before the leaving point to half a window after the
        // rejoining point may be near. With a window of 40 on 400 points, offsets 61 to 379 count
        // as another part of the track.
        if (offset > window + window / 2 && offset < L.N - window / 2 && distance < L.FloorHalf + half + 400) {
            *why = "it comes near another part of the track";
            return false;
        }
    }
    if (farthest < L.FloorHalf + half + 400) {
        *why = "it does not leave the road far enough (the bend is too gentle)";
        return false;
    }
    for (uint32_t k = 1; k < m; ++k) {
        const double turn = std::fabs(wrapAngle(headingOf(s.Points[k + 1] - s.Points[k]) - headingOf(s.Points[k] - s.Points[k - 1])));
        const double step = (s.Points[k + 1] - s.Points[k]).lengthXZ();
        if (turn > 1e-9 && step / turn < half + 100) {
            *why = "it bends tighter than it is wide";
            return false;
        }
    }
    // Heights: the main floor's where the ribbon overlaps it, blending into a straight climb from
    // the leaving point to the rejoining point away from it.
    s.Heights.resize(m + 1);
    for (uint32_t k = 0; k <= m; ++k) {
        const double climb = a.y + (b.y - a.y) * k / m;
        for (int c = -1; c <= 1; ++c) {
            Vec3 p = s.Points[k] + s.Sides[k] * (c * half);
            double outside = 0;
            const double main = L.floorHeightNear(p, &outside);
            // On the floor the blend is 0 and the ribbon has exactly the floor's height; 1500
            // beyond the edge it follows the climb alone. The smoothstep in between has no slope
            // at either end, so no crease shows: 375 outside gives a blend of 0.25 and a weight of
            // about 0.16.
            const double blend = std::clamp(outside / 1500.0, 0.0, 1.0);
            const double smooth = blend * blend * (3 - 2 * blend);
            s.Heights[k].push_back(main + (climb - main) * smooth);
        }
        // Index 1 is the middle of the three heights, stored in the order left edge (-1), centre
        // (0) and right edge (1).
        s.Points[k].y = s.Heights[k][1];
    }
    // Walls along the ribbon where it is off the main floor; the gate at the first point where
    // both of its edges are.
    for (int r = 0; r < 2; ++r) s.WallKept[r].assign(m, 0);
    // Zero stands for no gate found, which is why the search below starts at point 1.
    s.Gate = 0;
    for (uint32_t k = 0; k < m; ++k)
        for (int r = 0; r < 2; ++r) {
            const int c = r == 0 ? -1 : 1;
            double o1 = 0, o2 = 0;
            L.floorHeightNear(s.Points[k] + s.Sides[k] * (c * half), &o1);
            L.floorHeightNear(s.Points[k + 1] + s.Sides[k + 1] * (c * half), &o2);
            // A wall piece is kept when both of its ends are off the floor, so none reaches into
            // the road at the mouths.
            s.WallKept[r][k] = o1 > 20 && o2 > 20;
        }
    for (uint32_t k = 1; k < m && !s.Gate; ++k) {
        double o1 = 0, o2 = 0;
        L.floorHeightNear(s.Points[k] - s.Sides[k] * half, &o1);
        L.floorHeightNear(s.Points[k] + s.Sides[k] * half, &o2);
        if (o1 > 200 && o2 > 200) s.Gate = k;
    }
    if (!s.Gate) {
        *why = "its mouth never leaves the main floor";
        return false;
    }
    const Vec3 middle = s.Points[m / 2];
    const uint32_t mid = (from + window / 2) % L.N;
    // Compares the ribbon's middle with the road point halfway through the window, to tell on
    // which side of the road the ribbon runs and so which main wall it crosses.
    s.Side = L.Side[mid].dot(middle - L.Centre[mid]) >= 0 ? 1 : -1;
    // Open the main wall where the ribbon crosses its line.
    std::vector<uint8_t> open(L.N, 0);
    // Looks at twice the window, starting half a window early, because the ribbon's width can cut
    // the wall before the leaving point and after the rejoining one.
    for (uint32_t k = 0; k < window + window; ++k) {
        const uint32_t i = (from + L.N - window / 2 + k) % L.N;
        const Vec3 e1 = L.rowPoint(i, s.Side * L.FloorHalf), e2 = L.rowPoint(L.next(i), s.Side * L.FloorHalf);
        if (distanceToPolyline(s.Points, e1) < half + 100 || distanceToPolyline(s.Points, e2) < half + 100) open[i] = 1;
    }
    // The clash is looked for over the whole loop before any opening is written, so a refusal
    // changes nothing in WallOpen.
    for (uint32_t i = 0; i < L.N; ++i)
        if (open[i] && L.WallOpen[L.sideIndex(s.Side)][i]) {
            *why = "its mouth meets the killzone";
            return false;
        }
    for (uint32_t i = 0; i < L.N; ++i)
        if (open[i]) L.WallOpen[L.sideIndex(s.Side)][i] = 1;
    L.Shortcut = std::move(s);
    return true;
}

bool Builder::makeShortcut() {
    if (!D.ShortcutRoute.Present) return true;
    std::string why;
    if (!D.ShortcutRoute.Auto) {
        const uint32_t from = static_cast<uint32_t>(std::lround(D.ShortcutRoute.From * L.N)) % L.N;
        const uint32_t to = static_cast<uint32_t>(std::lround(D.ShortcutRoute.To * L.N)) % L.N;
        if (tryShortcut(from, to, &why)) return true;
        return err("the shortcut from " + fractionText(D.ShortcutRoute.From) + " to " + fractionText(D.ShortcutRoute.To) +
                   " does not fit: " + why);
    }
    // The sharpest bends first (over three window lengths), away from the start, the jump and the
    // killzone.
    auto busy = [&](uint32_t i, uint32_t window) {
        if (i < L.N / 12 || i + L.N / 20 > L.N) return true;
        // Both ends of a candidate are tested, and they are a window apart, so a lip between them
        // is closer than a window to at least one end.
        if (D.JumpRamp.Present && cyclicGap(i, L.JumpLip, L.N) < window) return true;
        if (D.KillzonePatch.Present && i + window >= L.KillzoneFrom && i <= L.KillzoneTo + window) return true;
        return false;
    };
    struct Candidate {
        double Turn;
        uint32_t From, To;
        // Ties in the turn are settled by the indices, which keeps the order of trials the same
        // from run to run.
        bool operator<(const Candidate& o) const {
            return Turn != o.Turn ? Turn > o.Turn : From != o.From ? From < o.From : To < o.To;
        }
    };
    std::vector<Candidate> candidates;
    // On a loop of 400 points the windows are 24, 36 and 48 points long.
    for (uint32_t percent : {6u, 9u, 12u}) {
        const uint32_t window = std::max<uint32_t>(8, L.N * percent / 100);
        for (uint32_t i = 0; i + window < L.N; ++i) {
            if (busy(i, window) || busy(i + window, window)) continue;
            double turn = 0;
            // Signed turns are summed, so the two halves of an S-bend cancel out and a bend in one
            // direction scores highest.
            for (uint32_t k = 0; k < window; ++k) turn += wrapAngle(headingOf(L.Dir[i + k + 1]) - headingOf(L.Dir[i + k]));
            if (std::fabs(turn) >= 50.0 * track_layout::kPi / 180.0)
                candidates.push_back({std::fabs(turn), i, i + window});
        }
    }
    std::sort(candidates.begin(), candidates.end());
    for (const Candidate& c : candidates)
        if (tryShortcut(c.From, c.To, &why)) return true;
    // Names the reason the last candidate failed; an empty one means that no stretch turned enough
    // to become a candidate.
    return err("no bend of the loop fits a shortcut (" + (why.empty() ? std::string("none turns 50 degrees") : why) +
               "): give \"from\" and \"to\" or change the shape");
}

void Builder::makeNavLines() {
    const double w = D.RoadHalfWidth;
    NavLineData centre{"CENTER_ROUTE", {}};
    for (uint32_t i = 0; i < L.N; ++i) centre.Points.push_back(L.surfacePoint(i * L.Spacing, 0.0));
    NavLineData camera{"camera_customspline", {}};
    for (uint32_t i = 0; i < L.N; i += 6) {
        Vec3 p = L.floorPoint(i, L.OutsideSide * (L.FloorHalf + 700));
        // The height comes from the floor's edge and not from the point 700 beyond it, so banking
        // does not carry on outwards into the camera's height.
        p.y = L.floorPoint(i, L.OutsideSide * L.FloorHalf).y + 450;
        camera.Points.push_back(p);
    }
    L.NavLines.push_back(centre);
    L.NavLines.push_back(camera);
    for (int k = 0; k < 6; ++k) {
        NavLineData start{"start" + std::to_string(k) + "_customspline", {}};
        // Six lines begin 700, 1200 and so on up to 3200 before the start line, on alternating
        // sides of the road. Each runs 700 forwards in three points; the first ends at L.Length,
        // which surfacePoint() wraps to 0.
        const double back = 700.0 + 500.0 * k;
        const double lateral = (k % 2 == 0 ? 1 : -1) * 0.45 * w;
        for (int step = 0; step < 3; ++step) start.Points.push_back(L.surfacePoint(L.Length - back + 350.0 * step, lateral));
        L.NavLines.push_back(start);
    }
    std::vector<TrafficLineDesc> traffic = D.Traffic;
    if (traffic.empty()) {
        traffic.push_back({0.5 * w, 0.0, 1.0, false});
        traffic.push_back({-0.5 * w, 0.1, 0.45, true});
    }
    for (size_t t = 0; t < traffic.size(); ++t) {
        const TrafficLineDesc& line = traffic[t];
        NavLineData out{"traffic_" + std::to_string(t + 1), {}};
        // A line over the full lap takes each point once and does not repeat the first at its end;
        // other lines stop at N - 1 at the latest.
        const bool closed = line.From <= 0.0 && line.To >= 1.0;
        const uint32_t first = closed ? 0 : static_cast<uint32_t>(std::lround(line.From * L.N));
        const uint32_t last = closed ? L.N - 1 : std::min<uint32_t>(L.N - 1, static_cast<uint32_t>(std::lround(line.To * L.N)));
        for (uint32_t i = first; i <= last; ++i) out.Points.push_back(L.surfacePoint(i * L.Spacing, line.Lateral));
        if (line.Reverse) std::reverse(out.Points.begin(), out.Points.end());
        L.NavLines.push_back(out);
    }
    if (L.Shortcut.Present) {
        NavLineData route{"shortcut_customspline", {}};
        // The first and last points are skipped, since they are the road's own centre points where
        // the ribbon leaves and rejoins.
        for (size_t k = 1; k + 1 < L.Shortcut.Points.size(); ++k) route.Points.push_back(L.Shortcut.Points[k]);
        L.NavLines.push_back(route);
    }
}

bool Builder::run() {
    L = TrackLayout();
    // The layout keeps a pointer to the description, which therefore has to live as long as the
    // layout is used through it.
    L.Desc = &D;
    L.FloorHalf = D.RoadHalfWidth + D.VergeWidth;
    if (!makeLoop() || !checkClearance()) return false;
    makeProfile();
    makeRows();
    makeCrossSection();
    // Both lists need their full size before makeKillzone() and makeShortcut() mark openings in
    // them.
    L.WallOpen[0].assign(L.N, 0);
    L.WallOpen[1].assign(L.N, 0);
    if (D.SurfaceSection.Present) {
        L.SectionFrom = static_cast<uint32_t>(std::lround(D.SurfaceSection.From * L.N));
        L.SectionTo = static_cast<uint32_t>(std::lround(D.SurfaceSection.To * L.N));
    }
    const double az = D.SunAzimuth * track_layout::kPi / 180.0, el = D.SunElevation * track_layout::kPi / 180.0;
    // A unit vector: azimuth 0 points along +z and 90 degrees along +x, while the elevation lifts
    // it from the horizon towards +y.
    L.SunDirection = {std::cos(el) * std::sin(az), std::sin(el), std::cos(el) * std::cos(az)};
    // The killzone goes first, because the shortcut search avoids its rows and refuses a mouth
    // that meets its opening.
    if (!makeKillzone() || !makeShortcut()) return false;
    makeNavLines();
    return true;
}

} // namespace

Vec3 TrackLayout::surfacePoint(double distance, double lateral) const {
    // Rows lie a quarter spacing after their centre points, so row 0 is at distance 0.25 *
    // Spacing. With a spacing of 200, distance 0 becomes -50, wraps to Length - 50 and falls three
    // quarters of the way from row N - 1 to the next.
    double s = std::fmod(distance - 0.25 * Spacing, Length);
    if (s < 0) s += Length;
    const double f = s / Spacing;
    // The modulo catches a quotient that rounding has brought up to exactly N.
    const uint32_t k = static_cast<uint32_t>(f) % N;
    const double v = std::clamp(f - std::floor(f), 0.0, 1.0);
    const double l = std::clamp(lateral, Laterals.front(), Laterals.back());
    size_t c = 0;
    while (c + 2 < Laterals.size() && Laterals[c + 1] <= l) ++c;
    const double u = std::clamp((l - Laterals[c]) / (Laterals[c + 1] - Laterals[c]), 0.0, 1.0);
    // The quad a-b-c-d (rows k and k + 1, columns c and c + 1) is cut along a-c.
    const Vec3 a = rowPoint(k, Laterals[c]), b = rowPoint(k, Laterals[c + 1]);
    const Vec3 cc = rowPoint(k + 1, Laterals[c + 1]), d = rowPoint(k + 1, Laterals[c]);
    // Each branch follows the plane of one triangle, so the point lies on the cut surface and not
    // on a bilinear patch: v >= u is a-c-d, the rest a-b-c. On the diagonal both give the same
    // point.
    if (v >= u) return a + (cc - d) * u + (d - a) * v;
    return a + (b - a) * u + (cc - b) * v;
}

Vec3 TrackLayout::directionAtDistance(double distance) const {
    double s = std::fmod(distance, Length);
    if (s < 0) s += Length;
    // The direction is constant along a segment and changes at the centre points; no quarter
    // offset applies, as this reads Centre and not the rows.
    const uint32_t i = static_cast<uint32_t>(s / Spacing) % N;
    Vec3 d = Centre[next(i)] - Centre[i];
    d.y = 0;
    return d.normalized();
}

// Scans the whole loop in x and z and keeps the lower index on a tie.
uint32_t TrackLayout::nearestCentre(const Vec3& p, double* distance) const {
    uint32_t best = 0;
    double bestD = 1e300;
    for (uint32_t i = 0; i < N; ++i) {
        const double dx = Centre[i].x - p.x, dz = Centre[i].z - p.z, d = dx * dx + dz * dz;
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    if (distance) *distance = std::sqrt(bestD);
    return best;
}

double TrackLayout::floorHeightNear(const Vec3& p, double* outside) const {
    const uint32_t i = nearestCentre(p);
    // the segment (before or after the nearest point) that holds the position
    uint32_t a = i, b = next(i);
    const Vec3 forward = Centre[b] - Centre[a];
    // A position behind the nearest point, seen along the track, belongs to the segment that ends
    // there.
    if ((p - Centre[a]).dot(Vec3{forward.x, 0, forward.z}) < 0) {
        a = (i + N - 1) % N;
        b = i;
    }
    const Vec3 seg = Centre[b] - Centre[a];
    const double len2 = seg.x * seg.x + seg.z * seg.z;
    const double t = std::clamp(len2 > 0 ? ((p.x - Centre[a].x) * seg.x + (p.z - Centre[a].z) * seg.z) / len2 : 0.0, 0.0, 1.0);
    const Vec3 side = (Side[a] * (1 - t) + Side[b] * t).normalized();
    const double lateral = (p - (Centre[a] + seg * t)).dot(side);
    const double clamped = std::clamp(lateral, -FloorHalf, FloorHalf);
    // Zero anywhere on the floor, otherwise the distance beyond its edge: with a FloorHalf of
    // 1400, a lateral of -1650 gives 250.
    if (outside) *outside = std::fabs(lateral) - std::fabs(clamped);
    // Beyond the edge the height is that of the edge itself, because the clamped lateral is used.
    return surfacePoint((a + t) * Spacing, clamped).y;
}

bool buildTrackLayout(const TrackDescription& description, TrackLayout& layout, std::string* error) {
    return Builder(description, layout, error).run();
}

} // namespace qxtools::track
