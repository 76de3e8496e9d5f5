// The ActionScript 1/2 interpreter: runs a range of an action buffer in an environment (frame
// actions, init actions, clip and button events, script-function bodies), processes the buffer's
// declaration dictionary, calls script methods with native arguments (call_method_parsed) and the
// global natives Date, trace, ASSetPropFlags, getVersion and getActiveController.
#pragma once

#include "swfplayer/action_buffer.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_value.h"

#include <cstdarg>

namespace swfplayer {

class player;

// Runs exec_bytes bytes of the buffer from start_pc. retval (may be null) receives the value of a
// Return. with is the run's initial with stack; is_function2 marks a DefineFunction2 body (its
// registers are the local ones).
void execute(const action_buffer& ab, as_environment* env, int start_pc, int exec_bytes, as_value* retval,
             const with_stack& with, bool is_function2);

// Installs the interpreter as the player's action runner and function-body executor (each only
// when nothing else is installed).
void install_interpreter();

// The ConstantPool action at start (stop: the position after it) fills the buffer's dictionary,
// once per shared buffer.
void process_decl_dict(const action_buffer& ab, int start, int stop, player* p);

// Calls the script function named method_name with this_ptr as this and the arguments the format
// lists (%d int, %f double, %s C string, %ls 16-bit string; blanks, commas and tabs separate).
// Gives the text of a string result, else ""; valid until the next call.
const char* call_method_parsed(as_environment* env, as_object* this_ptr, const char* method_name,
                               const char* format, ...);
const char* call_method_parsed_va(as_environment* env, as_object* this_ptr, const char* method_name,
                                  const char* format, va_list args);

// The extension-module lookup of `new` for class names that hold no function: never loads
// anything named by movie content, so it finds nothing.
as_object* find_extension_class(player* p, const rt_string& class_name, const array<as_value>& args);

// The global natives.
void as_global_trace(const fn_call& fn);
void as_global_date_ctor(const fn_call& fn);
void as_global_assetpropflags(const fn_call& fn);
void as_global_get_version(const fn_call& fn);
void as_global_get_active_controller(const fn_call& fn);

// Class id of Date objects.
constexpr int AS_DATE = 31;

} // namespace swfplayer
