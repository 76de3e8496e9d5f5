// The root of a played movie: its definition and its root movie clip.
// Here: the links the script side reads (root movie clip, definition); frames, input, drag state
// and drawing come with the root movie itself.
#pragma once

#include "swfplayer/listener.h"
#include "swfplayer/ref_counted.h"

namespace swfplayer {

class character;
class movie_definition_sub;
class player;

class root : public ref_counted {
public:
    root(player* p, movie_definition_sub* def);
    ~root() override;

    character* get_root_movie() const { return m_movie.get_ptr(); }
    void set_root_movie(character* movie);
    movie_definition_sub* get_movie_definition() const { return m_def.get_ptr(); }
    player* get_player() const { return m_player.get_ptr(); }
    // The characters that answer has_key_press_handler (the display lists add and remove them).
    listener& get_key_listeners() { return m_key_listeners; }

private:
    weak_ptr<player> m_player;
    smart_ptr<movie_definition_sub> m_def;
    smart_ptr<character> m_movie;
    listener m_key_listeners;
};

} // namespace swfplayer
