/*
 * Turns the texture state held by the base classes into OpenGL ES 2.0 calls. Control enters at
 * bindImpl, which makes sure the texture is bound, then runs applySamplerState and after it
 * uploadData; uploadData may end in regenerateMipmapLevelsImpl. DirtyBits and the dirty mark of
 * each level decide what is sent, and m_glName being 0 or not decides between creating storage and
 * updating it. The OpenGL calls address the texture only through its target on the active unit, so
 * the binding has to come first. An OpenGL error during an upload leads to unbindImpl, which marks
 * everything dirty so that a later bind starts from nothing.
 */
#include "video/opengles/COpenGLES2Texture.h"

#include "os.h"
#include "video/opengles/CCommonGLDriverBase.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zorvik::video {

namespace {

// Sent only after the check for EGLX_APPLE_texture_max_level, because a context without that
// extension answers this parameter name with GL_INVALID_ENUM.
constexpr GLenum GLTextureMaxLevelApple = 0x813D;

// The largest alignment (4, 2 or 1) that divides the row pitch.
u32 unpackAlignmentFor(u32 pitch) {
    // OpenGL rounds the start of each row up to the unpack alignment, while the rows here follow
    // each other without padding. A pitch of 15 gives 1, 6 gives 2 and 12 gives 4. With 4 for a
    // pitch of 6, OpenGL would step 8 bytes per row and shear the image.
    if (pitch & 1u) return 1;
    return (pitch & 3u) == 2 ? 2 : 4;
}

} // namespace

// Makes no OpenGL object: m_glName keeps its 0 until the first bindImpl.
COpenGLES2Texture::COpenGLES2Texture(const c8* name, CCommonGLDriverBase* driver, const STextureDesc& desc)
    : CTexture(name, driver, desc) {}

// The release has to happen in this class: virtual calls made from a base class destructor no
// longer reach the overrides here. When the driver is already gone, no OpenGL call is made and
// only the fields are reset.
COpenGLES2Texture::~COpenGLES2Texture() {
    if (Flags & ETXF_PLATFORM_MAPPED) unmapImpl();
    if (Flags & ETXF_COMMITTED) unbindImpl();
    // A failed first bind can leave the texture cached on a unit.
    if (CCommonGLDriverBase* driver = getGLDriver()) driver->forgetTexture(this);
}

