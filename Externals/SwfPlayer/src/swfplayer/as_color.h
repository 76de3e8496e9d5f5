// The script classes that tint display characters: Color (bound to one clip) and ColorTransform
// (a free-standing colour transform of eight numbers).
#pragma once

#include "swfplayer/as_object.h"
#include "swfplayer/character.h"
#include "swfplayer/swf_types.h"

namespace swfplayer {


enum as_color_class_id {
    AS_COLOR = 17,
    AS_COLOR_TRANSFORM = 28,
};

// A number narrowed to a float; NaN, infinities and values beyond the float range give 0.
float finite_float(double v);

// The character's colour transform replaced by its own copy of cx (made on first need); its world
// colour transform is recomputed when next asked for.
void override_cxform(character* ch, const cxform& cx);

class as_color : public as_object {
public:
    as_color(player* p, character* target);

    bool is(int class_id) const override { return class_id == AS_COLOR || class_id == AS_OBJECT; }

    // Null once the clip is gone.
    character* get_target();
    const cxform& get_saved_cxform() const { return m_saved; }

private:
    weak_ptr<character> m_target;
    cxform m_saved;
};

class as_color_transform : public as_object {
public:
    explicit as_color_transform(player* p, const cxform& cx = cxform::identity);

    bool is(int class_id) const override { return class_id == AS_COLOR_TRANSFORM || class_id == AS_OBJECT; }
    bool get_member(const rt_string& name, as_value* val) override;
    bool set_member(const rt_string& name, const as_value& val) override;

    cxform m_cxform;
};

void as_global_color_ctor(const fn_call& fn);
void as_color_get_rgb(const fn_call& fn);
void as_color_set_rgb(const fn_call& fn);
void as_color_get_transform(const fn_call& fn);
void as_color_set_transform(const fn_call& fn);
void as_global_color_transform_ctor(const fn_call& fn);

} // namespace swfplayer
