/*
 * Cuts closed outlines with holes into triangles in one call, through a temporary ear_clipper. Its
 * run method loads the paths into one vertex array whose loops are index links, lists the concave
 * corners in the grid, sorts the vertices, bridges the loops together and then clips. The order
 * matters: the grid is filled while each path still occupies its own index range, and bridging and
 * clipping rely on the sorted array, where coincident points are neighbours. Clipping changes
 * links and states but moves no point, so the grid stays fixed.
 */
#include "swfplayer/triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace swfplayer {

namespace {

// The links are indices into the vertex array, so they survive a reallocation but must be
// rewritten whenever the array is reordered.
struct vertex {
    float x, y;
    int next, prev;
    int state; // 0 active, 2 removed
};

// Covers the indices from first up to, but not including, end. Sorting updates leftmost only, so
// the range holds just until the first sort.
struct path_record {
    int first, end, leftmost;
};

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// cross(b - a, c - a) over vertices.
double turn(const vertex& a, const vertex& b, const vertex& c) {
    // Widening before the subtraction avoids rounding the differences to float. A left turn is
    // positive: (0,0), (1,0), (1,1) gives 1 * 1 - 0 * 1 = 1.
    return cross(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y, static_cast<double>(c.x) - a.x,
                 static_cast<double>(c.y) - a.y);
}

bool same_point(const vertex& a, const vertex& b) { return a.x == b.x && a.y == b.y; }

int sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

struct bounds {
    float min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    bool empty = true;
    void add(float x, float y) {
        if (empty) {
            min_x = max_x = x;
            min_y = max_y = y;
            empty = false;
            return;
        }
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
    }
};

int limited_count(double v) {
    // The negated test also sends NaN to 1, and the cap keeps the conversion to int in range.
    if (!(v >= 2)) return 1;
    return v > 256 ? 256 : static_cast<int>(v);
}

// Concave corners, bucketed over the bounds.
class reflex_grid {
public:
    reflex_grid(const bounds& b, int k) : m_b(b) {
        if (k > 0) {
            const double dx = static_cast<double>(b.max_x) - b.min_x, dy = static_cast<double>(b.max_y) - b.min_y;
            // Shares about k / 2 cells between the axes by aspect ratio: a square box with k = 100
            // gets floor(0.707 * 10) = 7 per axis. A box without area gets its cells along one
            // axis, which also avoids a division by zero.
            if (dx * dy > 0) {
                m_nx = limited_count(std::floor(dx / dy * 0.707 * std::sqrt(static_cast<double>(k))));
                m_ny = limited_count(std::floor(dy / dx * 0.707 * std::sqrt(static_cast<double>(k))));
            } else {
                const int count = limited_count(std::floor(0.707 * 0.707 * k));
                if (dx > 0)
                    m_nx = count;
                else
                    m_ny = count;
            }
        }
        m_heads.resize(m_nx * m_ny);
        for (int& h : m_heads) h = -1;
    }

    int cell_x(float x) const { return cell(x, m_b.min_x, m_b.max_x, m_nx); }
    int cell_y(float y) const { return cell(y, m_b.min_y, m_b.max_y, m_ny); }

    void add(float x, float y) {
        const int c = cell_y(y) * m_nx + cell_x(x);
        // Each cell is a linked list threaded through m_points by index; the new point becomes the
        // head, and -1 ends the list.
        m_points.push_back({x, y, m_heads[c]});
        m_heads[c] = m_points.size() - 1;
    }