// The result tells whether texel data was sent, not whether the bind worked. A bind that finds
// nothing dirty returns false as well; failure shows in ETXF_COMMIT_FAILED.
bool COpenGLES2Texture::bindImpl(bool discardClientData) {
    CCommonGLDriverBase* driver = getGLDriver();
    if (!driver) return false;
    const SGLDispatch& gl = driver->getGL();
    const E_TEXTURE_TYPE type = getType();
    // The last unit serves as a work place, so 8 units give unit 7. The test for 0 keeps the
    // unsigned subtraction from wrapping around to a huge index.
    const u32 scratch = driver->getTextureUnitCount() > 0 ? driver->getTextureUnitCount() - 1 : 0;
    // The driver's record can name this texture on the active unit before any OpenGL name exists,
    // which is why the creation branch below asks again.
    const bool onActiveUnit = driver->getBoundTexture(type, driver->getActiveTextureUnit()) == this;

    bool uploaded = false;
    bool failed = false;
    // Storage exists already, so only dirty parts are sent, and levels go out as sub-images unless
    // uploadData decides otherwise.
    if (m_glName) {
        if (!onActiveUnit) driver->bindTextureOnUnit(scratch, this, type, m_glName);
        if (DirtyBits & ETDB_SAMPLER_MASK) applySamplerState(*driver);
        if (DirtyBits & ETDB_DATA) uploaded = uploadData(*driver, false, failed);
    } else {
        // Cleared at the start of each attempt to create the texture, so that the flag describes
        // the latest attempt.
        setFlags(ETXF_COMMIT_FAILED, false);
        GLuint name = 0;
        gl.GenTextures(1, &name);
        // Name 0 is OpenGL's default texture and must not be stored as ours. The dirty bits stay
        // untouched here, so the next bind tries again.
        if (!name) {
            setFlags(ETXF_COMMIT_FAILED, true);
            return false;
        }
        // Stored before the upload, because regenerateMipmapLevelsImpl returns early without a
        // name and unbindImpl needs it to delete the texture after an error.
        m_glName = name;
        // The record is already right in this case and only OpenGL itself lacks the new name, so
        // the call goes straight to the table.
        if (onActiveUnit)
            gl.BindTexture(gltables::TextureType[type], name);
        else
            driver->bindTextureOnUnit(scratch, this, type, name);

        // The first upload makes every level with a mipmapped filter.
        const E_TEXTURE_FILTER minFilter = getMinFilter();
        const bool compressedLevel0 = isPixelFormatCompressed(getPixelFormat()) && (Flags & ETXF_LEVEL0_ONLY);
        // Applies to a texture with at least two levels and a filter without mipmaps. Compressed
        // data with level 0 only is left out, since its other levels cannot be generated.
        const bool replaceFilter = LevelCount >= 2 && !compressedLevel0 && minFilter <= ETF_LINEAR;
        // The mipmapped filter is in force only during the first upload. Afterwards the wanted
        // filter is put back into the state and its dirty bit set again, so the next bindImpl
        // sends it.
        if (replaceFilter) {
            setStateField(StateMinFilterShift, ETF_NEAREST_MIPMAP_NEAREST);
            DirtyBits |= ETDB_MIN_FILTER;
        }
        setFlags(ETXF_COMMITTED, true);
        applySamplerState(*driver);
        uploaded = uploadData(*driver, true, failed);
        if (replaceFilter) {
            setStateField(StateMinFilterShift, minFilter);
            DirtyBits |= ETDB_MIN_FILTER;
        }
    }

    // unbindImpl clears ETXF_COMMIT_FAILED together with ETXF_COMMITTED, so the flag has to be set
    // after it. The client copy is kept on this path because a new attempt needs it as its source.
    if (failed) {
        if (m_glName) unbindImpl();
        setFlags(ETXF_COMMIT_FAILED, true);
    } else if (discardClientData && ClientData) {
        setClientData(nullptr, true, (Flags & ETXF_LEVEL0_ONLY) != 0);
    }
    return uploaded;
}

// The texture must be bound on the active unit when this runs; otherwise the parameters would land
// on whatever texture is bound there.
void COpenGLES2Texture::applySamplerState(CCommonGLDriverBase& driver) {
    const SGLDispatch& gl = driver.getGL();
    const GLenum target = gltables::TextureType[getType()];

    if (DirtyBits & ETDB_MIN_FILTER) {
        // Level 0 alone cannot back a mipmapped filter when the missing levels cannot be made.
        const bool compressed = isPixelFormatCompressed(getPixelFormat());
        if ((Flags & ETXF_LEVEL0_ONLY) && (compressed || !driver.queryFeature(EDF_MIPMAP_GENERATION))) {
            os::Log::writef(3, "texture %s: mipmap filtering with level 0 only data and %s not supported; using %s instead",
                            Name.c_str(), compressed ? "compressed pixel format" : "no mipmap generation", "Nearest");
            if (getMinFilter() != ETF_NEAREST) setStateField(StateMinFilterShift, ETF_NEAREST);
        }
        // The filter is read again here because the branch above may have replaced the stored one.
        gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(gltables::TextureFilter[getMinFilter()]));
    }
    if (DirtyBits & ETDB_MAG_FILTER) {
        // Magnification has no mipmaps: a mipmapped code keeps its nearest or linear part.
        const u32 mag = getMagFilter() <= ETF_LINEAR ? getMagFilter() : (getMagFilter() & 1u);
        gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(gltables::TextureFilter[mag]));
    }
    if (DirtyBits & ETDB_WRAP_U)
        gl.TexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(gltables::TextureWrap[getWrapU()]));
    if (DirtyBits & ETDB_WRAP_V)
        gl.TexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(gltables::TextureWrap[getWrapV()]));
    if ((DirtyBits & ETDB_WRAP_W) && driver.queryFeature(EDF_TEXTURE_3D))
        gl.TexParameteri(target, GL_TEXTURE_WRAP_R_OES, static_cast<GLint>(gltables::TextureWrap[getWrapW()]));
    // The smaller of the driver's limit and the request is sent: with a limit of 8, a request of
    // 16 becomes 8.
    if ((DirtyBits & ETDB_MAX_ANISOTROPY) && driver.queryFeature(EDF_TEXTURE_ANISOTROPY))
        gl.TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(driver.getMaxAnisotropy(), MaxAnisotropy));
    if ((DirtyBits & ETDB_MAX_LOD) && driver.queryExtension(EGLX_APPLE_texture_max_level)) {
        const E_TEXTURE_FILTER min = getMinFilter();
        // A filter that blends two levels needs the upper one too, so a MaxLOD of 2.3 becomes 3.
        // The other filters pick a single level, so the value is rounded to the nearest: 2.3
        // becomes 2 and 2.5 becomes 3.
        const f32 level = (min == ETF_NEAREST_MIPMAP_LINEAR || min == ETF_LINEAR_MIPMAP_LINEAR)
                              ? std::ceil(MaxLOD)
                              : std::trunc(MaxLOD + 0.5f);
        // OpenGL rejects a negative maximum level, so a negative MaxLOD ends up as level 0.
        gl.TexParameteri(target, GLTextureMaxLevelApple, static_cast<GLint>(std::max(level, 0.0f)));
    }
    // Items skipped above because the driver lacks the feature lose their bits too, so they are
    // not tried again at each bind.
    DirtyBits &= static_cast<u16>(~ETDB_SAMPLER_MASK);
}

