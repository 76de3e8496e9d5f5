// Shared-library loading is not available on this platform: opening always fails.
#pragma once

namespace swfplayer {

namespace rt_shared_lib {

// Always null; writes "can't load shared library 'lib<name>.so'" to standard output.
void* open(const char* name);
void* get_function(void* handle, const char* symbol);
void close(void* handle);

} // namespace rt_shared_lib

// Start-up check of the menu layer; always true.
bool rt_types_validate();

} // namespace swfplayer
