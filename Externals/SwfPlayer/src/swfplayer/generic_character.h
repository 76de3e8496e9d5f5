// The stage instance of definitions without an instance class of their own (shapes, morph
// shapes, bitmaps, static texts): draws its definition and hit-tests through it.
#pragma once

#include "swfplayer/character.h"

namespace swfplayer {

class generic_character : public character {
public:
    generic_character(player* p, character_def* def, character* parent, int id);
    ~generic_character() override;

    bool is(int class_id) const override { return class_id == AS_PLAIN_CHARACTER || character::is(class_id); }
    void display() override;
    // (x, y) in the parent's space.
    character* find_mouse_target(float x, float y) override;
    bool contains_point(float x, float y) override { return find_mouse_target(x, y) != nullptr; }
    character_def* get_character_def() override { return m_def.get_ptr(); }
    void set_definition(character_def* def) override { m_def = def; }
    // A pooled instance keeps no definition alive.
    void prepare_for_pool() override { m_def = nullptr; }

private:
    smart_ptr<character_def> m_def;
};

} // namespace swfplayer
