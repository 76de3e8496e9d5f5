// The global object every player builds at construction: one ordered table of members, each
// class's maker one entry, so the member order stays the same as classes are added.
#pragma once

namespace swfplayer {

class player;

// Takes the start time, marks the global object with the current mark, reserves its member table
// and adds the members of the table in order (not enumerated).
void build_global_object(player* p);

// The process-wide hooks of the built-in classes: the maker of the "arguments" arrays and the
// Boolean, Number and String constructors that instanceof accepts for primitive values.
void register_script_classes();

// Fills the built-in method tables, in their registration order (menu initialisation).
void register_builtin_methods();
// Empties the eight built-in method tables and the process-wide string table (menu shutdown);
// they refill when next built.
void clear_method_tables();

} // namespace swfplayer
