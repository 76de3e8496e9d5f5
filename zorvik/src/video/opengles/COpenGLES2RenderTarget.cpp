/*
 * Directs drawing into the objects held in the slots by one of two routes. With framebuffer
 * objects, bind attaches the slots to a framebuffer and reuses it while nothing has changed;
 * unbind then has nothing to do. Without them, drawing lands in the screen framebuffer and unbind
 * copies it into a texture, so unbind must run before that frame is overwritten. Both routes set
 * the viewport and the flip in bind.
 */
#include "video/opengles/COpenGLES2RenderTarget.h"

#include "os.h"
#include "video/opengles/CCommonGLDriverBase.h"
#include "video/opengles/COpenGLES2RenderBuffer.h"
#include "video/opengles/CTexture.h"

namespace zorvik::video {

COpenGLES2RenderTarget::COpenGLES2RenderTarget(CCommonGLDriverBase* driver)
    : CCommonGLRenderTarget(driver, driver->getMaxColorAttachments()), m_glDriver(driver) {}

COpenGLES2RenderTarget::~COpenGLES2RenderTarget() {
    CCommonGLDriverBase* driver = getGLDriver();
    // Deletes the framebuffer name only; attached textures and render buffers keep their own
    // OpenGL objects.
    if (driver && m_glName) driver->getGL().DeleteFramebuffers(1, &m_glName);
}

CCommonGLDriverBase* COpenGLES2RenderTarget::getGLDriver() const {
    return CCommonGLDriverBase::isLive(m_glDriver) ? m_glDriver : nullptr;
}

// Catches storage lost without an attachment change: releaseGLStorage on a render buffer sets its
// name to 0 but leaves m_changed alone. Empty slots are ignored, and an object of another class
// counts as having no storage.
bool COpenGLES2RenderTarget::hasStorage() const {
    for (const SRenderTargetAttachment& slot : m_slots) {
        if (!slot.isUsed()) continue;
        if (const ITexture* texture = slot.getTexture()) {
            const CTexture* gl = dynamic_cast<const CTexture*>(texture);
            if (!gl || !gl->getGLName()) return false;
        } else if (const IRenderBuffer* buffer = slot.getRenderBuffer()) {
            const COpenGLES2RenderBuffer* gl = dynamic_cast<const COpenGLES2RenderBuffer*>(buffer);
            if (!gl || !gl->getGLName()) return false;
        }
    }
    return true;
}

void COpenGLES2RenderTarget::attachSlot(CCommonGLDriverBase& driver, const SRenderTargetAttachment& slot,
                                        GLenum point) {
    const SGLDispatch& gl = driver.getGL();
    if (IRenderBuffer* buffer = slot.getRenderBuffer()) {
        COpenGLES2RenderBuffer* glBuffer = dynamic_cast<COpenGLES2RenderBuffer*>(buffer);
        // Storage is made here on the first attach. If that fails, name 0 is passed, which leaves
        // the attachment point empty.
        const GLuint name = glBuffer && glBuffer->ensureGLStorage() ? glBuffer->getGLName() : 0;
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, name);
        return;
    }
    if (ITexture* texture = slot.getTexture()) {
        const E_TEXTURE_TYPE type = texture->getType();
        // Creates and uploads the storage through the last unit.
        if (!texture->hasFlags(ETXF_COMMITTED) || texture->getDirtyBits() != 0) {
            // Takes the last unit, for example unit 7 of 8, and unit 0 when the count is 0, so
            // that units - 1 cannot wrap around.
            const u32 units = driver.getTextureUnitCount();
            driver.setTexture(units > 0 ? units - 1 : 0, texture, type);
        }
        // The six face targets are consecutive values starting at positive X, so CubeFace 3 gives
        // negative Y. Other types take their target from the table.
        const GLenum target =
            type == ETT_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + slot.CubeFace : gltables::TextureType[type];
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, point, target, driver.getTextureGLName(texture), slot.MipLevel);
        return;
    }
    // Nothing stays attached from before a removal.
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, 0);
}

