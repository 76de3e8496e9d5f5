/*
 * Owns the drawing surface: settles its depth, stencil, colour and sample settings, makes an
 * OpenGL ES context to match and presents the frames. init has to come first, then
 * createFrameBuffer, then drawing followed by flush. The context's default framebuffer is the
 * screen; with multisampling on, drawing goes to a separate framebuffer, and resolve copies it to
 * the screen's before a swap or a pixel read. Replacing the context loses the GL objects in it, so
 * createFrameBuffer and fallBackToES1 delete the multisampled ones beforehand. When multisampling
 * cannot be set up, the surface still works single-sample.
 */
#include "platform/device/GLView.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform::device {

namespace {
GLView* g_instance = nullptr;
bool g_initialised = false;

// Finds whole names in a space-separated list. strstr alone would also accept a longer name that
// merely starts with the wanted one; there the character after the match is not a space or the
// end, so the search moves on. p[-1] is read only past the start of the list. A null list, which
// glGetString gives on an error, contains nothing.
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
    // OpenGL ES 2.0 has the eight-bit stencil format in its core, so no extension is needed there;
    // 24-bit depth remains an extension.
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
    // Depth and stencil are settled separately here. Only a request for exactly 24 depth bits can
    // get 24, so 32 ends up as 16; a request for 4 stencil bits gets none. A 24 and 8 request
    // without the packed extension can still get both, with packed left false.
    c.depthBits = caps.depth24 && requestedDepthBits == 24 ? 24 : 16;
    c.stencilBits = caps.stencil8 && requestedStencilBits >= 8 ? 8 : 0;
    return c;
}

// Level 0 and levels above 2 ask for no multisampling.
int desiredSamplesForLevel(unsigned level) { return level == 1 ? 2 : level == 2 ? 4 : 0; }

ColorFormat colorFormatForBits(int screenBits) { return screenBits > 16 ? ColorFormat::RGBA8 : ColorFormat::RGB565; }

GLView::GLView() = default;

// The framebuffer objects have to be deleted while their context still exists, so the context goes
// after them. The instance pointer is cleared only if it is still this view, since another view's
// init may have taken it over.
GLView::~GLView() {
    stopAnimation();
    destroyFrameBuffer();
    m_context.reset();
    if (g_instance == this) g_instance = nullptr;
}

GLView* GLView::instance() { return g_instance; }
bool GLView::wasInitialised() { return g_initialised && g_instance; }

namespace {
// Counts the contexts makeContext has replaced, failed attempts included. Code that holds GL names
// can compare it with a remembered value to learn that those names are gone.
uint64_t g_contextGeneration = 0;
}

uint64_t GLView::contextGeneration() { return g_contextGeneration; }

bool GLView::makeContext(gl::Api api, int depthBits, int stencilBits, std::string& error) {
    gl::ContextConfig cfg = m_window;
    cfg.api = api;
    cfg.width = m_width;
    cfg.height = m_height;
    cfg.depthBits = depthBits;
    cfg.stencilBits = stencilBits;
    // A window made again keeps the size and the mode the first one got.
    if (m_context && m_context->isWindowed()) {
        cfg.fit = gl::ContextConfig::Fit::Exact;
        cfg.fullscreen = m_context->isFullscreen();
        m_context->windowedSize(cfg.width, cfg.height);
    }
    // The old context is released before the new one is made, after its size and mode were copied
    // into cfg. A failure therefore leaves no context at all, not the previous one.
    m_context.reset();
    ++g_contextGeneration;
    m_context = gl::createContext(cfg, error);
    if (!m_context) return false;
    // These are the bits asked for, not the ones the driver granted. createFrameBuffer compares
    // its choice with them and queries the real ones itself.
    m_contextDepth = depthBits;
    m_contextStencil = stencilBits;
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
    // Registered before any step that can fail, so instance() returns this view even after an
    // unsuccessful init.
    g_instance = this;
    m_window = window;
    m_width = std::max(window.width, 1);
    m_height = std::max(window.height, 1);
    m_backingWidth = m_backingHeight = 0;
    m_frameBuffer = false;
    // A request for ES 2 falls through to ES 1 when its context cannot be made, so a true result
    // does not promise the requested API.
    bool ok = (requestedApi == gl::Api::ES2 &&
               makeContext(gl::Api::ES2, requestedDepthBits, requestedStencilBits, error)) ||
              makeContext(gl::Api::ES1, requestedDepthBits, requestedStencilBits, error);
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
    // glGetString needs a current context, so the extensions are read only after makeCurrent has
    // succeeded; otherwise the capabilities stay at their defaults.
    if (ok) m_caps = capabilitiesFromExtensions(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), isES2());
    m_animating = false;
    m_animationInterval = 1.0 / 60.0;
    // Set whether or not ok is true: wasInitialised tells that init has run and a view is
    // registered, not that the context works.
    g_initialised = true;
    return ok;
}