// With full set, each dirty level is defined anew, even without data, which reserves its storage.
// Without it, the levels must already exist and are only overwritten. A 3D texture passes through
// without an upload, but its dirty marks are cleared all the same.
bool COpenGLES2Texture::uploadData(CCommonGLDriverBase& driver, bool full, bool& failed) {
    const SGLDispatch& gl = driver.getGL();
    const E_PIXEL_FORMAT format = getPixelFormat();
    const SGLFormatInfo& info = driver.getFormatInfo(format);
    const bool compressed = isPixelFormatCompressed(format);
    const bool level0Only = (Flags & ETXF_LEVEL0_ONLY) != 0;
    const E_TEXTURE_TYPE type = getType();
    bool uploaded = false;

    // OpenGL keeps an error until it is read. Reading it here keeps an earlier call's error from
    // being blamed on this upload.
    gl.GetError();
    // Sub-images of compressed non-power-of-two chains are not allowed.
    if (compressed && !level0Only && (!std::has_single_bit(Width) || !std::has_single_bit(Height) || !std::has_single_bit(Depth)))
        full = true;

    if (type != ETT_3D) {
        const u32 faces = getFaceCount();
        // With level 0 data only, the remaining levels are left to the mipmap generation after the
        // loops.
        const u32 levels = level0Only ? 1u : LevelCount;
        for (u32 face = 0; face < faces && !failed; ++face) {
            for (u32 level = 0; level < levels; ++level) {
                if (!isLevelDirty(face, level)) continue;
                const u8* data = getClientLevelData(face, level);
                // Nothing to send into existing storage.
                if (!full && !data) continue;
                // Each level halves the size, but no side falls below 1: level 4 of a 64 x 8
                // texture is 4 x 1, since 8 >> 4 would be 0.
                const GLsizei w = static_cast<GLsizei>(std::max(Width >> level, 1u));
                const GLsizei h = static_cast<GLsizei>(std::max(Height >> level, 1u));
                // The six cube face targets are consecutive numbers, so face 0 is the positive X
                // side and face 1 the negative X side.
                const GLenum target = type == ETT_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face
                                                           : gltables::TextureType[type];
                if (compressed) {
                    const GLsizei size = static_cast<GLsizei>(getLevelSize(level));
                    // Where isOldPowerVRMBX() holds, compressed levels are defined whole each
                    // time, even when their storage exists.
                    if (full || driver.isOldPowerVRMBX())
                        gl.CompressedTexImage2D(target, static_cast<GLint>(level), info.InternalFormat, w, h, 0, size,
                                                data);
                    else
                        gl.CompressedTexSubImage2D(target, static_cast<GLint>(level), 0, 0, w, h, info.InternalFormat,
                                                   size, data);
                } else {
                    // Each level's own rows decide: lower levels of odd widths need 1.
                    if (data) driver.setUnpackAlignment(unpackAlignmentFor(getPixelFormatPitch(format, static_cast<u32>(w))));
                    // A null pointer here reserves the level with undefined texels, so that a
                    // later TexSubImage2D has storage to write to.
                    if (full)
                        gl.TexImage2D(target, static_cast<GLint>(level), static_cast<GLint>(info.InternalFormat), w, h,
                                      0, info.Format, info.Type, data);
                    else
                        gl.TexSubImage2D(target, static_cast<GLint>(level), 0, 0, w, h, info.Format, info.Type, data);
                }
                // Set before the error check: this records that data was handed to OpenGL, while
                // failed records whether an error came back. A level that was only reserved does
                // not count.
                if (data) uploaded = true;
                if (gl.GetError() != GL_NO_ERROR) {
                    failed = true;
                    // Leaves the level loop; the test of failed in the outer loop then stops the
                    // remaining faces.
                    break;
                }
            }
        }
    }

    // The marks go even after an error, because bindImpl then calls unbindImpl, which sets them
    // all again.
    clearDirtyLevels();
    DirtyBits &= static_cast<u16>(~(ETDB_DATA | ETDB_MIPMAPS_GENERATED));

    // This has to follow the loops, since generation derives the other levels from the level 0
    // that was just sent.
    if (!failed && LevelCount >= 2 && level0Only) {
        if (compressed)
            os::Log::writef(2, "texture %s: mipmap generation with compressed pixel format not supported; provide full data",
                            Name.c_str());
        else if (ClientData && driver.queryFeature(EDF_MIPMAP_GENERATION))
            regenerateMipmapLevelsImpl();
    }
    return uploaded;
}

