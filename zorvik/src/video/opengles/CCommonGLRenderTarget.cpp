/*
 * Keeps the color, depth and stencil attachments of a render target in one slot array and admits
 * only sets that share one size, one color format and a matching depth-stencil packing. The add
 * and set methods reduce a render buffer or a texture level to a candidate, and attach tests it
 * against what the slots already hold. Its tests come before its changes, so a refused candidate
 * leaves the target as it was. No GL call is made here: a successful attach or removal only raises
 * m_changed.
 */
#include "video/CCommonGLRenderTarget.h"

#include "os.h"
#include "video/IVideoDriver.h"

#include <algorithm>

namespace zorvik::video {

// The size of -1 by -1 is a placeholder until the first attachment brings a real one. The limit is
// cut to MaxColorAttachments because color attachments index m_slots directly.
CCommonGLRenderTarget::CCommonGLRenderTarget(IVideoDriver* driver, u8 maxColorAttachments)
    : IRenderTarget(driver, core::dimension2di(-1, -1)),
      m_maxColorAttachments(std::min<u8>(maxColorAttachments, MaxColorAttachments)) {}

CCommonGLRenderTarget::~CCommonGLRenderTarget() {
    m_slots[StencilSlot].clear();
    m_slots[DepthSlot].clear();
    for (u32 i = 0; i < MaxColorAttachments; ++i) m_slots[i].clear();
}

bool CCommonGLRenderTarget::hasAnyAttachment() const {
    for (const SRenderTargetAttachment& slot : m_slots)
        if (slot.isUsed()) return true;
    return false;
}

bool CCommonGLRenderTarget::addRenderBuffer(E_RENDER_TARGET_ATTACHMENT kind,
                                            const boost::intrusive_ptr<IRenderBuffer>& buffer) {
    // The buffer is dereferenced while the candidate is built, so null has to be refused here and
    // not in attach.
    if (!buffer) return false;
    return attach(kind, {buffer.get(), SRenderTargetAttachment::RenderBuffer, buffer->getPixelFormat(), buffer->getSize(), 0, 0},
                  true, 0);
}

bool CCommonGLRenderTarget::setRenderBuffer(E_RENDER_TARGET_ATTACHMENT kind,
                                            const boost::intrusive_ptr<IRenderBuffer>& buffer, u32 index) {
    if (!buffer) return false;
    return attach(kind, {buffer.get(), SRenderTargetAttachment::RenderBuffer, buffer->getPixelFormat(), buffer->getSize(), 0, 0},
                  false, index);
}

namespace {

// A texture level as an attachment: its own size at that level.
core::dimension2di levelSize(const ITexture& texture, u32 level) {
    // Each level halves the size and rounds down, and no side falls below 1: a 256 by 64 texture
    // at level 7 gives 2 by 1, since 64 >> 7 is 0.
    return core::dimension2di(static_cast<s32>(std::max(texture.getWidth() >> level, 1u)),
                              static_cast<s32>(std::max(texture.getHeight() >> level, 1u)));
}

// Whether the slot holds a packed depth-stencil object.
bool isPacked(const SRenderTargetAttachment& slot) {
    if (const IRenderBuffer* buffer = slot.getRenderBuffer()) return buffer->getPixelFormat() == EPF_DEPTH24_STENCIL8;
    if (const ITexture* texture = slot.getTexture()) return texture->getPixelFormat() == EPF_DEPTH24_STENCIL8;
    return false;
}

// The rules of a depth or a stencil attachment (own) beside the other one: one of each, and a
// packed object fills both or neither. Logs the broken rule.
bool acceptsBeside(const IReferenceCounted* object, E_PIXEL_FORMAT format, bool append,
                   const SRenderTargetAttachment& own, const SRenderTargetAttachment& other, const char* alreadyAdded,
                   const char* packedMismatch, const char* plainMismatch) {
    // Only an append insists on an empty slot; a set may replace what is there.
    if (append && own.isUsed()) {
        os::Log::write(alreadyAdded, 3);
        return false;
    }
    if (format == EPF_DEPTH24_STENCIL8) {
        // A packed object may join the other slot only when that slot holds the very same object.
        // With packed A as stencil, A is accepted as depth and another packed B is refused.
        if (other.isUsed() && other.Object.get() != object) {
            os::Log::write(packedMismatch, 3);
            return false;
        }
    } else if (isPacked(other)) {
        os::Log::write(plainMismatch, 3);
        return false;
    }
    return true;
}

} // namespace

bool CCommonGLRenderTarget::addTexture(E_RENDER_TARGET_ATTACHMENT kind, const boost::intrusive_ptr<ITexture>& texture,
                                       u32 cubeFace, u32 mipLevel) {
    // Faces run from 0 to 5, and the level must exist in the texture. Both are tested before
    // levelSize shifts by the level and before the casts to u8 could cut a larger value down.
    if (!texture || cubeFace >= 6 || mipLevel >= texture->getLevelCount()) return false;
    return attach(kind,
                  {texture.get(), SRenderTargetAttachment::Texture, texture->getPixelFormat(),
                   levelSize(*texture, mipLevel), static_cast<u8>(cubeFace), static_cast<u8>(mipLevel)},
                  true, 0);
}

bool CCommonGLRenderTarget::setTexture(E_RENDER_TARGET_ATTACHMENT kind, const boost::intrusive_ptr<ITexture>& texture,
                                       u32 cubeFace, u32 mipLevel, u32 index) {
    if (!texture || cubeFace >= 6 || mipLevel >= texture->getLevelCount()) return false;
    return attach(kind,
                  {texture.get(), SRenderTargetAttachment::Texture, texture->getPixelFormat(),
                   levelSize(*texture, mipLevel), static_cast<u8>(cubeFace), static_cast<u8>(mipLevel)},
                  false, index);
}

// Shared end of the add and set methods. With append a color goes behind the last one and a depth
// or stencil slot must be empty; without it the slot is replaced. The index counts only when a
// color is replaced.
bool CCommonGLRenderTarget::attach(E_RENDER_TARGET_ATTACHMENT kind, const SCandidate& candidate, bool append,
                                   u32 index) {
    const bool isTexture = candidate.Kind == SRenderTargetAttachment::Texture;
    if (isTexture && static_cast<ITexture*>(candidate.Object)->getType() == ETT_3D) return false;
    // A color texture passes without asking the driver. Render buffers, and textures used for
    // depth or stencil, need a driver that reports EDF_RENDER_TARGETS.
    if (!(isTexture && kind == ERTA_COLOR) && !(m_driver && m_driver->queryFeature(EDF_RENDER_TARGETS))) return false;

    // Taken before any slot changes. Once all attachments are removed the next one counts as first
    // again, so it may bring a new size. Until then even the replacement of a sole attachment must
    // keep the current size.
    const bool first = !hasAnyAttachment();
    if (!first && candidate.Size != m_size) return false;

    SRenderTargetAttachment& depth = m_slots[DepthSlot];
    SRenderTargetAttachment& stencil = m_slots[StencilSlot];
    u32 slot = 0;
    switch (kind) {
    case ERTA_COLOR:
        if (append) {
            if (m_colorCount >= m_maxColorAttachments) {
                os::Log::write("Color attachment overflow!", 2);
                return false;
            }
            // The first color sets the format, and later ones must repeat it.
            if (m_colorCount > 0 && candidate.Format != m_colorFormat) return false;
            slot = m_colorCount;
        } else {
            if (index >= m_colorCount) {
                os::Log::write("color attachment index out of bounds", 1);
                return false;
            }
            // A sole color may be replaced by one of another format, as no other color has to
            // match it. With two or more the format is fixed.
            if (m_colorCount > 1 && candidate.Format != m_colorFormat) return false;
            slot = index;
        }
        break;
    case ERTA_DEPTH:
        if (!acceptsBeside(candidate.Object, candidate.Format, append, depth, stencil, "depth attachement already added",
                           "invalid packed depth stencil attachment (does not match added stencil attachment)",
                           "invalid depth attachment (does not match added packed depth stencil attachment)"))
            return false;
        slot = DepthSlot;
        break;
    case ERTA_STENCIL:
        // Same test as for depth with the roles swapped: stencil is the own slot, depth the other.
        if (!acceptsBeside(candidate.Object, candidate.Format, append, stencil, depth,
                           "stencil attachement already added",
                           "invalid packed depth stencil attachment (does not match added depth attachment)",
                           "invalid stencil attachment (does not match added packed depth stencil attachment)"))
            return false;
        slot = StencilSlot;
        break;
    case ERTA_DEPTH_STENCIL:
        if (candidate.Format != EPF_DEPTH24_STENCIL8) {
            os::Log::write("invalid depth stencil pixel format", 3);
            return false;
        }
        // A packed append needs both slots empty, while a set replaces whatever the two slots
        // hold.
        if (append && (depth.isUsed() || stencil.isUsed())) {
            os::Log::write("depth or stencil attachment already added", 3);
            return false;
        }
        stencil.clear();
        slot = DepthSlot;
        break;
    default:
        return false;
    }

    if (first) {
        m_size = candidate.Size;
        setViewport(core::recti(0, 0, m_size.Width, m_size.Height));
    }
    if (kind == ERTA_COLOR) {
        if (append) ++m_colorCount;
        // A count of one means that this candidate is the only color, either just appended or
        // replaced, so its format becomes the one that later colors are compared with.
        if (m_colorCount == 1) m_colorFormat = candidate.Format;
    }
    store(slot, candidate);
    // The packed object is held by both slots. That shared object is how hasAttachment and
    // removeAttachment recognize the pair later.
    if (kind == ERTA_DEPTH_STENCIL) store(StencilSlot, candidate);
    m_changed = 1;
    return true;
}

// Overwrites a slot without any test; attach has already done them.
void CCommonGLRenderTarget::store(u32 slot, const SCandidate& candidate) {
    SRenderTargetAttachment& target = m_slots[slot];
    target.clear();
    target.Kind = candidate.Kind;
    target.CubeFace = candidate.CubeFace;
    target.MipLevel = candidate.MipLevel;
    target.Object = candidate.Object;
}

u32 CCommonGLRenderTarget::hasAttachment(E_RENDER_TARGET_ATTACHMENT kind) const {
    switch (kind) {
    case ERTA_COLOR: return m_colorCount;
    case ERTA_DEPTH: return m_slots[DepthSlot].isUsed() ? 1u : 0u;
    case ERTA_STENCIL: return m_slots[StencilSlot].isUsed() ? 1u : 0u;
    case ERTA_DEPTH_STENCIL:
        // Comparing objects is not enough, because two empty slots would also be equal, hence the
        // test that depth is used.
        return m_slots[DepthSlot].isUsed() && m_slots[DepthSlot].Object == m_slots[StencilSlot].Object ? 1u : 0u;
    default: return 0;
    }
}

bool CCommonGLRenderTarget::removeAttachment(E_RENDER_TARGET_ATTACHMENT kind, u32 index) {
    switch (kind) {
    case ERTA_COLOR:
        if (index >= m_colorCount) return false;
        // Closes the gap so that the used colors stay in slots 0 to m_colorCount - 1, which
        // appending relies on. Removing index 0 of three moves slots 1 and 2 to 0 and 1, clears
        // slot 2 and leaves a count of 2. Colors behind the removed one change their index.
        for (u32 i = index; i + 1 < m_colorCount; ++i) m_slots[i] = m_slots[i + 1];
        m_slots[m_colorCount - 1].clear();
        --m_colorCount;
        if (m_colorCount == 0) m_colorFormat = EPF_UNKNOWN;
        break;
    case ERTA_DEPTH: m_slots[DepthSlot].clear(); break;
    // Depth and stencil removal succeeds on an empty slot too, unlike the color and packed cases,
    // which return false when there is nothing to remove. Taking one half of a packed pair leaves
    // the other half attached.
    case ERTA_STENCIL: m_slots[StencilSlot].clear(); break;
    case ERTA_DEPTH_STENCIL:
        if (!hasAttachment(ERTA_DEPTH_STENCIL)) return false;
        m_slots[DepthSlot].clear();
        m_slots[StencilSlot].clear();
        break;
    default: return false;
    }
    m_changed = 1;
    return true;
}

} // namespace zorvik::video
