// Headless OpenGL ES through Mesa's EGL.
// Implements: surfaceless (or device/default) display, pbuffer default framebuffer,
// ES 1.1 and ES 2.0 contexts, a surface made again at a new size. Does not implement:
// multisampling, window surfaces.
#include "platform/gl/GLContext.h"
#include "platform/gl/Backends.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace platform::gl {
namespace {

// Prefers Mesa's surfaceless platform, which needs no display server, and falls back to the
// default display when it is missing or will not initialise. The returned display is initialised
// but not yet counted; init() does that with retainDisplay.
EGLDisplay openDisplay(std::string& error) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Asked without a display, EGL lists its client extensions, or returns null where it does not
    // support that query; a std::string must not be built from null.
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    std::string ext = clientExt ? clientExt : "";
    EGLint major = 0, minor = 0;
    // The extension is checked as well as the pointer, because eglGetProcAddress may return an
    // address for a function the implementation does not support.
    if (getPlatformDisplay && ext.find("EGL_MESA_platform_surfaceless") != std::string::npos) {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor))
            return d;
    }
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor))
        return d;
    // Reasons are appended, so those of a backend tried earlier stay in the text.
    error += "egl: no display could be initialised; ";
    return EGL_NO_DISPLAY;
}

// EGL hands every context of the process the same display, and eglTerminate ends all of its
// contexts at once: the display is terminated when the last context using it goes.
std::mutex g_displayMutex;
// Contexts per display, read and changed only under g_displayMutex.
std::map<EGLDisplay, int> g_displayUsers;

void retainDisplay(EGLDisplay display) {
    std::lock_guard<std::mutex> lock(g_displayMutex);
    ++g_displayUsers[display];
}

// With two contexts on a display, the first release takes the count from 2 to 1 and returns; the
// second reaches 0, drops the entry and terminates. The lock is held through eglTerminate, so no
// other retain or release runs in between.
void releaseDisplay(EGLDisplay display) {
    std::lock_guard<std::mutex> lock(g_displayMutex);
    auto it = g_displayUsers.find(display);
    if (it != g_displayUsers.end() && --it->second > 0) return;
    if (it != g_displayUsers.end()) g_displayUsers.erase(it);
    eglTerminate(display);
}

// A context with its own pbuffer on the shared display. init() fills the handles in order
// (display, config, surface, context), and each stays at its empty value until made, which lets
// the destructor clean up after an init() that stopped halfway.
class EGLHeadlessContext final : public IGLContext {
public:
    ~EGLHeadlessContext() override {
        if (m_display != EGL_NO_DISPLAY) {
            // Another context current on this thread stays current.
            if (m_context != EGL_NO_CONTEXT && eglGetCurrentContext() == m_context)
                eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            // A context still current would only be marked for deletion, which is why it is
            // unbound first. The display goes last, since both destroy calls need it initialised.
            if (m_context != EGL_NO_CONTEXT) eglDestroyContext(m_display, m_context);
            if (m_surface != EGL_NO_SURFACE) eglDestroySurface(m_display, m_surface);
            releaseDisplay(m_display);
        }
    }

