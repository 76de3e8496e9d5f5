/*
 * Turns a flat cursor position into a point on a quad that stands in the 3D scene. The setters
 * store the quad, its node and the player and drop the cached result. Both readers,
 * GetScreenPosition and MapPoint, go through Update, which casts a ray only when the cursor or the
 * node's transform differs from the last cast. Intersect then gives the hit as fractions of the
 * quad's sides, which Update scales by the root's viewport and converts to stage pixels. Attach
 * links the anchor with one character at a time, and Draw raises a flag around the menu's Render.
 */
#include "menufx/RenderFXAnchor3D.h"

#include "menufx/RenderFX.h"

#include "scene/CSceneCollisionManager.h"
#include "scene/ISceneNode.h"

#include "swfplayer/player.h"
#include "swfplayer/player_context.h"
#include "swfplayer/root.h"

#include <algorithm>
#include <cfloat>

using zorvik::core::line3df;
using zorvik::core::matrix4;
using zorvik::core::triangle3df;
using zorvik::core::vector3df;

namespace {

// The comparison is exact, with no tolerance, so the smallest change of one element causes a new
// cast. Two matrices both flagged as identity skip the element loop.
bool same_transform(const matrix4& a, const matrix4& b) {
    if (a.getDefinitelyIdentityMatrix() && b.getDefinitelyIdentityMatrix()) return true;
    for (int i = 0; i < 16; i++)
        if (a[static_cast<unsigned>(i)] != b[static_cast<unsigned>(i)]) return false;
    return true;
}

// The segment lies wholly below or above the triangle on one axis.
bool outside_on_an_axis(const line3df& line, const triangle3df& t) {
    const float s[3] = {line.start.X, line.start.Y, line.start.Z};
    const float e[3] = {line.end.X, line.end.Y, line.end.Z};
    const vector3df* corners[3] = {&t.pointA, &t.pointB, &t.pointC};
    for (int axis = 0; axis < 3; axis++) {
        float lo = FLT_MAX, hi = -FLT_MAX;
        for (const vector3df* c : corners) {
            const float v = axis == 0 ? c->X : axis == 1 ? c->Y : c->Z;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // Touching the edge of the range does not reject. A segment with z from 0 to 100 misses a
        // triangle at z 150, because 100 < 150, but one ending at 150 goes on to the exact test.
        if (std::max(s[axis], e[axis]) < lo || std::min(s[axis], e[axis]) > hi) return true;
    }
    return false;
}

} // namespace

// Takes this anchor out of the character's record, which would otherwise point at a destroyed
// object.
RenderFXAnchor3D::~RenderFXAnchor3D() { Attach(nullptr); }

void RenderFXAnchor3D::SetNode(zorvik::scene::ISceneNode* node) {
    m_node = node;
    m_have_cache = false;
}

void RenderFXAnchor3D::SetPlayer(swfplayer::player* player) {
    m_player = player;
    m_have_cache = false;
}

void RenderFXAnchor3D::SetTriangles(const triangle3df& first, const triangle3df& second) {
    m_triangles[0] = first;
    m_triangles[1] = second;
    // The cache is keyed by cursor and transform only, so a new shape has to drop it by hand.
    m_have_cache = false;
}

void RenderFXAnchor3D::SetVertices(const std::vector<vector3df>& vertices, const std::vector<std::uint16_t>& indices) {
    m_vertices = vertices;
    m_indices = indices;
    m_have_cache = false;
}

void RenderFXAnchor3D::SetQuad(const vector3df& a, const vector3df& b, const vector3df& c, const vector3df& d) {
    // Index entries 0, 1 and 3 hold 0, 1 and 2, which are A, B and C as Intersect reads them. The
    // two triangles share the diagonal BD.
    SetVertices({a, b, c, d}, {0, 1, 3, 2, 3, 1});
    SetTriangles(triangle3df(a, b, d), triangle3df(c, d, b));
}

void RenderFXAnchor3D::Attach(swfplayer::character* ch) {
    if (swfplayer::character* old = m_attached.get_ptr()) {
        swfplayer::character_custom* custom = old->get_custom();
        // Cleared only while the record still names this anchor: another one may have been
        // attached to the character since.
        if (custom && custom->m_anchor == this) custom->m_anchor = nullptr;
    }
    m_attached = ch;
    if (ch) ch->get_or_create_custom()->m_anchor = this;
}

bool RenderFXAnchor3D::Intersect(const line3df& line, float* u, float* v) const {
    const matrix4 transform = m_node ? m_node->getAbsoluteTransformation() : matrix4();
    // Works on copies, so the members stay in node space however often the node moves.
    triangle3df world[2] = {m_triangles[0], m_triangles[1]};
    for (triangle3df& t : world) {
        transform.transformVect(t.pointA);
        transform.transformVect(t.pointB);
        transform.transformVect(t.pointC);
    }
    vector3df dir = line.end - line.start;
    if (line.start != line.end) dir.normalize();
    const float segment = line.start.getDistanceFromSQ(line.end);
    float best = FLT_MAX;
    bool found = false;
    vector3df hit;
    for (const triangle3df& t : world) {
        // No cull by the corners' distances: a triangle whose corners all lie beyond the best hit
        // can still hold a nearer point.
        if (outside_on_an_axis(line, t)) continue;
        vector3df p;
        if (!t.getIntersectionOfPlaneWithLine(line.start, dir, p)) continue;
        if (!t.isPointInside(p)) continue;
        const float from_start = p.getDistanceFromSQ(line.start);
        // The plane test treats the line as endless. A point is between the ends when both its
        // squared distances are below the squared length: on a segment from 0 to 10, a point at 12
        // fails with 144 > 100, one at 4 passes with 16 and 36. Among the passing points the
        // nearest to the start wins.
        if (!(segment > from_start && segment > p.getDistanceFromSQ(line.end)) || !(from_start < best)) continue;
        best = from_start;
        hit = p;
        found = true;
    }
    if (!found) return false;

    // The corners used below are in node space, so the hit has to go back there.
    if (!transform.getDefinitelyIdentityMatrix()) {
        matrix4 inverse;
        if (transform.getInverse(inverse)) inverse.transformVect(hit);
    }
    if (m_indices.size() < 4) return false;
    const std::uint16_t ia = m_indices[0], ib = m_indices[1], ic = m_indices[3];
    if (ia >= m_vertices.size() || ib >= m_vertices.size() || ic >= m_vertices.size()) return false;
    const vector3df& a = m_vertices[ia];
    const vector3df& b = m_vertices[ib];
    const vector3df& c = m_vertices[ic];
    // Dividing by the squared side length makes the projection a fraction: with B at 0, C at 4 and
    // the hit 1 along that side, u is 1 * 4 / 16 = 0.25.
    const float bc = (c - b).getLengthSQ();
    const float ba = (a - b).getLengthSQ();
    // Coinciding corners map no point.
    if (!(bc > 0.0f) || !(ba > 0.0f)) return false;
    *u = (hit - b).dotProduct(c - b) / bc;
    *v = (hit - b).dotProduct(a - b) / ba;
    return true;
}

void RenderFXAnchor3D::Draw(RenderFX& menu) {
    m_drawing = true;
    menu.Render();
    m_drawing = false;
}

void RenderFXAnchor3D::Update() {
    swfplayer::player* p = m_player.get_ptr();
    swfplayer::root* r = p ? p->get_root() : nullptr;
    if (!r) {
        m_x = m_y = MISS;
        m_have_cache = false;
        return;
    }
    const float cx = r->get_cursor_x(), cy = r->get_cursor_y();
    const matrix4 transform = m_node ? m_node->getAbsoluteTransformation() : matrix4();
    if (m_have_cache && cx == m_cursor_x && cy == m_cursor_y && same_transform(transform, m_cached_transform)) return;

    zorvik::scene::CSceneCollisionManager* collision = m_collision;
    // A manager set on the anchor takes precedence over the one in the player's context.
    if (!collision && p->get_context()) collision = p->get_context()->get_scene_collision_manager();
    float u = 0, v = 0;
    bool hit = false;
    if (collision) {
        m_ray_count++;
        const line3df ray = collision->getRayFromScreenCoordinates(
            zorvik::core::vector2d<zorvik::s32>(static_cast<zorvik::s32>(cx), static_cast<zorvik::s32>(cy)), nullptr);
        hit = Intersect(ray, &u, &v);
    }
    if (hit) {
        int x0, y0, width, height;
        r->get_viewport(&x0, &y0, &width, &height);
        // The fractions become pixels of the viewport first, so u = 0.25 at a width of 800 gives
        // 200; screen_to_stage then converts the pair in place.
        m_x = u * static_cast<float>(width);
        m_y = v * static_cast<float>(height);
        r->screen_to_stage(&m_x, &m_y);
    } else {
        m_x = m_y = MISS;
    }
    m_cached_transform = transform;
    m_cursor_x = cx;
    m_cursor_y = cy;
    // Without a collision manager nothing was cast: the next update tries again.
    m_have_cache = collision != nullptr;
}

void RenderFXAnchor3D::GetScreenPosition(int* x, int* y) {
    Update();
    *x = static_cast<int>(m_x);
    *y = static_cast<int>(m_y);
}

void RenderFXAnchor3D::MapPoint(swfplayer::character* ch, float* x, float* y) {
    Update();
    // There are 20 twips to a pixel. Without a character or a parent the result stays in stage
    // twips.
    float px = m_x * 20.0f, py = m_y * 20.0f;
    if (swfplayer::character* parent = ch ? ch->get_parent() : nullptr) {
        swfplayer::matrix inverse;
        inverse.set_inverse(parent->get_world_matrix());
        inverse.transform(&px, &py);
    }
    *x = px;
    *y = py;
}
