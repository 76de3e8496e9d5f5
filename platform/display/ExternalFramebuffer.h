// The framebuffer an external screen is drawn into: a framebuffer object with an RGBA colour
// texture (so a window with a context sharing the main one can show it) and a 24-bit depth
// renderbuffer of the same size, made on the main context. OpenGL ES 2.0 uses the core entry
// points, OpenGL ES 1.1 those of the framebuffer-object extension.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::gl {
class IGLContext;
}

namespace platform::display {

inline constexpr unsigned kFramebufferComplete = 0x8CD5;

class ExternalFramebuffer {
public:
    ExternalFramebuffer() = default;
    ~ExternalFramebuffer() { destroy(); }
    ExternalFramebuffer(const ExternalFramebuffer&) = delete;
    ExternalFramebuffer& operator=(const ExternalFramebuffer&) = delete;

    // Makes the context current, finishes its work and makes the objects of the size; the
    // framebuffer bound before is bound again (the engine reads the binding as its screen's). The status is the framebuffer's (0 without a context or entry points);
    // true when complete. Objects made stay even when it is not.
    bool create(gl::IGLContext* context, int width, int height, unsigned& status);
    // Deletes what exists (on the context it was made on) and clears the names.
    void destroy();
    // Clears the names only: the context they lived on is gone.
    void abandon();
    // Clears the colour buffer to transparent black, keeping the clear colour and binding
    // (nothing for an incomplete framebuffer, which cannot be cleared).
    void clearColour() const;
    bool complete() const { return m_complete; }
    // Reads the colour buffer as RGBA rows, bottom row first; the previous framebuffer binding
    // is restored.
    bool readPixels(std::vector<unsigned char>& rgba) const;

    unsigned framebuffer() const { return m_framebuffer; }
    unsigned colourTexture() const { return m_colour; }
    unsigned depthRenderbuffer() const { return m_depth; }
    int backingWidth() const { return m_width; }
    int backingHeight() const { return m_height; }
    gl::IGLContext* context() const { return m_context; }

    struct Api;

private:
    gl::IGLContext* m_context = nullptr;
    const Api* m_api = nullptr;
    unsigned m_framebuffer = 0;
    unsigned m_colour = 0;
    unsigned m_depth = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_complete = false;
};

} // namespace platform::display