    // Meant to run once per object: a second call would overwrite handles without freeing them. On
    // false, what was made so far is left to the destructor.
    bool init(const ContextConfig& cfg, std::string& error) {
        m_api = cfg.api;
        m_config = nullptr;
        m_width = cfg.width;
        m_height = cfg.height;
        m_display = openDisplay(error);
        if (m_display == EGL_NO_DISPLAY) return false;
        // Counted before any step that can fail, so the destructor's releaseDisplay has a matching
        // entry on every path.
        retainDisplay(m_display);
        // A measurement's desktop context stands in for OpenGL ES 2.0 (headlessDesktopGL).
        const bool desktop = cfg.api == Api::ES2 && headlessDesktopGL();
        // The bound API is per-thread state and decides which kind of context eglCreateContext
        // makes.
        if (!eglBindAPI(desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API)) {
            error += desktop ? "egl: OpenGL API not available; " : "egl: OpenGL ES API not available; ";
            return false;
        }
        const EGLint renderable =
            desktop ? EGL_OPENGL_BIT : cfg.api == Api::ES1 ? EGL_OPENGL_ES_BIT : EGL_OPENGL_ES2_BIT;
        // The colour, depth and stencil sizes are lower bounds; EGL may choose a config with more.
        const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderable,
                                EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                EGL_DEPTH_SIZE, cfg.depthBits, EGL_STENCIL_SIZE, cfg.stencilBits, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // eglChooseConfig also succeeds when nothing matches, so the count has to be tested too.
        if (!eglChooseConfig(m_display, attrs, &config, 1, &count) || count < 1) {
            error += "egl: no pbuffer config for the requested ES version; ";
            return false;
        }
        // Kept for setSize, whose new surface must be compatible with the context.
        m_config = config;
        const EGLint pbAttrs[] = {EGL_WIDTH, cfg.width, EGL_HEIGHT, cfg.height, EGL_NONE};
        m_surface = eglCreatePbufferSurface(m_display, config, pbAttrs);
        if (m_surface == EGL_NO_SURFACE) {
            error += "egl: pbuffer creation failed; ";
            return false;
        }
        // The version list is for OpenGL ES; the desktop context is created without attributes.
        const EGLint ctxAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, cfg.api == Api::ES1 ? 1 : 2, EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, desktop ? nullptr : ctxAttrs);
        if (m_context == EGL_NO_CONTEXT) {
            error += "egl: context creation failed; ";
            return false;
        }
        // Called once the context exists, because only libraries already loaded can be kept.
        keepDriverLibrariesLoaded();
        return makeCurrent();
    }

    const char* backendName() const override { return "egl_headless"; }
    Api api() const override { return m_api; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    bool isWindowed() const override { return false; }
    bool makeCurrent() override { return eglMakeCurrent(m_display, m_surface, m_surface, m_context) == EGL_TRUE; }
    void releaseCurrent() override { eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }
    bool swapBuffers() override { return eglSwapBuffers(m_display, m_surface) == EGL_TRUE; }
    // A surface of the new size; the context and everything made on it stay.
    bool setSize(int width, int height) override {
        if (width <= 0 || height <= 0 || !m_config) return false;
        const EGLint pbAttrs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        // The new surface is made before the old one goes, so a failure leaves the context usable
        // at its former size. Pixels of the old surface are not carried over.
        EGLSurface surface = eglCreatePbufferSurface(m_display, m_config, pbAttrs);
        if (surface == EGL_NO_SURFACE) return false;
        // A context current on this thread is moved to the new surface at once; otherwise the next
        // makeCurrent() binds it.
        const bool current = eglGetCurrentContext() == m_context;
        if (current && eglMakeCurrent(m_display, surface, surface, m_context) != EGL_TRUE) {
            eglDestroySurface(m_display, surface);
            return false;
        }
        eglDestroySurface(m_display, m_surface);
        m_surface = surface;
        m_width = width;
        m_height = height;
        return true;
    }
    void* getProcAddress(const char* name) const override {
        return reinterpret_cast<void*>(eglGetProcAddress(name));
    }
    // Needs this context current on the calling thread, as the GL calls act on the current one.
    bool readPixels(std::vector<unsigned char>& rgba) override { return readDefaultFramebuffer(m_width, m_height, rgba); }

private:
    Api m_api = Api::ES2;
    int m_width = 0, m_height = 0;
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLSurface m_surface = EGL_NO_SURFACE;
    EGLContext m_context = EGL_NO_CONTEXT;
    EGLConfig m_config = nullptr;
};

} // namespace

std::unique_ptr<IGLContext> createEGLHeadless(const ContextConfig& cfg, std::string& error) {
    auto ctx = std::make_unique<EGLHeadlessContext>();
    // On failure the unique_ptr destroys the half-made context, which also gives back its use of
    // the display.
    if (!ctx->init(cfg, error)) return nullptr;
    return ctx;
}

// Shared by the headless and SDL contexts. The buffer is resized to exactly width x height x 4
// bytes, with the product computed in size_t.
bool readDefaultFramebuffer(int width, int height, std::vector<unsigned char>& rgba) {
    rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    // An alignment of 8 would pad rows of odd width: 3 pixels take 12 bytes but would advance 16,
    // running past the buffer. The setting stays in the context afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // glGetError may also report an error raised by an earlier GL call, which makes this false
    // too.
    return glGetError() == GL_NO_ERROR;
}

} // namespace platform::gl
