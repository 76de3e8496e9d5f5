/*
 * Gives scripts the Point, Matrix and Transform objects and builds the flash package that offers
 * their constructors. The native methods check the class of this and of their object arguments,
 * and on a mismatch return without touching the result. Points and matrices hold their own numbers
 * and know no clip. A Transform ties them to one: assigning its matrix or colorTransform changes
 * the clip, and reading a concatenated member fetches the clip's current state.
 */
#include "swfplayer/as_geom.h"

#include "swfplayer/as_color.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/character.h"
#include "swfplayer/player.h"
#include "swfplayer/standard_properties.h"

#include <cmath>

namespace swfplayer {

namespace {

struct method_row {
    const char* name;
    as_c_function_ptr fn;
};

// N comes from the array itself, so a table needs no end marker and can grow freely.
template <int N>
void add_methods(as_object* obj, const method_row (&rows)[N]) {
    for (const method_row& m : rows) {
        as_value fn;
        fn.set_native_function(m.fn);
        obj->builtin_member(rt_string(m.name), fn);
    }
}

namespace as_geom {
// May give null; the objects made here are then created without a player.
player* player_of(const fn_call& fn) { return fn.env ? fn.env->get_player() : nullptr; }
} // namespace as_geom

// Null stands for both no object and an object of another class, so callers need a single test
// before using the cast pointer. The helpers below work the same way.
as_point* point_of(const as_value& v) {
    as_object* obj = v.to_object();
    return obj && obj->is(AS_POINT) ? static_cast<as_point*>(obj) : nullptr;
}

as_matrix* matrix_of(const as_value& v) {
    as_object* obj = v.to_object();
    return obj && obj->is(AS_MATRIX) ? static_cast<as_matrix*>(obj) : nullptr;
}

as_color_transform* color_transform_of(const as_value& v) {
    as_object* obj = v.to_object();
    return obj && obj->is(AS_COLOR_TRANSFORM) ? static_cast<as_color_transform*>(obj) : nullptr;
}

as_point* this_point(const fn_call& fn) {
    return fn.this_ptr && fn.this_ptr->is(AS_POINT) ? static_cast<as_point*>(fn.this_ptr) : nullptr;
}

as_matrix* this_matrix(const fn_call& fn) {
    return fn.this_ptr && fn.this_ptr->is(AS_MATRIX) ? static_cast<as_matrix*>(fn.this_ptr) : nullptr;
}

bool name_is(const rt_string& name, const char* text) { return rt_string::stricmp(name.c_str(), text) == 0; }

// t = l * t: l's mapping follows t's.
void left_multiply(matrix& t, const matrix& l) {
    // Each new cell mixes both old rows, so the products must read a copy of t while t is being
    // written.
    const matrix old = t;
    for (int r = 0; r < 2; r++) {
        t.set(r, 0, l.m_[r][0] * old.m_[0][0] + l.m_[r][1] * old.m_[1][0]);
        t.set(r, 1, l.m_[r][0] * old.m_[0][1] + l.m_[r][1] * old.m_[1][1]);
        // The third row is taken as 0 0 1, which is why l's own translation is simply added.
        // Doubling a matrix that moves by 10 gives 2 * 10 + 0 = 20.
        t.set(r, 2, l.m_[r][0] * old.m_[0][2] + l.m_[r][1] * old.m_[1][2] + l.m_[r][2]);
    }
}

// The sign selects sum or difference: (3, 4) and (1, 2) with -1 give (2, 2). The result is a new
// point and neither operand changes.
void point_sum(const fn_call& fn, float sign) {
    as_point* self = this_point(fn);
    as_point* other = fn.nargs >= 1 ? point_of(fn.arg(0)) : nullptr;
    if (!self || !other) return;
    smart_ptr<as_point> result(
        new as_point(as_geom::player_of(fn), self->m_x + sign * other->m_x, self->m_y + sign * other->m_y));
    fn.result->set_as_object(result.get_ptr());
}

// The events object and its MouseEvent.
class as_events : public as_object {
public:
    explicit as_events(player* p) : as_object(p) {}
    bool is(int class_id) const override { return class_id == AS_EVENTS || class_id == AS_OBJECT; }
};

class as_mouse_event : public as_events {
public:
    explicit as_mouse_event(player* p) : as_events(p) {}
    // Falls back on the base class, so a mouse event also passes as an events object and as a
    // plain object.
    bool is(int class_id) const override { return class_id == AS_MOUSE_EVENT || as_events::is(class_id); }
};

} // namespace

void override_matrix(character* ch, const matrix& m) {
    if (ch) ch->set_matrix(m);
}

// Point

as_point::as_point(player* p, float x, float y) : as_object(p), m_x(x), m_y(y) {
    // The table is shared, but the methods are added to each new point as members of its own.
    static const method_row s_methods[] = {
        {"add", as_point_add}, {"subtract", as_point_subtract}, {"normalize", as_point_normalize}};
    add_methods(this, s_methods);
}

// Coordinates come from the fields and length is computed on each read, 5 for (3, 4). Names match
// in any case, and a null val just asks whether the member exists.
bool as_point::get_member(const rt_string& name, as_value* val) {
    double v;
    if (name_is(name, "x"))
        v = m_x;
    else if (name_is(name, "y"))
        v = m_y;
    else if (name_is(name, "length"))
        v = std::sqrt(m_x * m_x + m_y * m_y);
    else
        return as_object::get_member(name, val);
    if (val) val->set_double(v);
    return true;
}

// Coordinates are narrowed to float. Other names, length among them, are passed to the base class
// and leave the coordinates alone.
bool as_point::set_member(const rt_string& name, const as_value& val) {
    if (name_is(name, "x")) {
        m_x = static_cast<float>(val.to_number());
        return true;
    }
    if (name_is(name, "y")) {
        m_y = static_cast<float>(val.to_number());
        return true;
    }
    return as_object::set_member(name, val);
}

void as_global_point_ctor(const fn_call& fn) {
    float x = 0, y = 0;
    // Exactly two arguments are needed; with one or three the point is (0, 0).
    if (fn.nargs == 2) {
        x = static_cast<float>(fn.arg(0).to_number());
        y = static_cast<float>(fn.arg(1).to_number());
    }
    smart_ptr<as_point> point(new as_point(as_geom::player_of(fn), x, y));
    fn.result->set_as_object(point.get_ptr());
}

void as_point_add(const fn_call& fn) { point_sum(fn, 1.0f); }

void as_point_subtract(const fn_call& fn) { point_sum(fn, -1.0f); }

// Scales the point in place to the given length: (3, 4) with 10 has the factor 10 / 5 = 2 and
// becomes (6, 8). A negative length also reverses the direction, and 0 leaves the point as it is.
void as_point_normalize(const fn_call& fn) {
    as_point* self = this_point(fn);
    if (!self || fn.nargs < 1) return;
    const float length = static_cast<float>(fn.arg(0).to_number());
    if (length == 0.0f) return;
    // The squares are taken in double, where even the largest float does not overflow.
    const double x = self->m_x, y = self->m_y;
    const float f = static_cast<float>(length / std::sqrt(x * x + y * y));
    self->m_x *= f;
    self->m_y *= f;
}

// Matrix

as_matrix::as_matrix(player* p, const matrix& m) : as_object(p), m_matrix(m) {
    static const method_row s_methods[] = {
        {"translate", as_matrix_translate}, {"rotate", as_matrix_rotate}, {"scale", as_matrix_scale},
        {"concat", as_matrix_concat},       {"clone", as_matrix_clone},   {"invert", as_matrix_invert},
        {"transformPoint", as_matrix_transform_point}};
    add_methods(this, s_methods);
}

void as_global_matrix_ctor(const fn_call& fn) {
    smart_ptr<as_matrix> m(new as_matrix(as_geom::player_of(fn)));
    // a, b, c, d, tx, ty in argument order.
    static const int s_cells[6][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}, {1, 2}};
    for (int i = 0; i < fn.nargs && i < 6; i++)
        m->m_matrix.set(s_cells[i][0], s_cells[i][1], finite_float(fn.arg(i).to_number()));
    fn.result->set_as_object(m.get_ptr());
}

