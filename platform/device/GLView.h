// The engine's OpenGL ES view on Linux: owns the context (ES 2.0, else ES 1.1) from platform/gl,
// reads the surface capabilities from the extension string, chooses depth and stencil buffers
// from what was requested, and presents frames.
//
// Implements: the defaults, context creation with its fallback, the capability flags, the
// depth/stencil and sample-count choices, the framebuffer (the context's default framebuffer,
// made again with the chosen depth and stencil bits when they differ), the multisampled
// framebuffer drawn into and resolved into the default one when presented or read (OpenGL ES
// 2.0 contexts whose driver answers a sample count; a single-sample one otherwise), present, the
// animation state. Does not implement: RGB565 default surfaces (platform/gl makes RGBA8 ones;
// the choice is kept and used for the multisampled storage), a redraw timer (the application's
// loop drives the frames).
#pragma once

#include "platform/gl/GLContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::device {

struct SurfaceCapabilities {
    bool stencil1 = false;
    bool stencil4 = false;
    bool stencil8 = false;
    bool packedDepth24Stencil8 = false;
    bool depth24 = false;
    bool depth32 = false;
};

// "GL_OES_stencil8", "GL_OES_packed_depth_stencil" and "GL_OES_depth24" as whole names of the
// extension list; an OpenGL ES 2.0 context has 8-bit stencil in any case.
SurfaceCapabilities capabilitiesFromExtensions(const char* extensions, bool es2);

struct DepthStencilChoice {
    // One packed depth-24/stencil-8 buffer as depth and stencil.
    bool packed = false;
    // 16 or 24.
    int depthBits = 16;
    // 0 or 8 (a separate stencil buffer unless packed).
    int stencilBits = 0;
    bool operator==(const DepthStencilChoice&) const = default;
};

DepthStencilChoice chooseDepthStencil(const SurfaceCapabilities& caps, int requestedDepthBits,
                                      int requestedStencilBits);

// Samples asked for by a multisample level: 1 -> 2, 2 -> 4, anything else 0.
int desiredSamplesForLevel(unsigned level);

enum class ColorFormat { RGB565, RGBA8 };
// RGB565 for 16 bits or fewer.
ColorFormat colorFormatForBits(int screenBits);

class GLView {
public:
    // The defaults: no multisampling, scale 1, 32 screen bits, 24 depth bits, 8 stencil bits.
    GLView();
    // Stops the animation and destroys the framebuffer and the context.
    virtual ~GLView();
    GLView(const GLView&) = delete;
    GLView& operator=(const GLView&) = delete;

    // Records this view as the instance, makes the context (ES 2.0, else ES 1.1; only ES 1.1 when
    // requestedApi is ES1) of the given size, in a window when asked and a display exists, and
    // reads the capabilities. The view is initialised even when no context could be made: false
    // then, with the reasons in error.
    bool init(int width, int height, bool wantWindow, std::string& error);
    // The same with the window's placement, resizing and fullscreen choices of the config (its
    // API, depth and stencil bits are the view's requests).
    bool init(const gl::ContextConfig& window, std::string& error);

    // The last view initialised (null when none or when it was destroyed).
    static GLView* instance();
    static bool wasInitialised();
    // Counts the contexts views have made (or dropped) in this process: a context held from
    // an earlier count may be gone, with every object made on it.
    static uint64_t contextGeneration();

    // Makes the framebuffer the requests ask for; false (nothing made) when the context cannot
    // provide it. A framebuffer that exists already prints a warning and is made again.
    bool createFrameBuffer();
    void destroyFrameBuffer();
    bool hasFrameBuffer() const { return m_frameBuffer; }
    // Presents the frame (resolving the multisampled one first).
    void flush();
    // Reads the frame as RGBA rows, bottom row first (the multisampled one resolved).
    bool readPixels(std::vector<unsigned char>& rgba);
    // The framebuffer the frame is drawn into: the multisampled one, else 0 (the default one).
    unsigned drawFramebuffer() const { return m_msFramebuffer; }
    // The window's drawable changed size (the player resized it, or it went fullscreen): the
    // backing size follows it. True when the size changed.
    bool updateBackingSize();
    bool setCurrentContext();

    // The redraw target of an application's view; this one only prints a reminder.
    virtual void drawView();
    void startAnimation();
    void stopAnimation();
    // Values below 1 are ignored; a running animation restarts with the new interval.
    void setAnimationFrameInterval(int interval);
    int animationFrameInterval() const { return m_animationFrameInterval; }
    bool isAnimating() const { return m_animating; }
    double animationInterval() const { return m_animationInterval; }
    void setAnimationInterval(double seconds) { m_animationInterval = seconds; }

    gl::IGLContext* context() const { return m_context.get(); }
    // Replaces the context by an OpenGL ES 1.1 one with the same size, depth and stencil bits
    // and makes it current (for when no OpenGL ES 2.0 driver can run); false when none can be made.
    bool fallBackToES1(std::string& error);
    bool isES2() const { return m_context && m_context->api() == gl::Api::ES2; }

    // ES2: OpenGL ES 2.0 when the system offers it, else 1.1. ES1: OpenGL ES 1.1 only.
    gl::Api requestedApi = gl::Api::ES2;
    int requestedStencilBits = 8;
    int requestedDepthBits = 24;
    int requestedScreenBits = 32;
    float screenScaleFactor = 1.0f;
    int desiredMSAA = 0;
    bool activateMSAA = false;

    int backingWidth() const { return m_backingWidth; }
    int backingHeight() const { return m_backingHeight; }
    const SurfaceCapabilities& capabilities() const { return m_caps; }
    // What createFrameBuffer chose.
    const DepthStencilChoice& depthStencil() const { return m_choice; }
    // Samples per pixel of the multisampled framebuffer (0: none, the frame is single-sample).
    int samples() const { return m_samples; }
    ColorFormat colorFormat() const { return m_colorFormat; }
    // Bits the framebuffer really has.
    int actualDepthBits() const { return m_actualDepth; }
    int actualStencilBits() const { return m_actualStencil; }

private:
    // The multisampled framebuffer at the backing size; false (nothing kept) when incomplete.
    bool makeMultisampled(int samples);
    void destroyMultisampled();
    void resolve();
    bool makeContext(gl::Api api, int depthBits, int stencilBits, std::string& error);

    std::unique_ptr<gl::IGLContext> m_context;
    int m_width = 0;
    int m_height = 0;
    // The window's size, placement and fullscreen choices, kept for a context made again.
    gl::ContextConfig m_window;
    int m_contextDepth = 0;
    int m_contextStencil = 0;
    int m_animationFrameInterval = 0;
    double m_animationInterval = 1.0 / 60.0;
    bool m_animating = false;
    int m_backingWidth = 0;
    int m_backingHeight = 0;
    SurfaceCapabilities m_caps;
    DepthStencilChoice m_choice;
    int m_samples = 0;
    ColorFormat m_colorFormat = ColorFormat::RGBA8;
    int m_actualDepth = 0;
    int m_actualStencil = 0;
    bool m_frameBuffer = false;
    unsigned m_msFramebuffer = 0;
    unsigned m_msColor = 0;
    unsigned m_msDepth = 0;
    unsigned m_msStencil = 0;
};

} // namespace platform::device