// Works on any texture with an OpenGL name, whether called by uploadData or from outside, and does
// nothing when the name or the driver is gone.
void COpenGLES2Texture::regenerateMipmapLevelsImpl() {
    CCommonGLDriverBase* driver = getGLDriver();
    if (!driver || !m_glName) return;
    const SGLDispatch& gl = driver->getGL();
    const E_TEXTURE_TYPE type = getType();
    const GLenum target = gltables::TextureType[type];
    const u32 scratch = driver->getTextureUnitCount() > 0 ? driver->getTextureUnitCount() - 1 : 0;
    // GenerateMipmap takes neither a name nor a unit, so the texture is first put on the last unit
    // and that unit is then made active. Going through the driver keeps its record of bindings in
    // step.
    driver->setTexture(scratch, this, type);
    driver->setActiveTextureUnit(scratch);
    // During a first upload with a replaced filter, the stored filter is still the mipmapped one,
    // so this branch is taken without switching.
    if (getMinFilter() > ETF_LINEAR) {
        gl.GenerateMipmap(target);
    } else {
        // The mipmapped filter is in force only around the generation; the stored filter is sent
        // again right after it, and the stored state itself does not change.
        gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        gl.GenerateMipmap(target);
        gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(gltables::TextureFilter[getMinFilter()]));
    }
    if (!(Flags & ETXF_LEVEL0_ONLY)) DirtyBits |= ETDB_MIPMAPS_GENERATED;
}

// The driver's record is cleared before the name is deleted, because OpenGL may hand out a deleted
// name again and a stale entry would then point to the wrong texture. Without a live driver only
// the fields are reset.
void COpenGLES2Texture::unbindImpl() {
    if (CCommonGLDriverBase* driver = getGLDriver()) {
        driver->forgetTexture(this);
        if (m_glName) driver->getGL().DeleteTextures(1, &m_glName);
    }
    // A name of 0 sends the next bindImpl into its creation branch.
    m_glName = 0;
    setFlags(ETXF_COMMITTED | ETXF_COMMIT_FAILED, false);
    // The mask 0xE000 keeps bits 13 to 15 as they are; the lower bits are replaced by
    // ETDB_INITIAL, whatever was pending before.
    DirtyBits = static_cast<u16>((DirtyBits & 0xE000u) | ETDB_INITIAL);
    markLevelsDirty(true);
}

} // namespace zorvik::video