// Only the last column changes, so the shift comes after the existing mapping: a horizontal offset
// of 5 moved by 3 becomes 8, whatever the scale.
void as_matrix_translate(const fn_call& fn) {
    as_matrix* self = this_matrix(fn);
    if (!self || fn.nargs < 2) return;
    matrix& m = self->m_matrix;
    m.set(0, 2, finite_float(m.m_[0][2] + fn.arg(0).to_number()));
    m.set(1, 2, finite_float(m.m_[1][2] + fn.arg(1).to_number()));
}

void as_matrix_rotate(const fn_call& fn) {
    as_matrix* self = this_matrix(fn);
    if (!self || fn.nargs < 1) return;
    matrix r;
    r.set_scale_rotation(1.0f, 1.0f, static_cast<float>(fn.arg(0).to_number()));
    // The rotation follows the existing mapping, so an offset already in the matrix is turned as
    // well.
    left_multiply(self->m_matrix, r);
}

void as_matrix_scale(const fn_call& fn) {
    as_matrix* self = this_matrix(fn);
    if (!self || fn.nargs < 2) return;
    matrix s;
    s.set_scale_rotation(static_cast<float>(fn.arg(0).to_number()), static_cast<float>(fn.arg(1).to_number()), 0.0f);
    // Offsets are scaled too: factors 2 and 3 turn an offset of (10, 10) into (20, 30).
    left_multiply(self->m_matrix, s);
}