    // True when a listed point other than the corners lies in the triangle p, v, r.
    bool blocks(const vertex& p, const vertex& v, const vertex& r) const {
        const float x0 = std::min({p.x, v.x, r.x}), x1 = std::max({p.x, v.x, r.x});
        const float y0 = std::min({p.y, v.y, r.y}), y1 = std::max({p.y, v.y, r.y});
        const int cx0 = cell_x(x0), cx1 = cell_x(x1), cy0 = cell_y(y0), cy1 = cell_y(y1);
        for (int cy = cy0; cy <= cy1; cy++) {
            for (int cx = cx0; cx <= cx1; cx++) {
                for (int i = m_heads[cy * m_nx + cx]; i >= 0; i = m_points[i].next) {
                    const point& q = m_points[i];
                    vertex xq{q.x, q.y, 0, 0, 0};
                    // Bridges and touching outlines put several vertices at one position, so the
                    // corners are recognised by coordinates and not by index.
                    if (same_point(xq, p) || same_point(xq, v) || same_point(xq, r)) continue;
                    if (q.x < x0 || q.x > x1 || q.y < y0 || q.y > y1) continue;
                    // Zero counts as inside, so a point lying on an edge of the ear blocks it too.
                    if (turn(p, v, xq) >= 0 && turn(v, r, xq) >= 0 && turn(r, p, xq) >= 0) return true;
                }
            }
        }
        return false;
    }

private:
    struct point {
        float x, y;
        int next;
    };
    static int cell(float v, float lo, float hi, int n) {
        const double d = static_cast<double>(hi) - lo;
        if (!(d > 0)) return 0;
        const double c = (static_cast<double>(v) - lo) * n / d;
        if (!(c >= 0)) return 0;
        // A value at the upper bound would land one cell too far: with lo 0, hi 10 and n 7, the
        // value 10 gives 7 and is cut to 6.
        return c >= n ? n - 1 : static_cast<int>(c);
    }