void COpenGLES2RenderTarget::bind() {
    CCommonGLDriverBase* driver = getGLDriver();
    if (!driver) return;
    // Must come before setViewport: an equal rectangle left from the previous target would
    // otherwise count as already applied.
    driver->invalidateViewport();
    driver->setViewport(m_viewport);

    if (driver->queryFeature(EDF_RENDER_TARGETS)) {
        const SGLDispatch& gl = driver->getGL();
        // Reuse needs all three: a framebuffer name, no attachment change and storage behind every
        // used slot. Otherwise every attachment is made again.
        if (m_glName && !m_changed && hasStorage()) {
            gl.BindFramebuffer(GL_FRAMEBUFFER, m_glName);
        } else {
            if (!m_glName) gl.GenFramebuffers(1, &m_glName);
            gl.BindFramebuffer(GL_FRAMEBUFFER, m_glName);
            for (u32 i = 0; i < MaxColorAttachments; ++i) {
                // OpenGL ES 2.0 has the first colour attachment point only.
                if (i >= m_maxColorAttachments && !m_slots[i].isUsed()) continue;
                attachSlot(*driver, m_slots[i], GL_COLOR_ATTACHMENT0 + i);
            }
            // Depth and stencil are attached even when their slots are empty, which detaches
            // whatever was there before.
            attachSlot(*driver, m_slots[DepthSlot], GL_DEPTH_ATTACHMENT);
            attachSlot(*driver, m_slots[StencilSlot], GL_STENCIL_ATTACHMENT);
            const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
            const char* message = nullptr;
            switch (status) {
            case 0x8CD6: message = "Some attachments are incomplete"; break;
            case 0x8CD7: message = "Some attachments are missing"; break;
            case 0x8CD9: message = "Dimensions are not the same"; break;
            case 0x8CDA: message = "Some attachments formats are not legal"; break;
            case 0x8CDB: message = "Draw buffer is not set"; break;
            case 0x8CDC: message = "Read buffer is not set"; break;
            case 0x8CDD: message = "Framebuffer objects are not supported"; break;
            default: break;
            }
            if (message) os::Log::write(message, 3);
            // Cleared even after an incomplete status, so the message is not logged again on every
            // bind while the attachments and their storage stay the same.
            m_changed = 0;
            gl.BindFramebuffer(GL_FRAMEBUFFER, m_glName);
        }
    }
    // Set on both routes; it stays on until the screen framebuffer's bind turns it off.
    driver->setTargetFlipped(true);
}

void COpenGLES2RenderTarget::unbind() {
    CCommonGLDriverBase* driver = getGLDriver();
    // With framebuffer objects the drawing already went straight into the attachments, so there is
    // nothing to copy.
    if (!driver || driver->queryFeature(EDF_RENDER_TARGETS)) return;
    // The frame went to the screen framebuffer: copy it into the first colour texture.
    for (u32 i = 0; i < MaxColorAttachments; ++i) {
        const SRenderTargetAttachment& slot = m_slots[i];
        // The first empty slot ends the search, while a slot holding a render buffer is passed
        // over. With a render buffer in slot 0 and a texture in slot 1, slot 1 receives the copy.
        if (!slot.isUsed()) return;
        ITexture* texture = slot.getTexture();
        if (!texture) continue;
        const u32 units = driver->getTextureUnitCount();
        const u32 unit = units > 0 ? units - 1 : 0;
        driver->setTexture(unit, texture, texture->getType());
        // setTexture skips a texture already bound on the unit, active or not: the copy goes to
        // the active unit's texture.
        driver->setActiveTextureUnit(unit);
        // The copied area has the texture's size and starts at the lower left corner of the frame,
        // 0, 0.
        const GLsizei width = static_cast<GLsizei>(texture->getWidth()), height = static_cast<GLsizei>(texture->getHeight());
        // OpenGL ES 1.1 re-specifies the texture as RGBA from the frame.
        if (driver->getDriverType() == EDT_OGLES1)
            driver->getGL().CopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, width, height, 0);
        else
            driver->getGL().CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
        return;
    }
}

} // namespace zorvik::video
