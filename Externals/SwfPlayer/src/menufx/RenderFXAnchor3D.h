// A movie shown on a flat quad of the 3D scene instead of on the screen plane: the anchor maps the
// cursor through the scene onto the movie's stage. It casts the ray from the active camera through
// the cursor's screen point (the scene's collision manager), intersects it with the quad's two
// triangles and turns the hit into stage pixels; the position is recomputed only when the cursor
// or the quad's node has moved, and is (-100000, -100000) when the cursor misses the quad.
//
// A character that carries an anchor (Attach) is hit-tested and reports "_xmouse"/"_ymouse"
// through it, and the movie's own display pass leaves it out: the quad's owner draws it with Draw
// (for example into a render target that textures the quad).
//
//   RenderFXAnchor3D anchor;
//   anchor.SetPlayer(menu->GetPlayer());        // the movie whose root holds the cursor
//   anchor.SetNode(screenNode);                 // the quad's scene node
//   anchor.SetQuad(a, b, c, d);                 // corners in the node's space: B is the stage's
//                                               // top left, C its top right, A its bottom left
//   anchor.Attach(menu->GetRootMovie());        // the clip the quad shows
//   driver->pushRenderTarget(quadTexture);       // each frame, the quad's texture:
//   anchor.Draw(*menu);                          // the movie with the anchored clip
//   driver->popRenderTarget();
// The collision manager comes from the player context (player_context::set_scene_collision_manager)
// unless SetCollisionManager names one.
#pragma once

#include "CMatrix4.h"
#include "triangle3d.h"
#include "vector3d.h"

#include "swfplayer/character.h"

#include <cstdint>
#include <vector>

namespace zorvik::scene {
class CSceneCollisionManager;
class ISceneNode;
} // namespace zorvik::scene

namespace swfplayer {
class player;
}

class RenderFX;

class RenderFXAnchor3D : public swfplayer::anchor_3d {
public:
    static constexpr float MISS = -100000.0f;

    RenderFXAnchor3D() = default;
    ~RenderFXAnchor3D() override;
    RenderFXAnchor3D(const RenderFXAnchor3D&) = delete;
    RenderFXAnchor3D& operator=(const RenderFXAnchor3D&) = delete;

    // The node is not counted; it must outlive the anchor or be set to null first.
    void SetNode(zorvik::scene::ISceneNode* node);
    void SetPlayer(swfplayer::player* player);
    void SetCollisionManager(zorvik::scene::CSceneCollisionManager* manager) {
        m_collision = manager;
        m_have_cache = false;
    }
    // The two collision triangles, in the node's space.
    void SetTriangles(const zorvik::core::triangle3df& first, const zorvik::core::triangle3df& second);
    // The quad's vertices and index list (node space); index entries 0, 1 and 3 name the corners
    // A, B and C of the mapping.
    void SetVertices(const std::vector<zorvik::core::vector3df>& vertices, const std::vector<std::uint16_t>& indices);
    // All of it from four corners: vertices A, B, C, D, indices 0 1 3 2 3 1, triangles ABD and CDB.
    void SetQuad(const zorvik::core::vector3df& a, const zorvik::core::vector3df& b, const zorvik::core::vector3df& c,
                 const zorvik::core::vector3df& d);
    // Sets this anchor in the character's record (null detaches it), so the character hit-tests,
    // reads its mouse and is left out of the movie's display pass through it.
    void Attach(swfplayer::character* ch);

    // The menu's Render with the anchored clip shown, into whatever target is bound.
    void Draw(RenderFX& menu);
    bool IsDrawing() const override { return m_drawing; }

    void Update();
    // Update, then the position in stage pixels, truncated.
    void GetScreenPosition(int* x, int* y) override;
    // Update, then the position in twips, taken into the space of the character's parent.
    void MapPoint(swfplayer::character* ch, float* x, float* y);

    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    // Rays cast so far (a cursor and a node that did not move cost none).
    int GetRayCount() const { return m_ray_count; }

private:
    // The hit's quad coordinates (u, v); false without a hit.
    bool Intersect(const zorvik::core::line3df& line, float* u, float* v) const;

    zorvik::scene::ISceneNode* m_node = nullptr;
    zorvik::core::triangle3df m_triangles[2];
    std::vector<zorvik::core::vector3df> m_vertices;
    std::vector<std::uint16_t> m_indices;
    zorvik::core::matrix4 m_cached_transform;
    bool m_have_cache = false;
    swfplayer::weak_ptr<swfplayer::player> m_player;
    zorvik::scene::CSceneCollisionManager* m_collision = nullptr;
    float m_cursor_x = 0, m_cursor_y = 0;
    float m_x = MISS, m_y = MISS;
    int m_ray_count = 0;
    bool m_drawing = false;
    swfplayer::weak_ptr<swfplayer::character> m_attached;
};
