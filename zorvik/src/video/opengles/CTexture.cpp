/*
 * Gives the texture classes a checked way to their driver and lets callers write into the client
 * copy of a level. Mapping makes no OpenGL call: when a client copy exists, mapImpl marks the
 * level dirty, and the change reaches OpenGL when a later bind uploads it.
 */
#include "video/opengles/CTexture.h"

#include "os.h"
#include "video/opengles/CCommonGLDriverBase.h"

namespace zorvik::video {

CTexture::CTexture(const c8* name, CCommonGLDriverBase* driver, const STextureDesc& desc)
    : ITexture(name, driver, desc), m_glDriver(driver) {}

// m_glDriver is set once in the constructor and not cleared when the driver goes away, so derived
// classes have to come through here and test the result for null.
CCommonGLDriverBase* CTexture::getGLDriver() const {
    return CCommonGLDriverBase::isLive(m_glDriver) ? m_glDriver : nullptr;
}

void* CTexture::mapImpl(E_BUFFER_MAP_ACCESS access, u32 face, u32 level) {
    // Both indices are unsigned, so the upper bounds suffice. A request out of range returns
    // before anything is marked or allocated.
    if (face >= getFaceCount() || level >= LevelCount) return nullptr;
    if (ClientData) {
        DirtyBits |= ETDB_DATA;
        setLevelDirty(face, level, true);
    } else {
        if (!makeClientData()) return nullptr;
        os::Log::write("CTexture::mapImpl", "reallocating client data", 2);
    }
    u8* pointer = getClientLevelData(face, level);
    // The mapping is recorded only once an address is known, so a failed call leaves no mapping
    // behind.
    if (!pointer) return nullptr;
    // The low bit of access asks for reading as well: with it set the mapping is recorded as read
    // and write, otherwise as write only.
    setMapped((access & 1u) ? EBMA_READ_WRITE_CLIENT : EBMA_WRITE_CLIENT, face, level);
    return pointer;
}

} // namespace zorvik::video
