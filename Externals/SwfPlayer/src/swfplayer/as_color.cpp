/*
 * Script reads and changes the tint of display characters here, either through an object bound to
 * one clip or through a free set of eight numbers. The natives of the bound object go through
 * color_of, which turns away a wrong receiver or a vanished clip, then read the clip's transform
 * or build a full cxform and hand it to override_cxform. The free object maps member names through
 * one table to cells of its own cxform. Multipliers and offsets given by script pass through
 * finite_float before they are stored.
 */
#include "swfplayer/as_color.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/character.h"
#include "swfplayer/script_limits.h"

#include <cfloat>
#include <cmath>

namespace swfplayer {

namespace {

// The first four index a channel and the last two a term, so a cxform cell is m_[channel][term];
// the green offset is m_[1][1].
enum { R = 0, G = 1, B = 2, A = 3, MULT = 0, ADD = 1 };

// The member names of a ColorTransform, by id (1..9); 10 is any other name.
enum color_transform_name {
    CT_RED_MULTIPLIER = 1,
    CT_GREEN_MULTIPLIER,
    CT_BLUE_MULTIPLIER,
    CT_ALPHA_MULTIPLIER,
    CT_RED_OFFSET,
    CT_GREEN_OFFSET,
    CT_BLUE_OFFSET,
    CT_ALPHA_OFFSET,
    CT_RGB,
    CT_OTHER
};

// Tells which cxform cell a member name stands for. The rgb entry has no single cell, so its -1
// pair must be dealt with before anything is indexed.
struct ct_field {
    const char* name;
    int channel;
    int term;
};

// Ids 1..9 in order; the ColorTransform constructor fills the first eight in this order too.
const ct_field s_ct_fields[] = {
    {"redMultiplier", R, MULT}, {"greenMultiplier", G, MULT}, {"blueMultiplier", B, MULT},
    {"alphaMultiplier", A, MULT}, {"redOffset", R, ADD},       {"greenOffset", G, ADD},
    {"blueOffset", B, ADD},       {"alphaOffset", A, ADD},     {"rgb", -1, -1},
};

// The names hash case-insensitively into one table made on first use.
struct ct_name_table {
    hash<rt_stringi, int> ids;
    ct_name_table() {
        for (int i = 0; i < 9; i++) ids.set(rt_stringi(s_ct_fields[i].name), i + 1);
    }
};

// Any capitalisation matches: "REDOFFSET" gives 5, and entry 5 - 1 = 4 of s_ct_fields leads to the
// red offset.
int color_transform_id(const rt_string& name) {
    static const ct_name_table table;
    int id = CT_OTHER;
    return table.ids.get(rt_stringi(name.c_str()), &id) ? id : CT_OTHER;
}

player* player_of(const fn_call& fn) { return fn.env ? fn.env->get_player() : nullptr; }

// The Color object of the call with a live target, else null.
as_color* color_of(const fn_call& fn, character** target) {
    // this_ptr may be an object of another class, so the class check has to come before the cast.
    if (!fn.this_ptr || !fn.this_ptr->is(AS_COLOR)) return nullptr;
    as_color* color = static_cast<as_color*>(fn.this_ptr);
    *target = color->get_target();
    return *target ? color : nullptr;
}

// A multiplier in 0..255 steps, rounded up in single precision.
float multiplier_255(float m) { return std::ceil(m * 255.0f); }

} // namespace

float finite_float(double v) {
    // The comparison is negated because any comparison with NaN is false, which sends NaN down
    // this branch too. It comes before the cast, since converting a double beyond the float range
    // is undefined.
    if (!(std::fabs(v) <= static_cast<double>(FLT_MAX))) return 0.0f;
    return infinite_to_fzero(static_cast<float>(v));
}

void override_cxform(character* ch, const cxform& cx) {
    if (ch) ch->set_cxform(cx);
}

// Color

as_color::as_color(player* p, character* target) : as_object(p) {
    m_target = target;
    // A copy from the moment of construction. setTransform scales this copy and not the current
    // tint, so asking for 50 percent twice gives half, not a quarter.
    if (target) m_saved = target->get_cxform();
    struct method {
        const char* name;
        as_c_function_ptr fn;
    };
    static const method s_methods[] = {{"getRGB", as_color_get_rgb},
                                       {"setRGB", as_color_set_rgb},
                                       {"getTransform", as_color_get_transform},
                                       {"setTransform", as_color_set_transform}};
    for (const method& m : s_methods) {
        as_value fn;
        fn.set_native_function(m.fn);
        builtin_member(rt_string(m.name), fn);
    }
    as_value ctor;
    ctor.set_native_function(as_global_color_ctor);
    set_ctor(ctor);
}

character* as_color::get_target() {
    character* ch = m_target.get_ptr();
    if (!ch) m_target = nullptr;
    return ch;
}

void as_global_color_ctor(const fn_call& fn) {
    // With another argument count, or an argument that is no character, result stays as the caller
    // set it.
    if (fn.nargs != 1) return;
    as_object* obj = fn.arg(0).to_object();
    if (!obj || !obj->is(AS_CHARACTER)) return;
    smart_ptr<as_color> color(new as_color(player_of(fn), static_cast<character*>(obj)));
    fn.result->set_as_object(color.get_ptr());
}

void as_color_get_rgb(const fn_call& fn) {
    character* target = nullptr;
    if (!color_of(fn, &target)) return;
    const cxform& cx = target->get_cxform();
    // Multipliers 1, 0.5 and 0 become 255, 128 (127.5 rounded up) and 0, packed as 0xFF8000, which
    // is 16744448. Offsets play no part.
    const int r = static_cast<int>(multiplier_255(cx.m_[R][MULT]));
    const int g = static_cast<int>(multiplier_255(cx.m_[G][MULT]));
    const int b = static_cast<int>(multiplier_255(cx.m_[B][MULT]));
    fn.result->set_double(static_cast<int>(static_cast<unsigned>(r) << 16 | static_cast<unsigned>(g) << 8 |
                                           static_cast<unsigned>(b)));
}

void as_color_set_rgb(const fn_call& fn) {
    character* target = nullptr;
    if (!color_of(fn, &target) || fn.nargs < 1) return;
    const auto v = static_cast<unsigned>(to_int32(fn.arg(0).to_number()));
    // Starting from the current transform keeps alpha and all four offsets. 0xFF8000 stores 1,
    // 128/255 and 0 as the colour multipliers.
    cxform cx = target->get_cxform();
    cx.m_[R][MULT] = static_cast<float>((v >> 16) & 255) / 255.0f;
    cx.m_[G][MULT] = static_cast<float>((v >> 8) & 255) / 255.0f;
    cx.m_[B][MULT] = static_cast<float>(v & 255) / 255.0f;
    override_cxform(target, cx);
}

void as_color_get_transform(const fn_call& fn) {
    character* target = nullptr;
    if (!color_of(fn, &target)) return;
    static const char* const s_names[4][2] = {{"ra", "rb"}, {"ga", "gb"}, {"ba", "bb"}, {"aa", "ab"}};
    const cxform& cx = target->get_cxform();
    smart_ptr<as_object> result(new as_object(player_of(fn)));
    for (int c = 0; c < 4; c++) {
        // Both members of a pair come from this one value: a multiplier of 0.5 gives 128, so "ra"
        // is about 50.2 and "rb" is 128.
        const float m = multiplier_255(cx.m_[c][MULT]);
        result->set_member(rt_string(s_names[c][0]), as_value(static_cast<double>(m / 255.0f * 100.0f)));
        result->set_member(rt_string(s_names[c][1]), as_value(static_cast<double>(m)));
    }
    fn.result->set_as_object(result.get_ptr());
}

void as_color_set_transform(const fn_call& fn) {
    character* target = nullptr;
    as_color* color = color_of(fn, &target);
    if (!color || fn.nargs < 1) return;
    as_object* obj = fn.arg(0).to_object();
    if (!obj) return;
    // Keeps the argument alive through the loop, because the lookups may run script that lets go
    // of it.
    smart_ptr<as_object> hold(obj);
    static const char* const s_names[4][2] = {{"ra", "rb"}, {"ga", "gb"}, {"ba", "bb"}, {"aa", "ab"}};
    const cxform& saved = color->get_saved_cxform();
    cxform cx;
    // The percent member wins: with a saved multiplier of 0.8, "ra" = 50 gives 0.4. Only without
    // it is "rb" read, as an absolute value, so "rb" = 51 gives 0.2. With neither, the saved
    // multiplier is used.
    for (int c = 0; c < 4; c++) {
        const float m = saved.m_[c][MULT];
        as_value v;
        if (obj->get_member(rt_string(s_names[c][0]), &v))
            cx.set(c, MULT, finite_float(m * (v.to_number() / 100.0)));
        else if (obj->get_member(rt_string(s_names[c][1]), &v))
            cx.set(c, MULT, finite_float(v.to_number() / 255.0));
        else
            cx.set(c, MULT, m);
        // Offsets also come from the saved transform, so ones given to the clip since then are
        // replaced.
        cx.set(c, ADD, saved.m_[c][ADD]);
    }
    // The lookups may have run script that removed the clip.
    if ((target = color->get_target())) override_cxform(target, cx);
}

// ColorTransform

as_color_transform::as_color_transform(player* p, const cxform& cx) : as_object(p), m_cxform(cx) {}

// val may be null when the caller only asks whether the member exists, as assign_variable does.
bool as_color_transform::get_member(const rt_string& name, as_value* val) {
    const int id = color_transform_id(name);
    if (id == CT_OTHER) return as_object::get_member(name, val);
    if (val) {
        // rgb exists but reads as undefined; it is split off first because its table entry holds
        // -1 indices.
        if (id == CT_RGB)
            val->set_undefined();
        else
            val->set_double(m_cxform.m_[s_ct_fields[id - 1].channel][s_ct_fields[id - 1].term]);
    }
    return true;
}

bool as_color_transform::set_member(const rt_string& name, const as_value& val) {
    const int id = color_transform_id(name);
    if (id == CT_OTHER) return as_object::set_member(name, val);
    // Replaces the whole transform by a flat colour: 0x336699 gives four zero multipliers and the
    // offsets 51, 102, 153 and 255.
    if (id == CT_RGB) {
        const auto v = static_cast<unsigned>(to_int32(val.to_number()));
        for (int c = 0; c < 4; c++) m_cxform.m_[c][MULT] = 0.0f;
        m_cxform.m_[R][ADD] = static_cast<float>((v >> 16) & 255);
        m_cxform.m_[G][ADD] = static_cast<float>((v >> 8) & 255);
        m_cxform.m_[B][ADD] = static_cast<float>(v & 255);
        m_cxform.m_[A][ADD] = 255.0f;
        return true;
    }
    // CT_RGB and CT_OTHER have returned by now, so id is 1..8 and both indices name a real cell.
    m_cxform.set(s_ct_fields[id - 1].channel, s_ct_fields[id - 1].term, finite_float(val.to_number()));
    return true;
}

// Arguments fill the table's entries in order, so two of them set the red and green multipliers
// and the rest stays identity. With none, or more than eight, the whole transform stays identity.
void as_global_color_transform_ctor(const fn_call& fn) {
    smart_ptr<as_color_transform> ct(new as_color_transform(player_of(fn)));
    if (fn.nargs >= 1 && fn.nargs <= 8)
        for (int i = 0; i < fn.nargs; i++)
            ct->m_cxform.set(s_ct_fields[i].channel, s_ct_fields[i].term, finite_float(fn.arg(i).to_number()));
    fn.result->set_as_object(ct.get_ptr());
}

} // namespace swfplayer
