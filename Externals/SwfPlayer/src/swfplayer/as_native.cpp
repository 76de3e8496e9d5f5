/*
 * Keeps an array of name tables and an array of constructor functions, both indexed by small
 * integers and shared by the whole process. Registration wraps a C function in a function value
 * and passes it to put, which checks the index and creates the table on first use. Lookups copy
 * the stored value out and fail quietly on a bad index or an empty slot.
 */
#include "swfplayer/as_native.h"

#include "swfplayer/as_function.h"
#include "swfplayer/as_object.h"
#include "swfplayer/hash.h"
#include "swfplayer/lookup_generation.h"

#include <new>

namespace swfplayer {

namespace {

typedef hash<rt_stringi, as_value> native_table;

native_table* s_tables[BUILTIN_TABLE_COUNT] = {};

// Only the Object slot starts filled; the others answer null until set_builtin_constructor is
// called for them.
as_c_function_ptr s_constructors[CTOR_COUNT] = {as_global_object_ctor, nullptr, nullptr, nullptr};

native_table* table_for_adding(int table) {
    if (!s_tables[table]) s_tables[table] = new (swfplayer_new(sizeof(native_table))) native_table;
    return s_tables[table];
}

void put(int table, const char* name, const as_value& func) {
    if (table < 0 || table >= BUILTIN_TABLE_COUNT || !name) return;
    native_table* t = table_for_adding(table);
    invalidate_lookups();
    rt_stringi key(name);
    // An entry of the same name in any letter case is replaced; its key keeps its case.
    if (as_value* existing = t->find_value(key))
        *existing = func;
    else
        t->add(key, func);
}

as_value native_value(as_c_function_ptr fn) {
    as_value func;
    func.set_native_function(fn);
    return func;
}

} // namespace

void register_native_function(const char* name, as_c_function_ptr fn) {
    put(BUILTIN_OBJECT_METHOD, name, native_value(fn));
}

void add_builtin_method(int table, const char* name, as_c_function_ptr fn) { put(table, name, native_value(fn)); }

void add_builtin_property(int table, const char* name, as_c_function_ptr getter) {
    // The second, undefined value takes the setter's place.
    put(table, name, as_value(native_value(getter), as_value()));
}

bool get_registered_native(int table, const rt_string& name, as_value* val) {
    if (table < 0 || table >= BUILTIN_TABLE_COUNT || !s_tables[table]) return false;
    const as_value* found = s_tables[table]->find_value_as(name);
    if (!found) return false;
    // A null val turns the call into a plain test for the name.
    if (val) *val = *found;
    return true;
}

void clear_native_tables() {
    invalidate_lookups();
    for (native_table*& t : s_tables) {
        if (!t) continue;
        native_table* old = t;
        // The slot is emptied before the destructor runs, so code reached while the values are
        // released finds no table instead of a half-destroyed one.
        t = nullptr;
        old->~native_table();
        swfplayer_free(old);
    }
}

void set_builtin_constructor(builtin_constructor which, as_c_function_ptr fn) {
    if (which >= 0 && which < CTOR_COUNT) s_constructors[which] = fn;
}

as_c_function_ptr get_builtin_constructor(builtin_constructor which) {
    if (which < 0 || which >= CTOR_COUNT) return nullptr;
    return s_constructors[which];
}

} // namespace swfplayer