void as_matrix_concat(const fn_call& fn) {
    as_matrix* self = this_matrix(fn);
    as_matrix* other = fn.nargs >= 1 ? matrix_of(fn.arg(0)) : nullptr;
    if (!self || !other) return;
    // The argument's mapping is applied after this one's, so the order of two concat calls
    // matters.
    left_multiply(self->m_matrix, other->m_matrix);
}

void as_matrix_clone(const fn_call& fn) {
    as_matrix* self = this_matrix(fn);
    if (!self) return;
    // The copy has its own cells; later changes to one matrix do not show in the other.
    smart_ptr<as_matrix> copy(new as_matrix(as_geom::player_of(fn), self->m_matrix));
    fn.result->set_as_object(copy.get_ptr());
}

void as_matrix_invert(const fn_call& fn) {
    as_matrix* self = this_matrix(fn);
    if (!self) return;
    // Built in a separate matrix, so the source cells stay intact until the inverse is complete.
    matrix inverse;
    inverse.invert(self->m_matrix);
    self->m_matrix = inverse;
}

void as_matrix_transform_point(const fn_call& fn) {
    as_matrix* self = this_matrix(fn);
    as_point* p = fn.nargs >= 1 ? point_of(fn.arg(0)) : nullptr;
    if (!self || !p) return;
    // Local copies are transformed, so the argument point keeps its coordinates and the script
    // gets a new one.
    float x = p->m_x, y = p->m_y;
    self->m_matrix.transform(&x, &y);
    smart_ptr<as_point> result(new as_point(as_geom::player_of(fn), x, y));
    fn.result->set_as_object(result.get_ptr());
}

// Transform

as_transform::as_transform(player* p, character* target) : as_object(p) {
    m_target = target;
    // Without a clip none of the four members exist, and reading a concatenated one then ends in
    // the base class's lookup.
    if (!target) return;
    // The order must match s_names below, as the two arrays are paired by index. The smart
    // pointers hold the new objects until they are stored.
    smart_ptr<as_object> members[4] = {
        new as_color_transform(p, target->get_cxform()), new as_color_transform(p, target->get_world_cxform()),
        new as_matrix(p, target->get_matrix()), new as_matrix(p, target->get_world_matrix())};
    static const char* const s_names[4] = {"colorTransform", "concatenatedColorTransform", "matrix",
                                           "concatenatedMatrix"};
    for (int i = 0; i < 4; i++) store(rt_string(s_names[i]), as_value(members[i].get_ptr()));
}

