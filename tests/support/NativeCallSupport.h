// Calling a menu native from a test as a movie does, and showing what it answered.
#pragma once

#include "swfplayer/as_array.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_value.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace qxtest {

// Pushes the arguments (the first on top), calls the native, drops them again.
inline swfplayer::as_value CallNative(swfplayer::as_environment* env, void (*native)(const swfplayer::fn_call&),
                                      std::initializer_list<swfplayer::as_value> args, const char* name = "native") {
    std::vector<swfplayer::as_value> list(args);
    for (int i = int(list.size()) - 1; i >= 0; i--) env->push(list[size_t(i)]);
    swfplayer::as_value result;
    swfplayer::fn_call call(&result, nullptr, nullptr, env, int(list.size()), env->get_top_index(), name);
    native(call);
    env->drop(int(list.size()));
    return result;
}

// A value as text: arrays as [a,b,...] (nested), strings quoted, undefined as "undefined".
inline std::string NativeValueText(const swfplayer::as_value& v) {
    auto* array = dynamic_cast<swfplayer::as_array*>(v.to_object());
    if (!array) {
        if (v.is_undefined()) return "undefined";
        if (v.is_string()) return "\"" + std::string(v.to_string()) + "\"";
        if (v.is_bool()) return v.to_bool() ? "true" : "false";
        char n[32];
        std::snprintf(n, sizeof n, "%g", v.to_number());
        return n;
    }
    std::string out = "[";
    for (int i = 0; i < array->size(); ++i) out += (i ? "," : "") + NativeValueText(array->elements()[i]);
    return out + "]";
}

}  // namespace qxtest