bool GLView::fallBackToES1(std::string& error) {
    // OpenGL ES 1.1 draws single-sample.
    destroyMultisampled();
    const int depth = m_contextDepth, stencil = m_contextStencil;
    // The multisampled objects were deleted above because they belong to the context that goes
    // away here. The new one keeps the same depth and stencil bits; if it fails, the view is left
    // without a context.
    if (!makeContext(gl::Api::ES1, depth, stencil, error) || !m_context->makeCurrent()) {
        m_context.reset();
        m_frameBuffer = false;
        return false;
    }
    m_caps = capabilitiesFromExtensions(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), false);
    m_backingWidth = m_context->width();
    m_backingHeight = m_context->height();
    return true;
}

bool GLView::createFrameBuffer() {
    if (m_frameBuffer) std::printf("Warning, recreating a framebuffer that already exists, possible memory leak.\n");
    m_frameBuffer = false;
    if (!m_context) return false;
    // No contentScaleFactor on this platform.
    screenScaleFactor = 1.0f;
    destroyMultisampled();
    m_samples = 0;
    m_colorFormat = colorFormatForBits(requestedScreenBits);
    m_choice = chooseDepthStencil(m_caps, requestedDepthBits, requestedStencilBits);

    // For example, a context made with 24 and 8 bits on an ES 2 driver without the depth
    // extensions leads to a choice of 16 and 8, so it is replaced. Textures and other objects made
    // before this call are lost then, so they should be loaded after it.
    if (m_choice.depthBits != m_contextDepth || m_choice.stencilBits != m_contextStencil) {
        // The default framebuffer carries depth and stencil: make the context again with them.
        std::string error;
        const gl::Api api = m_context->api();
        if (!makeContext(api, m_choice.depthBits, m_choice.stencilBits, error) || !m_context->makeCurrent()) {
            m_context.reset();
            return false;
        }
    }
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    m_actualDepth = depth;
    m_actualStencil = stencil;
    // A driver may grant more bits than asked for, such as 24 for 16, and that is accepted. Fewer
    // bits fail the call with m_frameBuffer still false.
    if (depth < m_choice.depthBits || stencil < m_choice.stencilBits) return false;
    m_backingWidth = m_context->width();
    m_backingHeight = m_context->height();
    m_frameBuffer = true;
    if (activateMSAA && desiredMSAA >= 1 && isES2()) {
        // The most samples the driver offers: multisampled renderbuffers and their resolve need
        // OpenGL ES 3.0 (a context held to 2.0 has neither, and answers the version with an error).
        while (glGetError() != GL_NO_ERROR) {
        }
        // The error queue was emptied above because an error left by earlier calls would be taken
        // for the answer to the version query.
        GLint major = 0, most = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        if (glGetError() != GL_NO_ERROR || major < 3) major = 0;
        if (major) glGetIntegerv(GL_MAX_SAMPLES, &most);
        if (!major || glGetError() != GL_NO_ERROR) most = 0;
        // An offer of 4 samples and a wish for 8 give 4. Without ES 3.0 most is 0, so no
        // multisampling is tried.
        const int samples = std::min(static_cast<int>(most), desiredMSAA);
        if (samples >= 1 && !makeMultisampled(samples))
            std::fprintf(stderr, "Failed to make complete framebuffer object: the frame is drawn single-sample\n");
    }
    return true;
}