// Goes straight to the base class because this class's own set_member would ignore the
// concatenated names and write the others to the clip. The flag is set on a copy, as val is const,
// and hides the member from enumeration.
void as_transform::store(const rt_string& name, const as_value& val) {
    as_value flagged(val);
    flagged.set_flags(AS_DONT_ENUM);
    as_object::set_member(name, flagged);
}

bool as_transform::get_member(const rt_string& name, as_value* val) {
    const int index = get_property_index(name);
    if (index != PROP_CONCATENATED_COLOR_TRANSFORM && index != PROP_CONCATENATED_MATRIX)
        return as_object::get_member(name, val);
    as_value stored;
    if (!as_object::get_member(name, &stored)) return false;
    // The stored object is updated in place, so a script that kept it from an earlier read sees
    // the new values as well. Once the clip is gone, the last values remain.
    if (character* target = get_target()) {
        if (as_color_transform* ct = color_transform_of(stored))
            if (index == PROP_CONCATENATED_COLOR_TRANSFORM) ct->m_cxform = target->get_world_cxform();
        if (as_matrix* m = matrix_of(stored))
            if (index == PROP_CONCATENATED_MATRIX) m->m_matrix = target->get_world_matrix();
    }
    if (val) *val = stored;
    return true;
}

// The clip changes on assignment to the member. Calling a method such as rotate on the Matrix
// alone changes just that object, so a script has to assign it again.
bool as_transform::set_member(const rt_string& name, const as_value& val) {
    switch (get_property_index(name)) {
    case PROP_MATRIX:
        // A value of another class, or a missing clip, leaves everything unchanged; true still
        // reports the name as handled, so no ordinary member is made.
        if (as_matrix* m = matrix_of(val))
            if (character* target = get_target()) {
                store(name, val);
                override_matrix(target, m->m_matrix);
            }
        return true;
    case PROP_COLOR_TRANSFORM:
        if (as_color_transform* ct = color_transform_of(val))
            if (character* target = get_target()) {
                store(name, val);
                override_cxform(target, ct->m_cxform);
            }
        return true;
    // Both are derived from the clip and its parents, so writes are swallowed.
    case PROP_CONCATENATED_MATRIX:
    case PROP_CONCATENATED_COLOR_TRANSFORM: return true;
    default: return as_object::set_member(name, val);
    }
}

void as_global_transform_ctor(const fn_call& fn) {
    as_object* obj = fn.nargs == 1 ? fn.arg(0).to_object() : nullptr;
    // Needs exactly one argument, and it must be a clip. The check comes first because the cast
    // below does none.
    if (!obj || !obj->is(AS_CHARACTER)) {
        fn.result->set_null();
        return;
    }
    smart_ptr<as_transform> t(new as_transform(as_geom::player_of(fn), static_cast<character*>(obj)));
    fn.result->set_as_object(t.get_ptr());
}

// The package

as_value make_flash_package(player* p) {
    smart_ptr<as_object> geom(new as_object(p));
    static const method_row s_ctors[] = {{"Point", as_global_point_ctor},
                                         {"Matrix", as_global_matrix_ctor},
                                         {"Transform", as_global_transform_ctor},
                                         {"ColorTransform", as_global_color_transform_ctor}};
    add_methods(geom.get_ptr(), s_ctors);

    smart_ptr<as_mouse_event> mouse_event(new as_mouse_event(p));
    as_value click;
    // The text is taken from the player's interned strings, so p is needed here as well as for the
    // objects.
    click.set_string_copy(*intern_string(p, rt_string("click")));
    mouse_event->builtin_member(rt_string("CLICK"), click);
    smart_ptr<as_events> events(new as_events(p));
    events->builtin_member(rt_string("MouseEvent"), as_value(mouse_event.get_ptr()));

    smart_ptr<as_object> flash(new as_object(p));
    flash->builtin_member(rt_string("geom"), as_value(geom.get_ptr()));
    flash->builtin_member(rt_string("Events"), as_value(events.get_ptr()));
    return as_value(flash.get_ptr());
}

} // namespace swfplayer
