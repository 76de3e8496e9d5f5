// Off-screen render target of the OpenGL ES drivers: up to four colour attachments, a depth and a
// stencil attachment (one packed depth-stencil object may fill both), each a texture level or a
// render buffer. This class keeps the attachment rules; the driver's class binds, validates and
// leaves the OpenGL framebuffer.
#pragma once

#include "video/IRenderBuffer.h"
#include "video/IRenderTarget.h"
#include "video/ITexture.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

enum E_RENDER_TARGET_ATTACHMENT : u32 {
    ERTA_COLOR = 0,
    ERTA_DEPTH = 1,
    ERTA_STENCIL = 2,
    ERTA_DEPTH_STENCIL = 3
};

struct SRenderTargetAttachment {
    enum : u16 { Texture = 0, RenderBuffer = 1, Empty = 255 };

    u16 Kind = Empty;
    u8 CubeFace = 0;
    u8 MipLevel = 0;
    boost::intrusive_ptr<IReferenceCounted> Object;

    bool isUsed() const { return Kind != Empty; }
    ITexture* getTexture() const { return Kind == Texture ? static_cast<ITexture*>(Object.get()) : nullptr; }
    IRenderBuffer* getRenderBuffer() const {
        return Kind == RenderBuffer ? static_cast<IRenderBuffer*>(Object.get()) : nullptr;
    }
    void clear() { *this = SRenderTargetAttachment(); }
};

class CCommonGLRenderTarget : public IRenderTarget {
public:
    static constexpr u32 MaxColorAttachments = 4;
    enum : u32 { DepthSlot = 4, StencilSlot = 5, SlotCount = 6 };

    // The colour format of the first colour attachment; EPF_UNKNOWN without one.
    E_PIXEL_FORMAT getColorFormat() const { return m_colorFormat; }

    // Appending attachments of a kind. False (with the log line of the broken rule, if any) when
    // the attachment is refused; the target then keeps what it had.
    bool addRenderBuffer(E_RENDER_TARGET_ATTACHMENT kind, const boost::intrusive_ptr<IRenderBuffer>& buffer);
    bool addTexture(E_RENDER_TARGET_ATTACHMENT kind, const boost::intrusive_ptr<ITexture>& texture, u32 cubeFace,
                    u32 mipLevel);
    // Replacing the attachment of a kind (colour: at the index).
    bool setRenderBuffer(E_RENDER_TARGET_ATTACHMENT kind, const boost::intrusive_ptr<IRenderBuffer>& buffer, u32 index);
    bool setTexture(E_RENDER_TARGET_ATTACHMENT kind, const boost::intrusive_ptr<ITexture>& texture, u32 cubeFace,
                    u32 mipLevel, u32 index);
    // Colour: the number of colour attachments; depth, stencil: whether the slot is used; packed:
    // whether depth and stencil hold the same object.
    u32 hasAttachment(E_RENDER_TARGET_ATTACHMENT kind) const;
    // Colour: the attachment at the index goes and the later ones move down. Packed: only when
    // depth and stencil hold the same object.
    bool removeAttachment(E_RENDER_TARGET_ATTACHMENT kind, u32 index);

    const SRenderTargetAttachment& getAttachment(u32 slot) const { return m_slots[slot < SlotCount ? slot : 0]; }
    u32 getColorAttachmentCount() const { return m_colorCount; }
    // Set by every attachment change; the next bind validates the framebuffer again.
    bool isChanged() const { return m_changed != 0; }

protected:
    // maxColorAttachments: the driver's limit (1 on the OpenGL ES 2.0 driver).
    CCommonGLRenderTarget(IVideoDriver* driver, u8 maxColorAttachments);
    ~CCommonGLRenderTarget() override;

    SRenderTargetAttachment m_slots[SlotCount];
    E_PIXEL_FORMAT m_colorFormat = EPF_UNKNOWN;
    u8 m_colorCount = 0;
    u8 m_changed = 1;
    u8 m_maxColorAttachments;

private:
    struct SCandidate {
        IReferenceCounted* Object;
        u16 Kind;
        E_PIXEL_FORMAT Format;
        core::dimension2di Size;
        u8 CubeFace;
        u8 MipLevel;
    };
    // The shared rules; index is ignored when appending.
    bool attach(E_RENDER_TARGET_ATTACHMENT kind, const SCandidate& candidate, bool append, u32 index);
    void store(u32 slot, const SCandidate& candidate);
    bool hasAnyAttachment() const;
};

} // namespace zorvik::video
