// Handle on a texture of the player. The base is also the null bitmap: it draws nothing.
#pragma once

#include "swfplayer/ref_counted.h"

namespace zorvik::video {
class ITexture;
}

namespace swfplayer {

class bitmap_info : public ref_counted {
public:
    virtual void layout() {}
    virtual void release_texture() {}
    virtual void reserved_4() {}
    virtual void request_mipmaps() {}
    virtual unsigned char* lock() { return nullptr; }
    virtual void unlock() {}
    virtual void set_texture(zorvik::video::ITexture* texture) {}
    virtual int get_width() const { return 0; }
    virtual int get_height() const { return 0; }
    virtual void set_min_filter(int filter) {}
    virtual void set_mag_filter(int filter) {}
    virtual bool has_texture() const { return false; }
    virtual int get_texture_width() const { return get_width(); }
    virtual int get_texture_height() const { return get_height(); }
    virtual void set_size(int width, int height) {}
};

} // namespace swfplayer
