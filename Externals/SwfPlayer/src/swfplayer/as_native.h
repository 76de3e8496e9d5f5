// The built-in method tables, one per kind of receiver, and the global natives the game registers
// by name.
#pragma once

#include "swfplayer/as_value.h"
#include "swfplayer/rt_string.h"

namespace swfplayer {

enum builtin_method_table {
    BUILTIN_OBJECT_METHOD = 0,
    BUILTIN_SPRITE_METHOD = 1,
    BUILTIN_NUMBER_METHOD = 2,
    BUILTIN_BOOLEAN_METHOD = 3,
    BUILTIN_STRING_METHOD = 4,
    BUILTIN_FUNCTION_METHOD = 5,
    BUILTIN_EDIT_TEXT_METHOD = 6,
    BUILTIN_ARRAY_METHOD = 7,
    BUILTIN_TABLE_COUNT = 8
};

// Wraps the function in a native function object under the name in table 0, replacing an entry
// of the same name in any letter case (the key keeps the case of the first registration).
void register_native_function(const char* name, as_c_function_ptr fn);
// Adds a native to a table (the tables' fill at initialisation).
void add_builtin_method(int table, const char* name, as_c_function_ptr fn);
// Adds a read-only property whose getter is the native (string and array "length").
void add_builtin_property(int table, const char* name, as_c_function_ptr getter);
// False when the table does not exist or lacks the name; otherwise copies the function value.
bool get_registered_native(int table, const rt_string& name, as_value* val);
// Frees every table.
void clear_native_tables();

// The rows of table 0 (the Object methods) and of table 5 (Function.call) of the built-in method
// table (global_object.cpp).
void register_object_methods();
void register_function_methods();

// The constructors an instanceof test of a primitive value accepts: the Object constructor and the
// class's own (set by the classes when they are registered).
enum builtin_constructor { CTOR_OBJECT, CTOR_BOOLEAN, CTOR_NUMBER, CTOR_STRING, CTOR_COUNT };
void set_builtin_constructor(builtin_constructor which, as_c_function_ptr fn);
as_c_function_ptr get_builtin_constructor(builtin_constructor which);

} // namespace swfplayer
