// The game's bitmap callback: gives an engine texture for an exported bitmap.
#pragma once

#include "swfplayer/rt_string.h"

namespace zorvik::video {
class ITexture;
}

namespace swfplayer {

class bitmap_character;

// (export name, width, height) -> engine texture or null.
using bitmap_substitution_callback = zorvik::video::ITexture* (*)(const char* name, int width, int height);

void set_bitmap_substitution_callback(bitmap_substitution_callback callback);
bitmap_substitution_callback get_bitmap_substitution_callback();

// When a callback is registered and it returns a texture, the bitmap draws that texture.
void substitute_bitmap_character(const rt_string& name, bitmap_character* bitmap);

} // namespace swfplayer
