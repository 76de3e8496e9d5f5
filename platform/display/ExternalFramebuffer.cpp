/*
 * Builds an offscreen render target from GL objects, clears it, reads it back and deletes it, next
 * to other code that has GL bindings of its own. create looks up the framebuffer entry points
 * through the context and keeps a pointer to the resulting table, which the other methods call
 * through. It also sets the names, size and completeness flag, which destroy and abandon reset
 * together. clearColour and readPixels do nothing until the flag is true, and they do not switch
 * contexts, so the context given to create must be current when they run; destroy makes it current
 * itself.
 */
#include "platform/display/ExternalFramebuffer.h"

#include "platform/gl/GLContext.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <string>

namespace platform::display {

struct ExternalFramebuffer::Api {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;

    // True only when every lookup gave a pointer, so code holding a table that passed calls
    // through it without null checks.
    bool load(gl::IGLContext& context) {
        // On ES 1.1 "glGenFramebuffers" is looked up as "glGenFramebuffersOES"; otherwise the name
        // goes through unchanged.
        const std::string suffix = context.api() == gl::Api::ES1 ? "OES" : "";
        auto get = [&](const char* name) { return context.getProcAddress((std::string(name) + suffix).c_str()); };
        genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers"));
        deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(get("glDeleteFramebuffers"));
        bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer"));
        genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(get("glGenRenderbuffers"));
        deleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(get("glDeleteRenderbuffers"));
        bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(get("glBindRenderbuffer"));
        renderbufferStorage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(get("glRenderbufferStorage"));
        framebufferTexture2D = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(get("glFramebufferTexture2D"));
        framebufferRenderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(get("glFramebufferRenderbuffer"));
        checkFramebufferStatus = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(get("glCheckFramebufferStatus"));
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && genRenderbuffers && deleteRenderbuffers &&
               bindRenderbuffer && renderbufferStorage && framebufferTexture2D && framebufferRenderbuffer &&
               checkFramebufferStatus;
    }
};

namespace {

// One table per API: the entry points do not change while the process runs.
const ExternalFramebuffer::Api* apiFor(gl::IGLContext& context) {
    // Static storage keeps the returned pointer valid for as long as objects hold it in m_api.
    static ExternalFramebuffer::Api tables[2];
    static bool loaded[2] = {false, false};
    static bool usable[2] = {false, false};
    const int i = context.api() == gl::Api::ES1 ? 0 : 1;
    // A failed lookup is remembered too: loaded becomes true while usable stays false, so later
    // calls return null without asking the context again.
    if (!loaded[i]) {
        usable[i] = tables[i].load(context);
        loaded[i] = true;
    }
    return usable[i] ? &tables[i] : nullptr;
}

} // namespace

// Calling it again replaces the earlier objects, since destroy runs first. The size is not checked
// here: one that GL refuses leaves an attachment without storage, which shows up as a status other
// than complete.
bool ExternalFramebuffer::create(gl::IGLContext* context, int width, int height, unsigned& status) {
    status = 0;
    destroy();
    if (!context || !context->makeCurrent()) return false;
    m_api = apiFor(*context);
    if (!m_api) return false;
    // Set before the first object is generated, so destroy can find the context for whatever gets
    // made below.
    m_context = context;
    glFinish();
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    m_api->genFramebuffers(1, &m_framebuffer);
    m_api->bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glGenTextures(1, &m_colour);
    glBindTexture(GL_TEXTURE_2D, m_colour);
    // The default minifying filter reads mipmaps, and with only level 0 present the texture would
    // count as incomplete. Clamping matters as well: ES 2.0 without extensions samples sizes that
    // are not powers of two only with clamped edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The null pointer reserves storage without filling it, so the pixels are undefined until
    // something draws or clearColour runs.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The engine keeps its own record of the bound texture.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    m_api->framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colour, 0);
    m_width = width;
    m_height = height;
    GLint previousRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    m_api->genRenderbuffers(1, &m_depth);
    m_api->bindRenderbuffer(GL_RENDERBUFFER, m_depth);
    m_api->renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24_OES, width, height);
    m_api->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    m_api->bindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
    // The check looks at the framebuffer bound at this moment, so it has to come before the
    // earlier binding is put back.
    status = m_api->checkFramebufferStatus(GL_FRAMEBUFFER);
    m_api->bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    m_complete = status == kFramebufferComplete;
    return m_complete;
}

// glClear obeys the colour mask and the scissor box, so both are opened up for the clear and
// restored after it. With a 100 x 100 scissor box left on, only that corner would be cleared.
void ExternalFramebuffer::clearColour() const {
    if (!m_api || !m_framebuffer || !m_complete) return;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLfloat colour[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    m_api->bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    m_api->bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

void ExternalFramebuffer::destroy() {
    // Once the names are zero a repeated call makes no GL call, so the destructor can follow an
    // explicit destroy.
    if (m_api && m_context && (m_framebuffer || m_colour || m_depth)) {
        // Deleting a bound framebuffer binds the default one, which the main view draws into.
        m_context->makeCurrent();
        if (m_framebuffer) m_api->deleteFramebuffers(1, &m_framebuffer);
        if (m_colour) glDeleteTextures(1, &m_colour);
        if (m_depth) m_api->deleteRenderbuffers(1, &m_depth);
    }
    m_framebuffer = m_colour = m_depth = 0;
    m_width = m_height = 0;
    m_complete = false;
}

void ExternalFramebuffer::abandon() {
    // Without a context a later destroy, the destructor's included, skips its GL calls and cannot
    // delete names that now belong to something else.
    m_context = nullptr;
    m_framebuffer = m_colour = m_depth = 0;
    m_width = m_height = 0;
    m_complete = false;
}

// A false return for an incomplete framebuffer leaves rgba untouched; after a GL error it has
// already been resized. The loop that drains old errors is bounded, so a context that keeps
// reporting errors cannot hang it.
bool ExternalFramebuffer::readPixels(std::vector<unsigned char>& rgba) const {
    if (!m_api || !m_framebuffer || !m_complete) return false;
    // Errors left by earlier calls are not this read's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    m_api->bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // The cast comes first so that the product is computed in size_t; 1920 x 1080 gives 8,294,400
    // bytes.
    rgba.assign(static_cast<std::size_t>(m_width) * m_height * 4, 0);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // The buffer has no room for row padding. An alignment of 8 left by other code would pad a
    // 3-pixel row from 12 to 16 bytes and write past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    const bool ok = glGetError() == GL_NO_ERROR;
    m_api->bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return ok;
}

} // namespace platform::display
