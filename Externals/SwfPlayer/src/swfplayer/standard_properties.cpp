/*
 * Translates between property names and numbers for display objects, using two separate tables.
 * One turns a property action's number into a name, which the by-number functions then pass to the
 * character's ordinary set_member and get_member. The other turns a member name into an index. The
 * first table stays for the life of the process, while the second is guarded by a mutex and can be
 * cleared and rebuilt.
 */
#include "swfplayer/standard_properties.h"

#include "swfplayer/as_value.h"
#include "swfplayer/character.h"
#include "swfplayer/hash.h"
#include "swfplayer/log.h"

#include <mutex>

namespace swfplayer {

namespace {

// The position is the property number. These numbers part from the index table after 18: "_xmouse"
// is number 20 here but index 19 below, so the two must not be mixed.
const char* const s_number_names[PROPERTY_NUMBER_COUNT] = {
    "_x",     "_y",          "_xscale",      "_yscale",     "_currentframe", "_totalframes", "_alpha",
    "_visible", "_width",    "_height",      "_rotation",   "_target",       "_framesloaded", "_name",
    "_droptarget", "_url",   "_highquality", "_focusrect",  "_soundbuftime", "@@ mystery",   "_xmouse",
    "_ymouse",
};

// The order must match enum standard_property, because the position becomes the index that
// get_property_index returns.
const char* const s_index_names[STANDARD_PROPERTY_COUNT] = {
    "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible", "_width", "_height",
    "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url", "_highquality", "_focusrect",
    "_soundbuftime", "_xmouse", "_ymouse", "_parent", "text", "htmlText", "textWidth", "textHeight", "textColor",
    "border", "multiline", "wordWrap", "type", "backgroundColor", "_this", "this", "_root", ".", "..", "_level0",
    "_global", "Stage", "enabled", "transform", "matrix", "concatenatedMatrix", "colorTransform",
    "concatenatedColorTransform",
};

// Made once and kept to the end of the process.
const rt_string* number_names() {
    // Initialization of a function-local static runs once even when several threads arrive
    // together, so this table needs no mutex.
    static const rt_string* names = [] {
        rt_string* table = static_cast<rt_string*>(swfplayer_malloc(sizeof(rt_string) * PROPERTY_NUMBER_COUNT));
        for (int i = 0; i < PROPERTY_NUMBER_COUNT; i++) new (&table[i]) rt_string(s_number_names[i]);
        return table;
    }();
    return names;
}

// Built by whichever thread asks first.
std::mutex s_index_mutex;
// Guarded by s_index_mutex; null until the first lookup and again after a clear.
hash<rt_stringi, int>* s_index = nullptr;

} // namespace

const rt_string* get_property_name(int number) {
    if (number < 0 || number >= PROPERTY_NUMBER_COUNT) return nullptr;
    return &number_names()[number];
}

int get_property_index(const rt_string& name) {
    std::lock_guard<std::mutex> lock(s_index_mutex);
    if (!s_index || s_index->size() == 0) {
        if (!s_index) s_index = new (swfplayer_new(sizeof(hash<rt_stringi, int>))) hash<rt_stringi, int>;
        // Room for 46 * 3 / 2 = 69 entries is requested before the names are added.
        s_index->resize(STANDARD_PROPERTY_COUNT * 3 / 2);
        for (int i = 0; i < STANDARD_PROPERTY_COUNT; i++) s_index->add(rt_stringi(s_index_names[i]), i);
    }
    // The result is copied out as an int while the lock is held, so no caller keeps a pointer into
    // a table that a clear could free.
    const int* found = s_index->find_value_as(name);
    return found ? *found : -1;
}

void clear_standard_properties() {
    std::lock_guard<std::mutex> lock(s_index_mutex);
    if (!s_index) return;
    // Placement new built the table in swfplayer_new memory, so the destructor is run by hand
    // before the memory is freed.
    s_index->~hash<rt_stringi, int>();
    swfplayer_free(s_index);
    s_index = nullptr;
}

void set_property_by_number(character* target, int number, const as_value& val) {
    // A negative number would index before the name table.
    const rt_string* name = get_property_name(number);
    if (!name) {
        log_error("error: invalid set_property, property number %d\n", number);
        return;
    }
    // The number is checked first, so a bad number is logged even when the target is null.
    if (target) target->set_member(*name, val);
}

void get_property_by_number(as_value* val, character* target, int number) {
    // Set before any early return, so a bad number or a null target leaves the value undefined
    // instead of stale.
    val->set_undefined();
    const rt_string* name = get_property_name(number);
    if (!name) {
        log_error("error: invalid property query, property number %d\n", number);
        return;
    }
    if (target) target->get_member(*name, val);
}

} // namespace swfplayer
