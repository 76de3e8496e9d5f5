// The "flash" package object: "geom" with Point, Matrix, Transform and ColorTransform, and
// "Events" with MouseEvent.CLICK.
#pragma once

#include "swfplayer/as_object.h"
#include "swfplayer/character.h"
#include "swfplayer/swf_types.h"

namespace swfplayer {


enum as_geom_class_id {
    AS_POINT = 25,
    AS_MATRIX = 26,
    AS_TRANSFORM = 27,
    AS_EVENTS = 39,
    AS_MOUSE_EVENT = 40,
};

class as_point : public as_object {
public:
    as_point(player* p, float x, float y);

    bool is(int class_id) const override { return class_id == AS_POINT || class_id == AS_OBJECT; }
    bool get_member(const rt_string& name, as_value* val) override;
    bool set_member(const rt_string& name, const as_value& val) override;

    float m_x;
    float m_y;
};

class as_matrix : public as_object {
public:
    explicit as_matrix(player* p, const matrix& m = matrix::identity);

    bool is(int class_id) const override { return class_id == AS_MATRIX || class_id == AS_OBJECT; }

    matrix m_matrix;
};

// The colour and placement of one character as objects. The members are snapshots, except
// the concatenated ones, which follow the character while it lives.
class as_transform : public as_object {
public:
    as_transform(player* p, character* target);

    bool is(int class_id) const override { return class_id == AS_TRANSFORM || class_id == AS_OBJECT; }
    bool get_member(const rt_string& name, as_value* val) override;
    bool set_member(const rt_string& name, const as_value& val) override;

    // Null once the character is gone.
    character* get_target() const { return m_target.get_ptr(); }
    void set_target(character* target) { m_target = target; }

private:
    // Keeps the value as a member that is not enumerated.
    void store(const rt_string& name, const as_value& val);

    weak_ptr<character> m_target;
};

// The player's flash package (the global member "flash").
as_value make_flash_package(player* p);

// The character's matrix replaced by its own copy of m; its world matrix is recomputed when next
// asked for.
void override_matrix(character* ch, const matrix& m);

void as_global_point_ctor(const fn_call& fn);
void as_point_add(const fn_call& fn);
void as_point_subtract(const fn_call& fn);
void as_point_normalize(const fn_call& fn);
void as_global_matrix_ctor(const fn_call& fn);
void as_matrix_translate(const fn_call& fn);
void as_matrix_rotate(const fn_call& fn);
void as_matrix_scale(const fn_call& fn);
void as_matrix_concat(const fn_call& fn);
void as_matrix_clone(const fn_call& fn);
void as_matrix_invert(const fn_call& fn);
void as_matrix_transform_point(const fn_call& fn);
void as_global_transform_ctor(const fn_call& fn);

} // namespace swfplayer
