// The names display objects treat specially: the 22 property names by number (the property
// actions) and the 46-name index table (the display objects' switch on a member name).
#pragma once

#include "swfplayer/rt_string.h"

namespace swfplayer {

class as_value;
class character;

// Index numbers of get_property_index; 0..21 are the character's standard properties, 22..31 the
// text field's.
enum standard_property {
    PROP_X = 0, PROP_Y, PROP_XSCALE, PROP_YSCALE, PROP_CURRENTFRAME, PROP_TOTALFRAMES, PROP_ALPHA, PROP_VISIBLE,
    PROP_WIDTH, PROP_HEIGHT, PROP_ROTATION, PROP_TARGET, PROP_FRAMESLOADED, PROP_NAME, PROP_DROPTARGET, PROP_URL,
    PROP_HIGHQUALITY, PROP_FOCUSRECT, PROP_SOUNDBUFTIME, PROP_XMOUSE, PROP_YMOUSE, PROP_PARENT,
    PROP_TEXT, PROP_HTMLTEXT, PROP_TEXTWIDTH, PROP_TEXTHEIGHT, PROP_TEXTCOLOR, PROP_BORDER, PROP_MULTILINE,
    PROP_WORDWRAP, PROP_TYPE, PROP_BACKGROUNDCOLOR,
    PROP_THIS_UNDERSCORE, PROP_THIS, PROP_ROOT, PROP_DOT, PROP_DOTDOT, PROP_LEVEL0, PROP_GLOBAL, PROP_STAGE,
    PROP_ENABLED, PROP_TRANSFORM, PROP_MATRIX, PROP_CONCATENATED_MATRIX, PROP_COLOR_TRANSFORM,
    PROP_CONCATENATED_COLOR_TRANSFORM,
    STANDARD_PROPERTY_COUNT
};

constexpr int PROPERTY_NUMBER_COUNT = 22;

// The name of a property number 0..21 ("_x" ... "@@ mystery" at 19 ... "_ymouse"); null outside.
const rt_string* get_property_name(int number);
// The name's index (letter case ignored), or -1; builds the table on first use.
int get_property_index(const rt_string& name);
// Empties the index table (menu shutdown); the next lookup builds it again.
void clear_standard_properties();

// The property actions: numbers outside 0..21 log and do nothing (the value read is undefined).
void set_property_by_number(character* target, int number, const as_value& val);
void get_property_by_number(as_value* val, character* target, int number);

} // namespace swfplayer
