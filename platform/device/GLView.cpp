#include "platform/device/GLView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform::device {

namespace {
GLView* g_instance = nullptr;
bool g_initialised = false;

bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[n] == '\0' || p[n] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}
} // namespace

SurfaceCapabilities capabilitiesFromExtensions(const char* extensions, bool es2) {
    SurfaceCapabilities caps;
    caps.stencil8 = hasExtension(extensions, "GL_OES_stencil8") || es2;
    caps.packedDepth24Stencil8 = hasExtension(extensions, "GL_OES_packed_depth_stencil");
    caps.depth24 = hasExtension(extensions, "GL_OES_depth24");
    return caps;
}

DepthStencilChoice chooseDepthStencil(const SurfaceCapabilities& caps, int requestedDepthBits,
                                      int requestedStencilBits) {
    DepthStencilChoice c;
    if (caps.packedDepth24Stencil8 && requestedDepthBits == 24 && requestedStencilBits == 8) {
        c.packed = true;
        c.depthBits = 24;
        c.stencilBits = 8;
        return c;
    }
    c.depthBits = caps.depth24 && requestedDepthBits == 24 ? 24 : 16;
    c.stencilBits = caps.stencil8 && requestedStencilBits >= 8 ? 8 : 0;
    return c;
}

int desiredSamplesForLevel(unsigned level) { return level == 1 ? 2 : level == 2 ? 4 : 0; }

ColorFormat colorFormatForBits(int screenBits) { return screenBits > 16 ? ColorFormat::RGBA8 : ColorFormat::RGB565; }

GLView::GLView() = default;

GLView::~GLView() {
    stopAnimation();
    destroyFrameBuffer();
    m_context.reset();
    if (g_instance == this) g_instance = nullptr;
}

GLView* GLView::instance() { return g_instance; }
bool GLView::wasInitialised() { return g_initialised && g_instance; }

namespace {
uint64_t g_contextGeneration = 0;
}

uint64_t GLView::contextGeneration() { return g_contextGeneration; }

bool GLView::makeContext(gl::Api api, int depthBits, int stencilBits, int samples, std::string& error) {
    gl::ContextConfig cfg = m_window;
    cfg.api = api;
    cfg.width = m_width;
    cfg.height = m_height;
    cfg.depthBits = depthBits;
    cfg.stencilBits = stencilBits;
    cfg.samples = samples;
    // A window made again keeps the size and the mode the first one got.
    if (m_context && m_context->isWindowed()) {
        cfg.fit = gl::ContextConfig::Fit::Exact;
        cfg.fullscreen = m_context->isFullscreen();
        m_context->windowedSize(cfg.width, cfg.height);
    }
    m_context.reset();
    ++g_contextGeneration;
    m_context = gl::createContext(cfg, error);
    if (!m_context) return false;
    m_contextDepth = depthBits;
    m_contextStencil = stencilBits;
    m_contextSamples = samples;
    return true;
}

bool GLView::init(int width, int height, bool wantWindow, std::string& error) {
    gl::ContextConfig window;
    window.width = width;
    window.height = height;
    window.wantWindow = wantWindow;
    return init(window, error);
}

bool GLView::init(const gl::ContextConfig& window, std::string& error) {
    g_instance = this;
    m_window = window;
    m_width = std::max(window.width, 1);
    m_height = std::max(window.height, 1);
    m_backingWidth = m_backingHeight = 0;
    m_frameBuffer = false;
    bool ok = (requestedApi == gl::Api::ES2 &&
               makeContext(gl::Api::ES2, requestedDepthBits, requestedStencilBits, 0, error)) ||
              makeContext(gl::Api::ES1, requestedDepthBits, requestedStencilBits, 0, error);
    if (ok && !m_context->makeCurrent()) {
        error += "the context cannot be made current; ";
        ok = false;
    }
    // A window may have been sized for the display.
    if (ok) {
        m_width = m_context->width();
        m_height = m_context->height();
    }
    m_caps = SurfaceCapabilities{};
    if (ok) m_caps = capabilitiesFromExtensions(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), isES2());
    m_animating = false;
    m_animationInterval = 1.0 / 60.0;
    g_initialised = true;
    return ok;
}

