// The player's texture handle on the engine: keeps the pixels (converted once into the engine's
// byte order) or an encoded image file until the texture is first needed, then has the engine's
// texture manager make it, and owns it from then on.
#pragma once

#include "swfplayer/bitmap_info.h"

#include "video/CImage.h"
#include "video/IRenderTarget.h"
#include "video/ITexture.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace zorvik::video {
class IVideoDriver;
}

namespace swfplayer {

class image_rgb;
class image_rgba;
class membuf;

class bitmap_info_ogl : public bitmap_info {
public:
    // A handle without texture, size 0 x 0.
    explicit bitmap_info_ogl(zorvik::video::IVideoDriver* driver);
    ~bitmap_info_ogl() override;

    // Alpha-only w x h (both positive); data: w x h bytes copied, or null.
    static bitmap_info_ogl* create_alpha(zorvik::video::IVideoDriver* driver, int w, int h, const std::uint8_t* data);
    // Opaque colour: texels 255, r, g, b.
    static bitmap_info_ogl* create_rgb(zorvik::video::IVideoDriver* driver, const image_rgb* image);
    // Colour with alpha: texels a, r, g, b.
    static bitmap_info_ogl* create_rgba(zorvik::video::IVideoDriver* driver, const image_rgba* image);
    // Wraps an engine texture it does not own.
    static bitmap_info_ogl* create_texture(zorvik::video::IVideoDriver* driver, zorvik::video::ITexture* texture);
    // Takes the encoded image file; it is decoded by the engine's image loaders on first layout.
    static bitmap_info_ogl* create_native(zorvik::video::IVideoDriver* driver, int w, int h, membuf* data);
    // An empty R8G8B8A8 texture and a render target drawing into it.
    static bitmap_info_ogl* create_target(zorvik::video::IVideoDriver* driver, int w, int h);

    void layout() override;
    void release_texture() override;
    void request_mipmaps() override { m_wants_mipmaps = true; }
    unsigned char* lock() override;
    void unlock() override;
    void set_texture(zorvik::video::ITexture* texture) override;
    int get_width() const override { return m_width; }
    int get_height() const override { return m_height; }
    void set_min_filter(int filter) override;
    void set_mag_filter(int filter) override;
    bool has_texture() const override { return static_cast<bool>(m_texture); }
    int get_texture_width() const override;
    int get_texture_height() const override;
    void set_size(int width, int height) override {
        m_width = width;
        m_height = height;
    }

    zorvik::video::ITexture* get_texture() const { return m_texture.get(); }
    zorvik::video::IRenderTarget* get_render_target() const { return m_target.get(); }
    // The pixels waiting for layout (null once the texture is made).
    const zorvik::video::CImage* get_image() const { return m_image.get(); }
    void set_pending_image(const boost::intrusive_ptr<zorvik::video::CImage>& image) { m_image = image; }
    int get_min_filter() const { return m_min_filter; }
    int get_mag_filter() const { return m_mag_filter; }
    bool wants_mipmaps() const { return m_wants_mipmaps; }
    // The encoded image could not be decoded: the handle draws nothing.
    bool is_broken() const { return m_broken; }

private:
    void apply_filters();

    bool m_wants_mipmaps = false;
    bool m_owns_texture = false;
    boost::intrusive_ptr<zorvik::video::ITexture> m_texture;
    boost::intrusive_ptr<zorvik::video::IRenderTarget> m_target;
    boost::intrusive_ptr<zorvik::video::CImage> m_image;
    membuf* m_encoded = nullptr;
    int m_width = 0;
    int m_height = 0;
    zorvik::video::IVideoDriver* m_driver;
    int m_min_filter = 1;
    int m_mag_filter = 1;
    bool m_broken = false;
    bool m_mapped = false;
};

} // namespace swfplayer
