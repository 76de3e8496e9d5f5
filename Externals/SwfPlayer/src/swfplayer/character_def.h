// Base of every character definition: shapes, texts, clips, bitmaps, fonts, sounds and movies.
#pragma once

#include "swfplayer/ref_counted.h"

namespace swfplayer {

class as_function;
class character;
class player;
class rt_file;
class stream;
struct rect;

struct cache_options {
    bool m_include_font_bitmaps = true;
};

// Class ids answered by is().
enum swf_class_id {
    AS_OBJECT = 0,
    AS_CHARACTER = 1,
    AS_SPRITE = 2,
    AS_PLAIN_CHARACTER = 3,
    AS_MOVIE_DEF = 8,
    AS_MOVIE_DEF_SUB = 9,
    AS_CHARACTER_DEF = 10,
    AS_SPRITE_DEF = 11,
    AS_SOUND_SAMPLE = 13,
    AS_FONT = 19,
    AS_CANVAS = 20,
    AS_BITMAP_CHARACTER = 33,
    AS_BUTTON = 60,
    AS_BUTTON_DEF = 61,
};

class character_def : public ref_counted {
public:
    explicit character_def(player* p);
    ~character_def() override;

    virtual bool is(int class_id) const { return class_id == AS_CHARACTER_DEF; }
    virtual void display(character* instance) {}
    virtual bool point_test_local(float x, float y) { return false; }
    virtual void get_bound(rect* bound) {}
    // A generic character over this definition.
    virtual character* create_character_instance(character* parent, int id);
    virtual void write_cache_data(rt_file* out, const cache_options& options) {}
    virtual void read_cache_data(rt_file* in) {}
    // Overridden by the text definitions.
    virtual void read_text_settings(stream* in, int tag_type) {}
    virtual as_function* class_for_instance(character* instance) { return nullptr; }

    int get_id() const { return m_id; }
    void set_id(int id) { m_id = id; }
    player* get_player() const { return m_player.get_ptr(); }
    as_function* get_registered_class() const { return m_registered_class.get_ptr(); }
    void set_registered_class(as_function* ctor);

protected:
    int m_id = -1;
    weak_ptr<as_function> m_registered_class;
    weak_ptr<player> m_player;
};

class as_object;
class as_value;

// Runs the registered script class's constructor on a new instance: the definition's stored
// constructor, else the one class_for_instance finds; nothing without one.
void instanciate_registered_class(character_def* def, character* instance);
// Stores a weak reference to the value's function object as the definition's class constructor.
void set_registered_class(character_def* def, const as_value& ctor);

} // namespace swfplayer