bool GLView::fallBackToES1(std::string& error) {
    const int depth = m_contextDepth, stencil = m_contextStencil;
    // An OpenGL ES 1.1 driver may have no multisampled surfaces: then it draws single-sample.
    if (!(m_contextSamples > 0 && makeContext(gl::Api::ES1, depth, stencil, m_contextSamples, error) &&
          m_context->makeCurrent()) &&
        (!makeContext(gl::Api::ES1, depth, stencil, 0, error) || !m_context->makeCurrent())) {
        m_context.reset();
        m_frameBuffer = false;
        return false;
    }
    m_caps = capabilitiesFromExtensions(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), false);
    m_backingWidth = m_context->width();
    m_backingHeight = m_context->height();
    m_samples = m_context->samples();
    return true;
}

bool GLView::createFrameBuffer() {
    if (m_frameBuffer) std::printf("Warning, recreating a framebuffer that already exists, possible memory leak.\n");
    m_frameBuffer = false;
    if (!m_context) return false;
    // No contentScaleFactor on this platform.
    screenScaleFactor = 1.0f;
    m_colorFormat = colorFormatForBits(requestedScreenBits);
    m_choice = chooseDepthStencil(m_caps, requestedDepthBits, requestedStencilBits);
    // The context's own default framebuffer is multisampled: the system resolves it when it is
    // shown or read.
    int samples = 0;
    if (activateMSAA && desiredMSAA >= 1) {
        // The kinds of framebuffer the driver offers with the depth and stencil chosen.
        if (m_choice.depthBits != m_contextDepth || m_choice.stencilBits != m_contextStencil) {
            std::string error;
            if (!makeContext(m_context->api(), m_choice.depthBits, m_choice.stencilBits, 0, error) ||
                !m_context->makeCurrent()) {
                m_context.reset();
                return false;
            }
        }
        samples = std::min(m_context->maxSamples(), desiredMSAA);
    }

    if (m_choice.depthBits != m_contextDepth || m_choice.stencilBits != m_contextStencil || samples != m_contextSamples) {
        // The default framebuffer carries depth, stencil and samples: make the context again with them.
        std::string error;
        const gl::Api api = m_context->api();
        bool made = makeContext(api, m_choice.depthBits, m_choice.stencilBits, samples, error) && m_context->makeCurrent();
        if (!made && samples > 0) {
            std::fprintf(stderr, "Failed to make complete framebuffer object with %d samples: %s\n", samples,
                         error.c_str());
            // No multisampled framebuffer after all: the single-sample one.
            error.clear();
            made = makeContext(api, m_choice.depthBits, m_choice.stencilBits, 0, error) && m_context->makeCurrent();
        }
        if (!made) {
            m_context.reset();
            return false;
        }
    }
    m_samples = m_context->samples();
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    m_actualDepth = depth;
    m_actualStencil = stencil;
    if (depth < m_choice.depthBits || stencil < m_choice.stencilBits) return false;
    m_backingWidth = m_context->width();
    m_backingHeight = m_context->height();
    m_frameBuffer = true;
    return true;
}

void GLView::destroyFrameBuffer() { m_frameBuffer = false; }

void GLView::flush() {
    if (m_context) m_context->swapBuffers();
}

bool GLView::updateBackingSize() {
    if (!m_context) return false;
    m_context->updateSize();
    if (m_context->width() == m_width && m_context->height() == m_height) return false;
    m_width = m_context->width();
    m_height = m_context->height();
    if (m_frameBuffer) {
        m_backingWidth = m_width;
        m_backingHeight = m_height;
    }
    return true;
}

bool GLView::setCurrentContext() { return m_context && m_context->makeCurrent(); }

void GLView::drawView() {
    std::printf("(void) drawView:(id)sender - reimplement me ! Your gamelogic stuff goes in here :) \n");
}

void GLView::startAnimation() {
    if (m_animating) return;
    m_animating = true;
}

void GLView::stopAnimation() { m_animating = false; }

void GLView::setAnimationFrameInterval(int interval) {
    if (interval < 1) return;
    m_animationFrameInterval = interval;
    if (m_animating) {
        stopAnimation();
        startAnimation();
    }
}

} // namespace platform::device