bool GLView::makeMultisampled(int samples) {
    const GLsizei w = m_backingWidth, h = m_backingHeight;
    // The name is taken by reference, so the member holds each renderbuffer as soon as it is made
    // and destroyMultisampled can free it after a later failure. All attachments share one size
    // and sample count, as a complete framebuffer requires.
    auto storage = [&](GLuint& name, GLenum format, GLenum attachment) {
        glGenRenderbuffers(1, &name);
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, name);
    };
    glGenFramebuffers(1, &m_msFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_msFramebuffer);
    storage(m_msColor, m_colorFormat == ColorFormat::RGB565 ? GL_RGB565 : GL_RGBA8, GL_COLOR_ATTACHMENT0);
    // OpenGL ES 3.0 always has the packed format; drivers may refuse separate depth and stencil.
    if (m_choice.packed || m_choice.stencilBits >= 8) {
        storage(m_msDepth, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT);
    } else {
        storage(m_msDepth, m_choice.depthBits == 24 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, GL_DEPTH_ATTACHMENT);
        if (m_choice.stencilBits >= 8) storage(m_msStencil, GL_STENCIL_INDEX8, GL_STENCIL_ATTACHMENT);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    GLint got = 0;
    // The driver may round the sample count up, for example from 3 to 4, so the real count is read
    // back from the bound framebuffer and kept in m_samples.
    if (status == GL_FRAMEBUFFER_COMPLETE) glGetIntegerv(GL_SAMPLES, &got);
    if (status != GL_FRAMEBUFFER_COMPLETE || got < 1 || glGetError() != GL_NO_ERROR) {
        std::fprintf(stderr, "Failed to make complete framebuffer object %x\n", status);
        destroyMultisampled();
        return false;
    }
    // The frame is drawn here: the engine takes the framebuffer bound at its start as the screen's.
    m_samples = got;
    return true;
}

void GLView::destroyMultisampled() {
    // GL names can be deleted only while their context is current. If it is missing or cannot be
    // made current, the names are just forgotten below.
    if (m_msFramebuffer && m_context && m_context->makeCurrent()) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_msFramebuffer);
        for (GLuint* name : {&m_msColor, &m_msDepth, &m_msStencil})
            if (*name) glDeleteRenderbuffers(1, name);
    }
    // Zeroed names make a second call harmless and tell resolve, flush and readPixels that the
    // frame is single-sample.
    m_msFramebuffer = m_msColor = m_msDepth = m_msStencil = 0;
    m_samples = 0;
}

void GLView::resolve() {
    if (!m_msFramebuffer) return;
    GLint bound = 0;
    // The blit needs its own read and draw bindings, so the framebuffer bound before is remembered
    // and put back at the end.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_msFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor test also clips blits; left on, only the part inside the current scissor
    // rectangle would reach the screen.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    // A multisample resolve in ES 3.0 needs identical source and destination rectangles, so it
    // cannot scale and both are the full backing size.
    glBlitFramebuffer(0, 0, m_backingWidth, m_backingHeight, 0, 0, m_backingWidth, m_backingHeight, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

void GLView::destroyFrameBuffer() {
    destroyMultisampled();
    m_frameBuffer = false;
}

void GLView::flush() {
    if (!m_context) return;
    if (m_msFramebuffer) {
        resolve();
        // The samples are not kept from frame to frame.
        const GLenum discard[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        // resolve puts back whatever was bound before it, which may be another framebuffer, so the
        // multisampled one is bound explicitly. Its contents may be dropped only after they were
        // resolved.
        glBindFramebuffer(GL_FRAMEBUFFER, m_msFramebuffer);
        glInvalidateFramebuffer(GL_FRAMEBUFFER, 3, discard);
    }
    m_context->swapBuffers();
    // Bound again so that the next frame is drawn into the multisampled framebuffer.
    if (m_msFramebuffer) glBindFramebuffer(GL_FRAMEBUFFER, m_msFramebuffer);
}

bool GLView::readPixels(std::vector<unsigned char>& rgba) {
    if (!m_context) return false;
    if (!m_msFramebuffer) return m_context->readPixels(rgba);
    resolve();
    // GL refuses to read pixels from a multisampled framebuffer, so the resolved copy in the
    // default one is bound for the read.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const bool ok = m_context->readPixels(rgba);
    glBindFramebuffer(GL_FRAMEBUFFER, m_msFramebuffer);
    return ok;
}

bool GLView::updateBackingSize() {
    if (!m_context) return false;
    m_context->updateSize();
    // False means either that there is no context or that the size is unchanged; true comes only
    // after a real change.
    if (m_context->width() == m_width && m_context->height() == m_height) return false;
    m_width = m_context->width();
    m_height = m_context->height();
    if (m_frameBuffer) {
        m_backingWidth = m_width;
        m_backingHeight = m_height;
        // The multisampled framebuffer follows the drawable's size.
        if (m_msFramebuffer) {
            // Copied first because destroyMultisampled sets m_samples to 0. If the rebuild fails,
            // drawing goes on single-sample.
            const int samples = m_samples;
            destroyMultisampled();
            makeMultisampled(samples);
        }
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
    // Values below 1 are ignored and the old interval stays. A running animation is restarted with
    // the new one, and a stopped one stays stopped.
    if (interval < 1) return;
    m_animationFrameInterval = interval;
    if (m_animating) {
        stopAnimation();
        startAnimation();
    }
}

} // namespace platform::device
