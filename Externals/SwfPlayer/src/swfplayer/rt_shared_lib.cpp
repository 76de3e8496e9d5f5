/*
 * Answers shared-library requests without loading anything: opening prints the library's file name
 * and gives null, function lookups give null, and closing does nothing.
 */
#include "swfplayer/rt_shared_lib.h"

#include <cstdio>
#include <string>

namespace swfplayer {

namespace rt_shared_lib {

void* open(const char* name) {
    std::string file = std::string("lib") + (name ? name : "") + ".so";
    std::printf("can't load shared library '%s'\n", file.c_str());
    return nullptr;
}

void* get_function(void*, const char*) { return nullptr; }

void close(void*) {}

} // namespace rt_shared_lib

bool rt_types_validate() { return true; }

} // namespace swfplayer
