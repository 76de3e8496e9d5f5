#include "swfplayer/bitmap_info_ogl.h"

#include "swfplayer/image.h"
#include "swfplayer/log.h"
#include "swfplayer/membuf.h"
#include "swfplayer/render_handler.h"

#include "IReadFile.h"
#include "video/CTextureManager.h"
#include "video/EPixelFormat.h"
#include "video/IVideoDriver.h"

#include <cassert>
#include <cstdio>
#include <cstring>

namespace swfplayer {

using namespace zorvik;
using namespace zorvik::video;

namespace {

boost::intrusive_ptr<CImage> make_image(IVideoDriver* driver, E_PIXEL_FORMAT format, int w, int h) {
    CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    if (!textures) return nullptr;
    CImage* image = textures->createImage(format, core::dimension2d<u32>(static_cast<u32>(w), static_cast<u32>(h)));
    return boost::intrusive_ptr<CImage>(image, false);
}

// Pixels of a colour image as engine texels a, r, g, b; alpha 255 for three-byte pixels.
void convert_pixels(const image_base* from, int bytes_per_pixel, CImage* to) {
    auto* out = static_cast<u8*>(to->getData());
    const u32 pitch = to->getPitch();
    for (int y = 0; y < from->m_height; y++) {
        const unsigned char* row = from->scanline(y);
        u8* dst = out + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < from->m_width; x++, row += bytes_per_pixel, dst += 4) {
            dst[0] = bytes_per_pixel == 4 ? row[3] : 255;
            dst[1] = row[0];
            dst[2] = row[1];
            dst[3] = row[2];
        }
    }
}

bool mipmapped(int filter) {
    return filter >= static_cast<int>(ETF_NEAREST_MIPMAP_NEAREST) && filter <= static_cast<int>(ETF_LINEAR_MIPMAP_LINEAR);
}

} // namespace

bitmap_info_ogl::bitmap_info_ogl(IVideoDriver* driver) : m_driver(driver) {}

bitmap_info_ogl::~bitmap_info_ogl() {
    release_texture();
    m_target = nullptr;
    m_image = nullptr;
    m_texture = nullptr;
}

bitmap_info_ogl* bitmap_info_ogl::create_alpha(IVideoDriver* driver, int w, int h, const std::uint8_t* data) {
    assert(w > 0 && h > 0 && "width > 0 && height > 0");
    auto* bi = new bitmap_info_ogl(driver);
    if (w <= 0 || h <= 0) return bi;
    bi->m_width = w;
    bi->m_height = h;
    bi->m_image = make_image(driver, EPF_A8, w, h);
    if (!bi->m_image) return bi;
    auto* out = static_cast<u8*>(bi->m_image->getData());
    const u32 pitch = bi->m_image->getPitch();
    // Without data the texels start transparent.
    for (int y = 0; y < h; y++) {
        u8* row = out + static_cast<std::size_t>(y) * pitch;
        if (data)
            std::memcpy(row, data + static_cast<std::size_t>(y) * w, static_cast<std::size_t>(w));
        else
            std::memset(row, 0, static_cast<std::size_t>(w));
    }
    return bi;
}

// A handle of a colour image, its pixels converted into A8R8G8B8 texels.
bitmap_info_ogl* create_colour(IVideoDriver* driver, const image_base* image, int bytes_per_pixel) {
    assert(image && "im");
    auto* bi = new bitmap_info_ogl(driver);
    if (!image || image->m_width <= 0 || image->m_height <= 0) return bi;
    bi->set_size(image->m_width, image->m_height);
    boost::intrusive_ptr<CImage> pixels = make_image(driver, EPF_A8R8G8B8, image->m_width, image->m_height);
    if (pixels) convert_pixels(image, bytes_per_pixel, pixels.get());
    bi->set_pending_image(pixels);
    return bi;
}

bitmap_info_ogl* bitmap_info_ogl::create_rgb(IVideoDriver* driver, const image_rgb* image) {
    return create_colour(driver, image, 3);
}

bitmap_info_ogl* bitmap_info_ogl::create_rgba(IVideoDriver* driver, const image_rgba* image) {
    return create_colour(driver, image, 4);
}

bitmap_info_ogl* bitmap_info_ogl::create_texture(IVideoDriver* driver, ITexture* texture) {
    auto* bi = new bitmap_info_ogl(driver);
    bi->m_texture = texture;
    texture_content_changed();
    if (texture) {
        bi->m_width = static_cast<int>(texture->getWidth());
        bi->m_height = static_cast<int>(texture->getHeight());
    }
    return bi;
}

bitmap_info_ogl* bitmap_info_ogl::create_native(IVideoDriver* driver, int w, int h, membuf* data) {
    auto* bi = new bitmap_info_ogl(driver);
    bi->m_width = w;
    bi->m_height = h;
    bi->m_encoded = data;
    return bi;
}

