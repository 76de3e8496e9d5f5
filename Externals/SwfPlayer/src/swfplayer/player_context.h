// What all players share: the glyph providers, the list of live players, the counter that
// numbers movie definitions and the engine's video driver. The menu layer makes one at start-up.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/ref_counted.h"

namespace zorvik::video {
class IVideoDriver;
}
namespace zorvik::scene {
class CSceneCollisionManager;
}

namespace swfplayer {

class player;

// Base of the TrueType and bitmap-font glyph providers that the text drawing brings; the
// context owns and deletes them (a provider shuts itself down in its destructor).
class glyph_provider : public swfplayer_object {
public:
    virtual ~glyph_provider() = default;
    // Ends the write access to the provider's glyph texture cache when it is locked, so that its
    // texture uploads before the batch draws with it.
    virtual void unlock_glyph_cache() {}
};

class player_context : public ref_counted {
public:
    player_context() = default;
    // Deletes the TrueType provider, then the bitmap provider; the players are not touched.
    ~player_context() override;

    // Owned; a new provider replaces (and deletes) the old one.
    void set_glyph_provider(glyph_provider* provider);
    glyph_provider* get_glyph_provider() const { return m_glyph_provider; }
    void set_bitmap_glyph_provider(glyph_provider* provider);
    glyph_provider* get_bitmap_glyph_provider() const { return m_bitmap_glyph_provider; }

    // The live players in order of construction (not owned).
    const array<player*>& get_players() const { return m_players; }
    void add_player(player* p) { m_players.push_back(p); }
    // The first entry of the player; the others keep their order.
    void remove_player(player* p);

    // The serial number of a new movie definition: the counter's value, which then grows by one.
    int take_definition_serial() { return m_definition_counter++; }
    int get_definition_counter() const { return m_definition_counter; }

    void set_video_driver(zorvik::video::IVideoDriver* driver) { m_video_driver = driver; }
    zorvik::video::IVideoDriver* get_video_driver() const { return m_video_driver; }
    // The scene's collision manager beside the driver: movies shown on quads of the 3D scene cast
    // the cursor's ray through it (menufx/RenderFXAnchor3D.h). Not counted.
    void set_scene_collision_manager(zorvik::scene::CSceneCollisionManager* manager) { m_collision = manager; }
    zorvik::scene::CSceneCollisionManager* get_scene_collision_manager() const { return m_collision; }

private:
    glyph_provider* m_glyph_provider = nullptr;
    glyph_provider* m_bitmap_glyph_provider = nullptr;
    array<player*> m_players;
    int m_definition_counter = 0;
    zorvik::video::IVideoDriver* m_video_driver = nullptr;
    zorvik::scene::CSceneCollisionManager* m_collision = nullptr;
};

} // namespace swfplayer