    bounds m_b;
    int m_nx = 1, m_ny = 1;
    array<int> m_heads;
    array<point> m_points;
};

// An edge kept as its bounding box and whether it rises.
struct box_edge {
    float min_x, min_y, max_x, max_y;
    bool rising;
};

// The box and the slope are enough to rebuild both endpoints: (5,0) to (0,5) is not rising, so
// segments_cross gets back (0,5) and (5,0). The direction is lost, but the crossing test does not
// depend on it.
box_edge make_edge(const vertex& a, const vertex& b) {
    box_edge e;
    e.min_x = std::min(a.x, b.x);
    e.max_x = std::max(a.x, b.x);
    e.min_y = std::min(a.y, b.y);
    e.max_y = std::max(a.y, b.y);
    e.rising = (static_cast<double>(b.x) - a.x) * (static_cast<double>(b.y) - a.y) > 0;
    return e;
}

bool segments_cross(const vertex& a, const vertex& b, const box_edge& e) {
    vertex c{e.min_x, e.rising ? e.min_y : e.max_y, 0, 0, 0};
    vertex d{e.max_x, e.rising ? e.max_y : e.min_y, 0, 0, 0};
    if (same_point(a, b) && same_point(a, c) && same_point(a, d)) return false;
    const int s1 = sign(turn(a, b, c)) * sign(turn(a, b, d));
    const int s2 = sign(turn(c, d, a)) * sign(turn(c, d, b));
    // a and b must lie strictly on opposite sides of the edge, so an edge that ends at a or b does
    // not count. An edge whose end touches the segment between them does count, through s1 == 0.
    return s2 < 0 && s1 <= 0;
}

class ear_clipper {
public:
    void run(array<float>* out, int path_count, const array<float>* paths) {
        int points = 0, used_paths = 0;
        for (int i = 0; i < path_count; i++) {
            const int n = paths[i].size() / 2;
            if (n > 0) {
                points += n;
                used_paths++;
            }
        }
        if (points == 0) return;
        // Leaves room for the two vertex copies that each bridge adds.
        m_v.reserve(points + 2 * used_paths);
        for (int i = 0; i < path_count; i++) {
            const int n = paths[i].size() / 2;
            if (n == 0) continue;
            path_record rec{m_v.size(), m_v.size() + n, m_v.size()};
            for (int j = 0; j < n; j++) {
                const int idx = m_v.size();
                const float x = paths[i][2 * j], y = paths[i][2 * j + 1];
                m_v.push_back({x, y, idx + 1, idx - 1, 0});
                m_bounds.add(x, y);
                const vertex& l = m_v[rec.leftmost];
                // Ties on x go to the lower y, the same order as sort_vertices, so leftmost ends
                // up as the lowest sorted index of its path.
                if (x < l.x || (x == l.x && y < l.y)) rec.leftmost = idx;
            }
            m_v[rec.end - 1].next = rec.first;
            m_v[rec.first].prev = rec.end - 1;
            m_paths.push_back(rec);
        }

        reflex_grid grid(m_bounds, m_v.size() / 2);
        for (const path_record& rec : m_paths) {
            for (int i = rec.first; i < rec.end; i++) {
                const vertex& v = m_v[i];
                if (turn(m_v[v.prev], v, m_v[v.next]) <= 0) grid.add(v.x, v.y);
            }
        }
        sort_vertices();
        if (m_paths.size() >= 2) join_paths();

        // A single loop of n vertices gives n - 2 triangles of six floats: a square with a square
        // hole has 8 + 2 = 10 vertices, so 8 triangles and 48 floats.
        out->reserve(out->size() + 6 * std::max(0, m_v.size() - 2));
        clip(out, grid);
    }

private:
    // Sorts by x then y and rewrites every link through the old-to-new map.
    void sort_vertices() {
        const int n = m_v.size();
        array<int> order;
        order.resize(n);
        for (int i = 0; i < n; i++) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
            return m_v[a].x < m_v[b].x || (m_v[a].x == m_v[b].x && m_v[a].y < m_v[b].y);
        });
        array<int> new_index;
        new_index.resize(n);
        for (int i = 0; i < n; i++) new_index[order[i]] = i;
        array<vertex> sorted;
        sorted.resize(n);
        for (int i = 0; i < n; i++) {
            vertex v = m_v[order[i]];
            v.next = new_index[v.next];
            v.prev = new_index[v.prev];
            sorted[i] = v;
        }
        m_v.swap(sorted);
        for (path_record& rec : m_paths) rec.leftmost = new_index[rec.leftmost];
    }

    void join_paths() {
        // Joining in this order means that each vertex with a lower index than b already belongs
        // to the joined loop, because the leftmost vertex of its path comes no later than itself.
        std::stable_sort(m_paths.begin(), m_paths.end(),
                         [](const path_record& a, const path_record& b) { return a.leftmost < b.leftmost; });
        array<box_edge> edges;
        edges.reserve(m_v.size() + m_paths.size());
        for (const vertex& v : m_v) edges.push_back(make_edge(v, m_v[v.next]));
        for (int p = 1; p < m_paths.size(); p++) {
            const int b = m_paths[p].leftmost;
            if (b <= 0) continue;
            int chosen = b - 1;
            // Tries the closest preceding vertex in sorted order first; if every candidate crosses
            // an edge, b - 1 is kept.
            for (int i = b - 1; i >= 0; i--) {
                bool crosses = false;
                for (const box_edge& e : edges) {
                    if (segments_cross(m_v[b], m_v[i], e)) {
                        crosses = true;
                        break;
                    }
                }
                if (!crosses) {
                    chosen = i;
                    break;
                }
            }
            const int i = chosen;
            const int b2 = m_v.size();
            const int i2 = b2 + 1;
            // The copies are taken before b and i change because they carry the old links. The
            // joined loop then runs i, b, around the path, b2, i2 and on to the old successor of
            // i.
            vertex bc = m_v[b], ic = m_v[i];
            m_v.push_back(bc);
            m_v.push_back(ic);
            m_v[b].prev = i;
            m_v[i].next = b;
            m_v[b2].next = i2;
            m_v[i2].prev = b2;
            m_v[m_v[b2].prev].next = b2;
            m_v[m_v[i2].next].prev = i2;
            // Lets later bridges be tested against this one; both directions cover the same
            // segment, so one entry is enough.
            edges.push_back(make_edge(m_v[b], m_v[i]));
        }
        // The copies sit at the end of the array and must move next to their originals, since
        // find_partner looks for coincident vertices only among neighbours.
        sort_vertices();
    }

    // The cone at v between p and k holds n.
    bool in_cone(const vertex& p, const vertex& v, const vertex& k, const vertex& n) const {
        // At a convex corner n must be left of both edges; at a concave one, left of either is
        // enough.
        const bool convex = turn(p, v, k) > 0;
        const bool left1 = turn(v, k, n) >= 0;
        const bool left2 = turn(p, v, n) >= 0;
        return convex ? (left1 && left2) : (left1 || left2);
    }

    int find_partner(int pi, int vi, const reflex_grid& grid) const {
        const vertex& p = m_v[pi];
        const vertex& v = m_v[vi];
        // A zero-length edge has no direction to test, so v goes with its own successor, unless p
        // and v are all that is left of the loop.
        if (same_point(p, v)) return v.next == pi ? -1 : v.next;
        int run0 = vi, run1 = vi;
        while (run0 > 0 && same_point(m_v[run0 - 1], v)) run0--;
        while (run1 + 1 < m_v.size() && same_point(m_v[run1 + 1], v)) run1++;

        int ri = -1;
        // Looks at the successors of all vertices at this position and keeps the one that closes
        // the narrowest cone with p.
        for (int m = run0; m <= run1; m++) {
            const int ni = m_v[m].next;
            const vertex& n = m_v[ni];
            if (n.state == 2 || !(turn(p, v, n) > 0)) continue;
            if (ri < 0 || in_cone(p, v, m_v[ri], n)) ri = ni;
        }
        if (ri < 0) return -1;
        const vertex& r = m_v[ri];

        for (int m = run0; m <= run1; m++) {
            // An edge that reaches v from inside the cone would be covered by the ear, so such an
            // ear is refused.
            const vertex& q = m_v[m_v[m].prev];
            if (q.state == 2 || same_point(q, p) || same_point(q, r)) continue;
            if (turn(p, v, q) > 0 && in_cone(p, v, r, q)) return -1;
        }

        // For a plain corner p leads in and r follows, so s and t are both 1. A bridge running
        // both ways cancels to 0, and an ear with neither count above 0 is refused.
        int s = 0, t = 0;
        for (int m = run0; m <= run1; m++) {
            if (m_v[m].state == 2) continue;
            const vertex& q = m_v[m_v[m].prev];
            const vertex& n = m_v[m_v[m].next];
            // s: edges from P into the run minus edges back to P; t: edges on to R minus edges from R.
            if (!same_point(q, r)) {
                if (same_point(q, p)) s++;
            } else {
                t--;
            }
            if (!same_point(n, r)) {
                if (same_point(n, p)) s--;
            } else {
                t++;
            }
        }
        if (!(s > 0 || t > 0)) return -1;
        if (grid.blocks(p, v, r)) return -1;
        return ri;
    }

    void clip(array<float>* out, const reflex_grid& grid) {
        int cursor = 0;
        while (cursor < m_v.size()) {
            const int vi = cursor++;
            vertex& v = m_v[vi];
            if (v.state == 2 || v.prev == vi) continue;
            const int pi = v.prev;
            const int ri = find_partner(pi, vi, grid);
            if (ri < 0) continue;
            // r may follow another vertex at the position of v. Exchanging the successors of the
            // two makes v lead to r without moving a point.
            if (m_v[ri].prev != vi) {
                const int wi = m_v[ri].prev;
                const int old_next = v.next;
                m_v[wi].next = old_next;
                m_v[old_next].prev = wi;
                m_v[ri].prev = vi;
                v.next = ri;
            }
            v.state = 2;
            // A removed vertex points at itself, so a later scan of its run that follows its links
            // meets state 2 and skips it.
            v.next = v.prev = vi;
            m_v[pi].next = ri;
            m_v[ri].prev = pi;
            // p and r have new neighbours and may have become ears, so the scan steps back to the
            // lowest index involved and to the start of its run. It steps back only after a
            // removal, so the loop ends. A unit square loses (0,0), then (0,1), and the two
            // vertices left give no ear.
            cursor = std::min({cursor, pi, vi, ri});
            while (cursor > 0 && same_point(m_v[cursor - 1], m_v[cursor])) cursor--;
            if (pi != vi && vi != ri && pi != ri) {
                for (int idx : {pi, vi, ri}) {
                    out->push_back(m_v[idx].x);
                    out->push_back(m_v[idx].y);
                }
            }
        }
    }

    array<vertex> m_v;
    array<path_record> m_paths;
    bounds m_bounds;
};

} // namespace

void triangulate_paths(array<float>* out, int path_count, const array<float>* paths) {
    if (!out || path_count <= 0 || !paths) return;
    ear_clipper clipper;
    clipper.run(out, path_count, paths);
}

} // namespace swfplayer