bitmap_info_ogl* bitmap_info_ogl::create_target(IVideoDriver* driver, int w, int h) {
    auto* bi = new bitmap_info_ogl(driver);
    bi->m_width = w;
    bi->m_height = h;
    CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    if (!textures || w <= 0 || h <= 0) return bi;
    bi->m_texture = textures->addTexture2D(core::dimension2d<u32>(static_cast<u32>(w), static_cast<u32>(h)),
                                           "swfplayer_target", EPF_R8G8B8A8);
    if (!bi->m_texture) return bi;
    bi->m_owns_texture = true;
    bi->m_target = boost::intrusive_ptr<IRenderTarget>(driver->createTextureRenderTarget(bi->m_texture, 0), false);
    texture_content_changed();
    return bi;
}

void bitmap_info_ogl::layout() {
    if (m_texture || m_broken) return;
    CTextureManager* textures = m_driver ? m_driver->getTextureManager() : nullptr;
    if (!textures || (!m_image && !m_encoded)) return;

    char name[64];
    std::snprintf(name, sizeof name, "bitmap_info_ogl_0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));

    // The driver's mipmap option follows the request for the time of the creation.
    const bool saved_mipmaps = m_driver->getOption(EDO_TEXTURE_MIPMAPS);
    bool mipmaps = false;
    if (m_image) {
        mipmaps = m_wants_mipmaps && m_driver->queryFeature(EDF_MIPMAP_GENERATION) &&
                  !isPixelFormatCompressed(m_image->getPixelFormat()) && m_image->getMipLevelCount() <= 1;
    } else {
        mipmaps = m_wants_mipmaps && m_driver->queryFeature(EDF_MIPMAP_GENERATION);
    }
    m_driver->setOption(EDO_TEXTURE_MIPMAPS, mipmaps);

    if (m_image) {
        m_texture = textures->addTextureFromImage(name, m_image.get());
        m_image = nullptr;
    } else {
        io::IReadFile* file = io::createMemoryReadFile(m_encoded->data(), m_encoded->size(), name, false);
        if (file) {
            m_texture = textures->getTextureFromFile(file, name);
            file->drop();
        }
        delete m_encoded;
        m_encoded = nullptr;
        if (!m_texture) {
            m_broken = true;
            log_error("bitmap_info_ogl: the image of %s could not be decoded; it draws nothing\n", name);
        }
    }
    m_driver->setOption(EDO_TEXTURE_MIPMAPS, saved_mipmaps);
    if (!m_texture) return;
    m_owns_texture = true;
    apply_filters();
    texture_content_changed();
}

void bitmap_info_ogl::apply_filters() {
    if (!m_texture) return;
    m_texture->setMagFilter(static_cast<E_TEXTURE_FILTER>(m_mag_filter));
    if (!mipmapped(m_min_filter) || m_texture->getLevelCount() > 1)
        m_texture->setMinFilter(static_cast<E_TEXTURE_FILTER>(m_min_filter));
}

void bitmap_info_ogl::release_texture() {
    if (m_texture) texture_content_changed();
    if (m_mapped && m_texture) m_texture->unmap();
    m_mapped = false;
    // Unregistered even while draws still hold it: the name goes now, the texture with its last user.
    if (m_owns_texture && m_texture && m_driver && m_driver->getTextureManager())
        m_driver->getTextureManager()->removeTexture(m_texture->getId(), true);
    m_owns_texture = false;
    m_texture = nullptr;
    m_image = nullptr;
    delete m_encoded;
    m_encoded = nullptr;
}

unsigned char* bitmap_info_ogl::lock() {
    layout();
    if (!m_texture || m_mapped) return nullptr;
    void* p = m_texture->map(EBMA_READ_WRITE_CLIENT, 0, 0);
    m_mapped = p != nullptr;
    return static_cast<unsigned char*>(p);
}

void bitmap_info_ogl::unlock() {
    if (!m_mapped || !m_texture) return;
    m_mapped = false;
    m_texture->unmap();
    texture_content_changed();
}

void bitmap_info_ogl::set_texture(ITexture* texture) {
    release_texture();
    m_broken = false;
    m_texture = texture;
    texture_content_changed();
}

void bitmap_info_ogl::set_min_filter(int filter) {
    if (filter != m_min_filter) texture_content_changed();
    m_min_filter = filter;
    if (m_texture && filter >= 0 && filter < static_cast<int>(ETF_COUNT) && (!mipmapped(filter) || m_texture->getLevelCount() > 1))
        m_texture->setMinFilter(static_cast<E_TEXTURE_FILTER>(filter));
}

void bitmap_info_ogl::set_mag_filter(int filter) {
    if (filter != m_mag_filter) texture_content_changed();
    m_mag_filter = filter;
    if (m_texture && filter >= 0 && filter < static_cast<int>(ETF_COUNT)) m_texture->setMagFilter(static_cast<E_TEXTURE_FILTER>(filter));
}

int bitmap_info_ogl::get_texture_width() const {
    if (m_texture) return static_cast<int>(m_texture->getWidth());
    if (m_image) return static_cast<int>(m_image->getDimension().Width);
    return m_width;
}

int bitmap_info_ogl::get_texture_height() const {
    if (m_texture) return static_cast<int>(m_texture->getHeight());
    if (m_image) return static_cast<int>(m_image->getDimension().Height);
    return m_height;
}

} // namespace swfplayer
