// Texture manager: the name and id registry, creation from descriptors and images, fallback
// textures, colour keys and images. Loading by file name is in CTextureManagerLoad.cpp.
#include "video/CTextureManager.h"

#include "IDevice.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "collada/CTextureLoader.h"
#include "os.h"
#include "video/IVideoDriver.h"
#include "video/PixelConvert.h"
#include "zorvikTask.h"
#include "zorvikThread.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

namespace zorvik::video {

// The default loader and writer lists (CTextureManagerFormats.cpp).
void createDefaultImageLoaders(std::vector<IImageLoader*>& loaders);
// The constructor fills both lists, and the destructor drops one reference per element, so
// whatever is appended here must bring a reference of its own.
void createDefaultImageWriters(std::vector<IImageWriter*>& writers);

namespace {

// Indexed by reason. getFallbackTexture appends the name of the texture type, so a reason has a
// separate registry name for each type.
const char* const g_fallbackReasonNames[ETFR_COUNT] = {"zorvik::texture-not-found", "zorvik::texture-bind-failed"};
// R, G, B, A of the one texel of each reason.
const u8 g_fallbackColors[ETFR_COUNT][4] = {{255, 0, 128, 255}, {55, 215, 55, 255}};

boost::intrusive_ptr<ITexture> sceneGetTexture(CTextureManager* manager, const c8* fileName, const c8* name) {
    return manager ? manager->getTexture(fileName, name) : nullptr;
}

boost::intrusive_ptr<ITexture> sceneLoadTexture(CTextureManager* manager, io::IReadFile* file, const c8* name) {
    return manager ? manager->getTextureFromFile(file, name) : nullptr;
}

// Scene files reach the manager through this hook unless something else was installed.
void installSceneFileAccess() {
    // One test guards the whole structure: where GetTexture is set, LoadTexture stays as it was
    // too. A second manager therefore leaves the hook of the first in place.
    if (collada::getTextureManagerAccess().GetTexture) return;
    collada::STextureManagerAccess access;
    access.GetTexture = &sceneGetTexture;
    access.LoadTexture = &sceneLoadTexture;
    collada::setTextureManagerAccess(access);
}

// Bytes from one row of a level to the next. With uniform pitch, level 2 of a texture 64 wide
// still has rows of 64 texels; with another layout they have 16. The lower bound of 1 covers
// narrow textures, where 4 >> 3 would give 0.
u32 texturePitch(const ITexture* texture, u32 level) {
    const u32 width = texture->getLayout() == ETL_LINEAR_UNIFORM_PITCH ? texture->getWidth()
                                                                        : std::max(1u, texture->getWidth() >> level);
    return getPixelFormatPitch(texture->getPixelFormat(), width);
}

// Every pixel made opaque, and 0 where it equals the key made opaque the same way. A key position
// outside the texture finds no pixel: nothing is keyed then.
template <typename Pixel>
void applyColorKey(void* data, u32 pitch, u32 width, u32 height, bool fromPixel, bool inside,
                   const core::position2d<s32>& keyPixel, Pixel keyColor, Pixel alpha) {
    Pixel* pixels = static_cast<Pixel*>(data);
    const bool keyed = inside || !fromPixel;
    // Read before the loop, which overwrites the texels, the key texel among them.
    Pixel keyValue = fromPixel ? (inside ? pixels[keyPixel.X + keyPixel.Y * width] : Pixel(0)) : keyColor;
    // Texels are compared after their alpha bits were set, so the key needs them as well; alpha
    // then plays no part in the match. With alpha 0x8000, a texel 0x7C1F becomes 0xFC1F and equals
    // a key given as 0x7C1F or as 0xFC1F.
    keyValue = static_cast<Pixel>(keyValue | alpha);
    const u32 perRow = pitch / sizeof(Pixel);
    for (u32 y = 0; y < height; ++y) {
        Pixel* row = pixels + static_cast<size_t>(y) * perRow;
        for (u32 x = 0; x < perRow; ++x) {
            row[x] = static_cast<Pixel>(row[x] | alpha);
            // Zero clears the alpha bits along with the colour, which makes the texel fully
            // transparent.
            if (keyed && row[x] == keyValue) row[x] = 0;
        }
    }
}

} // namespace

// Without a file system argument the one of the driver's device is taken. If there is none either,
// m_fileSystem stays null and openFile opens files directly.
CTextureManager::CTextureManager(IVideoDriver* driver, io::IFileSystem* fileSystem) : m_driver(driver) {
    if (!fileSystem && driver && driver->getDevice()) fileSystem = driver->getDevice()->getFileSystem();
    setFileSystem(fileSystem);
    createDefaultImageLoaders(m_imageLoaders);
    createDefaultImageWriters(m_imageWriters);
    installSceneFileAccess();
}

// Textures go first and unforced: one that is held elsewhere fails removeTexture, keeps its entry,
// and loses just its id further down before the entries are cleared.
CTextureManager::~CTextureManager() {
    removeUnusedFallbackTextures();
    // The ids are copied out because removeTexture erases from m_names, which would break a loop
    // running over that map.
    std::vector<u16> ids;
    ids.reserve(m_names.size());
    for (const auto& [name, entry] : m_names) ids.push_back(entry.Id);
    for (u16 id : ids) removeTexture(id, false);

    for (IImageWriter* writer : m_imageWriters) writer->drop();
    m_imageWriters.clear();
    m_trackedTextures.clear();
    for (IImageLoader* loader : m_imageLoaders) loader->drop();
    m_imageLoaders.clear();
    setFileSystem(nullptr);
    // Textures still held elsewhere outlive the registry.
    for (SEntry& entry : m_entries)
        if (entry.Texture) entry.Texture->setId(ITexture::InvalidId);
    m_entries.clear();
    m_names.clear();
}

void CTextureManager::setFileSystem(io::IFileSystem* fileSystem) {
    // The new one is grabbed before the old one is dropped, so passing the current file system
    // again cannot destroy it in between.
    if (fileSystem) fileSystem->grab();
    if (m_fileSystem) m_fileSystem->drop();
    m_fileSystem = fileSystem;
}

u16 CTextureManager::getTextureID(const c8* name) const {
    if (!name) return InvalidId;
    const auto it = m_names.find(core::stringc(name));
    return it == m_names.end() ? InvalidId : it->second.Id;
}

// A removed texture leaves a null pointer in its slot until the slot is reused or trimmed, so an
// unused id gives null just like one past the end.
boost::intrusive_ptr<ITexture> CTextureManager::getTextureByID(u16 id) const {
    return id < m_entries.size() ? m_entries[id].Texture : nullptr;
}

core::stringc CTextureManager::getTextureFileName(u16 id) const {
    // The Name iterator may be followed only while Texture is set; removal resets it to end().
    if (id >= m_entries.size() || !m_entries[id].Texture) return core::stringc();
    return m_entries[id].Name->second.SourceFileName;
}

E_PIXEL_FORMAT CTextureManager::getTextureSourceFormat(u16 id) const {
    if (id >= m_entries.size() || !m_entries[id].Texture) return EPF_UNKNOWN;
    return m_entries[id].Name->second.SourceFormat;
}

// Enters a texture under its own name, at the lowest free id. The entry takes a reference, which
// keeps the texture alive without other holders. A name already present is refused, so callers
// resolve the name first or drop the texture on InvalidId.
u16 CTextureManager::registerTexture(ITexture* texture) {
    // The lowest free id is at most the number of registered textures, so with this limit
    // InvalidId itself is not handed out.
    if (!texture || m_textureCount >= InvalidId) return InvalidId;
    // Duplicate check and insertion in one step. The iterator goes into the entry, so removal can
    // erase the name without another lookup.
    const auto [it, inserted] = m_names.emplace(texture->getName(), SNameEntry());
    if (!inserted) return InvalidId;

    const u16 id = m_firstFreeId;
    it->second.Id = id;
    // No gap is left when the free id equals the size, and the list grows; otherwise the slot of a
    // removed texture is filled.
    if (id == m_entries.size())
        m_entries.push_back(SEntry{texture, it});
    else
        m_entries[id] = SEntry{texture, it};
    ++m_textureCount;
    while (m_firstFreeId < m_entries.size() && m_entries[m_firstFreeId].Texture) ++m_firstFreeId;
    texture->setId(id);
    return id;
}

// Kept apart from the texture because the driver may choose another pixel format than the source
// had. A null file name is stored as an empty one.
void CTextureManager::setSourceInfo(u16 id, E_PIXEL_FORMAT format, const c8* fileName) {
    if (id >= m_entries.size() || !m_entries[id].Texture) return;
    SNameEntry& entry = m_entries[id].Name->second;
    entry.SourceFormat = format;
    entry.SourceFileName = fileName ? fileName : "";
}

// Takes the texture out of the registry and releases the registry's reference. Unforced, it
// refuses a texture that has another holder; forced, the texture lives on with its other holders
// but without an id.
bool CTextureManager::removeTexture(u16 id, bool force) {
    if (id >= m_entries.size() || !m_entries[id].Texture) return false;
    SEntry& entry = m_entries[id];
    // A count of 1 is the reference of the entry itself.
    if (!force && entry.Texture->getReferenceCount() != 1) return false;

    // Moves the entry's reference into a local, so the texture survives the bookkeeping below and
    // is released on return.
    boost::intrusive_ptr<ITexture> texture;
    texture.swap(entry.Texture);
    m_names.erase(entry.Name);
    entry.Name = m_names.end();
    --m_textureCount;
    // Keeps m_firstFreeId the lowest free slot. With slots 0 to 2 and slot 1 already free,
    // removing 2 trims the list to one entry, and the next texture gets id 1.
    if (id < m_firstFreeId) m_firstFreeId = id;
    while (!m_entries.empty() && !m_entries.back().Texture) m_entries.pop_back();
    if (m_firstFreeId > m_entries.size()) m_firstFreeId = static_cast<u16>(m_entries.size());
    // A forced removal may leave the texture alive elsewhere; it is no longer registered.
    texture->setId(ITexture::InvalidId);
    // Fallback slots are plain pointers without a reference. Left in place, one would have
    // getFallbackTexture return a destroyed texture.
    for (ITexture*& slot : m_fallbackTextures)
        if (slot == texture.get()) slot = nullptr;
    // Now the count of 1 is the local reference, so the texture dies on return and its plain
    // pointer must leave the tracked list. A texture that lives on elsewhere stays tracked.
    if (texture->getReferenceCount() == 1) {
        const auto tracked = std::find(m_trackedTextures.begin(), m_trackedTextures.end(), texture.get());
        if (tracked != m_trackedTextures.end()) m_trackedTextures.erase(tracked);
    }
    return true;
}

// Unforced removal by pointer. Tracking ends even when the removal is then refused because the
// texture has other holders or is not registered.
bool CTextureManager::removeTexture(ITexture* texture) {
    if (!texture) return false;
    const auto tracked = std::find(m_trackedTextures.begin(), m_trackedTextures.end(), texture);
    if (tracked != m_trackedTextures.end()) m_trackedTextures.erase(tracked);
    // The entry's name keeps the lookup safe even if the last reference goes with it.
    const E_TEXTURE_TYPE type = texture->getType();
    const u16 id = getTextureID(texture->getName().c_str());
    // Another texture may be registered under the same name, so the pointer must match as well
    // before the id is used.
    if (id == InvalidId || m_entries[id].Texture.get() != texture) return false;
    if (!removeTexture(id, false)) return false;
    // The texture may be destroyed by now; its pointer is merely compared, and the type was read
    // beforehand.
    forgetFallbackTexture(type, texture);
    return true;
}

// Returns how many textures went. Without force, those with other holders stay registered under
// their ids.
u16 CTextureManager::removeAllTextures(bool force) {
    std::vector<u16> ids;
    ids.reserve(m_names.size());
    for (const auto& [name, entry] : m_names) ids.push_back(entry.Id);
    u16 removed = 0;
    for (u16 id : ids)
        if (removeTexture(id, force)) ++removed;
    return removed;
}

// Releases the committed state only; the textures stay registered and keep their ids.
void CTextureManager::unbindAllTextures() {
    for (SEntry& entry : m_entries)
        if (entry.Texture && entry.Texture->hasFlags(ETXF_COMMITTED)) entry.Texture->unbindImpl();
}

// Appends capital letters until the name is free. For "rock" the candidates run from "rockA" to
// "rockZ", then "rockAA" to "rockAZ", then "rockBAA". The suffix grows by one letter after 26
// taken names, so no candidate repeats, and the search ends with false at MaxUniqueNameLength.
bool CTextureManager::makeUniqueName(const core::stringc& name, core::stringc& unique) const {
    if (name.size() + 1 > MaxUniqueNameLength) return false;
    const size_t base = name.size();
    unique = name;
    unique += 'A';
    while (m_names.count(unique)) {
        if (unique.back() != 'Z') {
            ++unique.back();
            continue;
        }
        // Past "Z": one letter more, carrying into the suffix letters before it.
        if (unique.size() + 1 > MaxUniqueNameLength) return false;
        unique += 'A';
        // The new last letter stays 'A' and the carry starts just before it. "rockAZ" becomes
        // "rockAZA", the 'Z' turns into 'A', the letter before it into 'B', and the result is
        // "rockBAA".
        size_t i = unique.size() - 1;
        // The carry stops at the end of the given name, whose own letters stay untouched even if
        // they are 'Z'.
        while (i > base) {
            --i;
            if (unique[i] == 'Z') {
                unique[i] = 'A';
                continue;
            }
            ++unique[i];
            break;
        }
    }
    return true;
}

// Sets either resolved, a name free for a new texture, or existing, the texture to return in its
// place. Callers test existing, since the return value is true on all paths.
bool CTextureManager::resolveName(const c8* name, bool returnExisting, core::stringc& resolved,
                                  boost::intrusive_ptr<ITexture>& existing) const {
    // The driver names a null-named texture "", so "" is what must be unique.
    const core::stringc wanted(name ? name : "");
    const u16 id = getTextureID(wanted.c_str());
    if (id == InvalidId) {
        resolved = wanted;
        return true;
    }
    if (returnExisting) {
        os::Log::writef(1, "adding texture %s: name exists already", wanted.c_str());
        existing = m_entries[id].Texture;
        return true;
    }
    // With no unique name to be had, the texture of that name is handed out although the caller
    // asked for a new one.
    if (!makeUniqueName(wanted, resolved)) {
        os::Log::writef(3, "adding texture %s: Could not generate a unique name", wanted.c_str());
        existing = m_entries[id].Texture;
    }
    return true;
}

u32 CTextureManager::getUsageFromFlags() const {
    // The first match wins: with both flags set the result is 3.
    if (m_flags & ETCF_USAGE_3) return 3;
    if (m_flags & ETCF_USAGE_1) return 1;
    return 0;
}

// Creates an empty texture and registers it. An existing texture is returned as it is, without
// comparing it with desc, so its size and format may differ from those asked for.
boost::intrusive_ptr<ITexture> CTextureManager::addTexture(const c8* name, const STextureDesc& desc,
                                                           bool returnExisting) {
    core::stringc resolved;
    boost::intrusive_ptr<ITexture> existing;
    resolveName(name, returnExisting, resolved, existing);
    if (existing) return existing;
    if (!m_driver) return nullptr;

    boost::intrusive_ptr<ITexture> texture = m_driver->addTexture(resolved.c_str(), desc);
    if (!texture) return nullptr;
    const u16 id = registerTexture(texture.get());
    // Returning here releases the only reference this function holds to the new texture; nothing
    // has been registered.
    if (id == InvalidId) {
        os::Log::writef(3, "adding texture %s: no free texture id", resolved.c_str());
        return nullptr;
    }
    setSourceInfo(id, static_cast<E_PIXEL_FORMAT>(desc.Format < EPF_UNKNOWN ? desc.Format : EPF_UNKNOWN), nullptr);
    // The tracked list holds plain pointers, each once, and does not keep textures alive. The
    // removeTexture functions take them out again.
    if (desc.Tracked &&
        std::find(m_trackedTextures.begin(), m_trackedTextures.end(), texture.get()) == m_trackedTextures.end())
        m_trackedTextures.push_back(texture.get());
    return texture;
}

boost::intrusive_ptr<ITexture> CTextureManager::addTexture2D(const core::dimension2d<u32>& size, const c8* name,
                                                             E_PIXEL_FORMAT format, bool returnExisting) {
    STextureDesc desc;
    desc.Type = ETT_2D;
    desc.Format = format;
    desc.Layout = ETL_LINEAR;
    desc.Usage = getUsageFromFlags();
    desc.Width = size.Width;
    desc.Height = size.Height;
    desc.Depth = 1;
    // Without a driver this is false, and addTexture then returns an existing texture or null.
    desc.HasMipMaps = m_driver && m_driver->getOption(EDO_TEXTURE_MIPMAPS);
    return addTexture(name, desc, returnExisting);
}

// The name is settled before the texture is made, because the texture is registered under the name
// it was created with. The recorded source format is that of the image, which the texture need not
// share.
boost::intrusive_ptr<ITexture> CTextureManager::addTextureFromImage(const c8* name, CImage* image, bool returnExisting,
                                                                    u32 layoutOverride) {
    if (!image) return nullptr;
    core::stringc resolved;
    boost::intrusive_ptr<ITexture> existing;
    resolveName(name, returnExisting, resolved, existing);
    if (existing) return existing;

    boost::intrusive_ptr<ITexture> texture = createTextureFromImage(resolved.c_str(), image, layoutOverride);
    if (!texture) return nullptr;
    const u16 id = registerTexture(texture.get());
    if (id == InvalidId) {
        os::Log::writef(3, "adding texture %s: no free texture id", resolved.c_str());
        return nullptr;
    }
    setSourceInfo(id, image->getPixelFormat(), nullptr);
    return texture;
}

// Makes an unregistered texture from an image; callers register it. The pixels are either lent to
// the texture for an immediate commit, which saves a copy, or converted level by level into memory
// of the texture's own. In both cases the image can be released afterwards.
boost::intrusive_ptr<ITexture> CTextureManager::createTextureFromImage(const c8* name, CImage* image,
                                                                       u32 layoutOverride) {
    if (!image || !m_driver) return nullptr;
    const E_PIXEL_FORMAT imageFormat = image->getPixelFormat();
    STextureDesc desc;
    desc.Type = ETT_2D;
    desc.Format = imageFormat;
    desc.Layout = ETL_LINEAR;
    desc.Usage = getUsageFromFlags();
    desc.Width = image->Width;
    desc.Height = image->Height;
    desc.Depth = 1;
    // Mip levels of the image count only if the manager is told to use those of files. The driver
    // option can still ask for a chain, which is then generated from level 0.
    const bool imageMips = image->HasMipMaps && (m_flags & ETCF_USE_FILE_MIPMAPS);
    desc.HasMipMaps = imageMips || m_driver->getOption(EDO_TEXTURE_MIPMAPS);

    // Uniform pitch is accepted for images without mip levels. Other overrides are logged and the
    // texture is made linear.
    if (layoutOverride == ETL_LINEAR_UNIFORM_PITCH) {
        if (image->HasMipMaps)
            os::Log::writef(2,
                            "adding texture %s: ignoring layout override %s (not supported when creating textures "
                            "from images with mipmaps)",
                            name, getTextureLayoutName(layoutOverride));
        else
            desc.Layout = ETL_LINEAR_UNIFORM_PITCH;
    } else if (layoutOverride != ETL_LINEAR) {
        os::Log::writef(2, "adding texture %s: ignoring layout override %s (not supported when creating textures from images)",
                        name, getTextureLayoutName(layoutOverride));
    }

    boost::intrusive_ptr<ITexture> texture = m_driver->addTexture(name, desc);
    if (!texture) return nullptr;

    const u32 levelCount = texture->getLevelCount();
    const u32 largest = std::max(image->Width, image->Height);
    // Levels after the first in a complete chain, set by the larger side: for 256 x 64,
    // bit_width(256) is 9 and the result 8, down to 1 x 1. An empty image gives 0 instead of
    // wrapping below zero.
    const u32 fullChain = largest ? static_cast<u32>(std::bit_width(largest)) - 1u : 0u;
    // An incomplete chain is not used at all; the texture then takes level 0 alone and generates
    // the rest.
    const bool useImageMips = imageMips && image->getMipLevelCount() == fullChain;
    const E_PIXEL_FORMAT textureFormat = texture->getPixelFormat();
    const bool keepClientData = (m_flags & ETCF_KEEP_CLIENT_DATA) != 0;
    const bool commitOnCreate = (m_flags & ETCF_COMMIT_ON_CREATE) != 0;
    // The driver may pick another format or layout than requested, so row sizes are compared using
    // the texture that was really created.
    const bool samePitch = image->getPitch() == texturePitch(texture.get(), 0);

    bool copied = false;
    if (image->getData()) {
        // Lending needs pixels that fit unchanged: same format, same row size and, where the
        // image's chain is used, the same total size. It also needs a commit right away and no
        // client copy to keep, as the memory belongs to the image.
        if (imageFormat == textureFormat && commitOnCreate && !keepClientData && samePitch &&
            (levelCount == 1 || !useImageMips || texture->getClientDataSize() == image->getDataSize())) {
            texture->setClientData(image->getData(), false, !useImageMips);
        } else {
            // Room for the whole chain if the image supplies it, otherwise for level 0 alone.
            const u32 size = useImageMips ? texture->getClientDataSize() : texture->getLevelSize(0);
            u8* copy = nullptr;
            try {
                copy = ITexture::allocateClientData(size);
            } catch (const std::bad_alloc&) {
                copy = nullptr;
            }
            if (!copy) {
                os::Log::writef(3, "adding texture %s: out of memory", name);
                return nullptr;
            }
            // The texture owns the buffer from here on, so the early returns below need not free
            // it.
            texture->setClientData(copy, true, !useImageMips);
            copied = true;
        }
    }

    if (copied) {
        // These branches only report why a copy was needed; the loop below does the work for all
        // of them, equal formats included.
        if (imageFormat != textureFormat) {
            os::Log::writef(2, "adding texture %s: slow path pixel format conversion from %s to %s", name,
                            getPixelFormatName(imageFormat), getPixelFormatName(textureFormat));
        } else if (!keepClientData &&
                   (!samePitch || (levelCount > 1 && texture->getClientDataSize() != image->getDataSize()))) {
            os::Log::writef(2, "adding texture %s: repacking", name);
        }
        const u32 levels = useImageMips ? levelCount : 1u;
        // Sizes halve per level and stop at 1: level 3 of an 8 x 2 image is 1 x 1, since 2 >> 3 is
        // 0. The destination pitch follows the texture's layout, so differing row sizes are evened
        // out here.
        for (u32 level = 0; level < levels; ++level) {
            const void* source = image->getMipLevelData(level);
            void* destination = texture->map(EBMA_WRITE_CLIENT, 0, level);
            bool converted = false;
            if (source && destination)
                converted = convertPixels(imageFormat, source, 0, textureFormat, destination,
                                          texturePitch(texture.get(), level), std::max(1u, image->Width >> level),
                                          std::max(1u, image->Height >> level), false);
            // Unmapped before the result is tested, so a failed conversion does not leave the
            // texture mapped.
            if (destination) texture->unmap();
            if (!converted) return nullptr;
        }
    }

    if (commitOnCreate) {
        // Binding takes place on the main thread; from another thread it is queued as a task
        // there.
        if (thread::isMainThread()) {
            texture->bind(!keepClientData);
        } else {
            ITexture* raw = texture.get();
            task::runOnMainThread([raw] {
                raw->bind(true);
                raw->setDataLoaded(true);
            });
        }
    }
    // Comes last, because the caller may release the image as soon as this returns, as
    // loadTextureFromFile does.
    detachImageMemory(texture.get(), image);
    return texture;
}

// Does nothing if the texture has no client data, has other data than the image's, or owns its
// data already.
void CTextureManager::detachImageMemory(ITexture* texture, const CImage* image) const {
    // A commit normally drops a borrowed copy; where it stays (a failed or client-only commit)
    // the texture gets its own, since the image may be gone any moment.
    if (!texture->getClientData() || texture->getClientData() != image->getData() ||
        texture->hasFlags(ETXF_OWNS_CLIENT_DATA))
        return;
    // Read before the data is replaced, so that the new copy is described in the same way as the
    // borrowed one.
    const bool level0Only = texture->hasFlags(ETXF_LEVEL0_ONLY);
    const u32 size = texture->getClientDataSize();
    u8* copy = nullptr;
    try {
        copy = ITexture::allocateClientData(size);
    } catch (const std::bad_alloc&) {
        copy = nullptr;
    }
    if (!copy) {
        // Without memory for a copy the borrowed pointer is still cleared; otherwise it would
        // dangle once the image is gone.
        texture->setClientData(nullptr, true, level0Only);
        return;
    }
    std::memcpy(copy, image->getData(), std::min(size, image->getDataSize()));
    texture->setClientData(copy, true, level0Only);
}

// Returns the one-texel texture for a reason and type, created on first use. The result carries no
// reference: the registry holds the texture, and a caller that keeps it must take its own.
ITexture* CTextureManager::getFallbackTexture(u32 reason, E_TEXTURE_TYPE type) {
    if (reason >= ETFR_COUNT || type >= ETT_COUNT) return nullptr;
    // One row of ETT_COUNT slots per reason; forgetFallbackTexture uses the same formula.
    ITexture*& slot = m_fallbackTextures[reason * ETT_COUNT + type];
    if (slot) return slot;

    // The log level is changed for the creation only. It is restored near the end, so no return
    // may be placed in between.
    const s32 savedLevel = os::Log::getLevel();
    os::Log::setLevel(4);

    char name[128];
    std::snprintf(name, sizeof(name), "%s-%s", g_fallbackReasonNames[reason], getTextureTypeName(type));
    // Lower case, with spaces turned into dashes, within the first 63 characters. The name must
    // come out the same each time, because addTexture finds an earlier fallback by it after its
    // slot was cleared.
    for (size_t i = 0; i < 63 && name[i]; ++i) {
        if (name[i] == ' ')
            name[i] = '-';
        else
            name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }

    STextureDesc desc;
    desc.Type = type;
    desc.Format = EPF_R8G8B8A8;
    desc.Layout = ETL_LINEAR;
    desc.Usage = 0;
    desc.Width = desc.Height = desc.Depth = 1;
    desc.HasMipMaps = false;

    const u16 countBefore = m_textureCount;
    boost::intrusive_ptr<ITexture> texture = addTexture(name, desc, true);
    // addTexture may return a texture registered earlier. A grown count shows that this one is
    // new, and only then are its texels and filters set.
    if (texture && m_textureCount > countBefore) {
        // All faces get the colour, so a cube map shows it in each direction.
        for (u32 face = 0, faces = texture->getFaceCount(); face < faces; ++face) {
            u8* texel = static_cast<u8*>(texture->map(EBMA_WRITE_CLIENT, face, 0));
            if (!texel) continue;
            std::memcpy(texel, g_fallbackColors[reason], 4);
            texture->unmap();
        }
        texture->setMinFilter(ETF_NEAREST);
        texture->setMagFilter(ETF_NEAREST);
    }
    os::Log::setLevel(savedLevel);
    // After a failure this stores null, and the next call tries again.
    slot = texture.get();
    return slot;
}

// Clears slots only, where the registry is the sole holder. The textures stay registered until
// removeTexture takes them, and getFallbackTexture can find them again by name.
void CTextureManager::removeUnusedFallbackTextures() {
    for (ITexture*& slot : m_fallbackTextures)
        if (slot && slot->getReferenceCount() == 1) slot = nullptr;
}

// The pointer is compared and not followed, so it may belong to a texture already destroyed.
void CTextureManager::forgetFallbackTexture(E_TEXTURE_TYPE type, const ITexture* texture) {
    if (type >= ETT_COUNT) return;
    for (u32 reason = 0; reason < ETFR_COUNT; ++reason) {
        ITexture*& slot = m_fallbackTextures[reason * ETT_COUNT + type];
        if (slot == texture) slot = nullptr;
    }
}

void CTextureManager::makeColorKeyTexture(ITexture* texture, const core::position2d<s32>& keyPixel) {
    makeColorKey(texture, true, keyPixel, SColor());
}

void CTextureManager::makeColorKeyTexture(ITexture* texture, SColor key) {
    makeColorKey(texture, false, core::position2d<s32>(), key);
}

// Works on level 0 of the first face, in place. Other pixel formats than the two tested are logged
// and left unchanged.
void CTextureManager::makeColorKey(ITexture* texture, bool fromPixel, const core::position2d<s32>& keyPixel,
                                   SColor key) {
    if (!texture) return;
    const E_PIXEL_FORMAT format = texture->getPixelFormat();
    if (format != EPF_A1R5G5B5 && format != EPF_A8R8G8B8) {
        os::Log::write("Error: Unsupported texture color format for making color key channel.", 3);
        return;
    }
    void* data = texture->map(EBMA_WRITE_CLIENT, 0, 0);
    if (!data) {
        os::Log::write("Could not lock texture for making color key channel.", 3);
        return;
    }
    const u32 width = texture->getWidth();
    const u32 height = texture->getHeight();
    const u32 pitch = texturePitch(texture, 0);
    // Negative positions are ruled out before the casts, which would turn them into huge numbers.
    // For a texture 64 wide, X = 64 is already outside: no texel is keyed, though all still become
    // opaque.
    const bool inside = fromPixel && keyPixel.X >= 0 && keyPixel.Y >= 0 && static_cast<u32>(keyPixel.X) < width &&
                        static_cast<u32>(keyPixel.Y) < height;

    if (format == EPF_A1R5G5B5) {
        // Drops the low three bits of each channel. The key 255, 0, 128 becomes 31, 0, 16, which
        // packs to 0x7C10; applyColorKey adds the alpha bit and compares with 0xFC10.
        const u16 keyValue = static_cast<u16>(((key.r >> 3) << 10) | ((key.g >> 3) << 5) | (key.b >> 3));
        applyColorKey<u16>(data, pitch, width, height, fromPixel, inside, keyPixel, keyValue, 0x8000);
    } else {
        const u32 v = key.toRGBA();
        applyColorKey<u32>(data, pitch, width, height, fromPixel, inside, keyPixel, (v << 8) | (v >> 24),
                           PixelFormatDescs[EPF_A8R8G8B8].AlphaMask);
    }
    texture->unmap();
}

// The caller receives the new image's reference and has to drop it.
CImage* CTextureManager::createImage(E_PIXEL_FORMAT format, const core::dimension2d<u32>& size) {
    return new CImage(format, size);
}

CImage* CTextureManager::createImage(E_PIXEL_FORMAT format, const core::dimension2d<u32>& size, void* data,
                                     bool useForeignMemory, bool ownsData) {
    return new CImage(format, size, data, useForeignMemory, ownsData);
}

// No reference is added for the caller; the loader stays valid as long as the manager keeps it.
IImageLoader* CTextureManager::getImageLoader(u32 index) const {
    return index < m_imageLoaders.size() ? m_imageLoaders[index] : nullptr;
}

// The grab is matched by the drop in the destructor, so the caller keeps its own reference. Added
// loaders come after the defaults and are asked after them.
void CTextureManager::addImageLoader(IImageLoader* loader) {
    if (!loader) return;
    loader->grab();
    m_imageLoaders.push_back(loader);
}

IImageWriter* CTextureManager::getImageWriter(u32 index) const {
    return index < m_imageWriters.size() ? m_imageWriters[index] : nullptr;
}

void CTextureManager::addImageWriter(IImageWriter* writer) {
    if (!writer) return;
    writer->grab();
    m_imageWriters.push_back(writer);
}

// The first match in list order wins, so an added writer cannot replace a default one for the same
// extension. The result is not grabbed.
IImageWriter* CTextureManager::findImageWriter(const c8* fileName) const {
    if (!fileName) return nullptr;
    for (IImageWriter* writer : m_imageWriters)
        if (writer->isAWriteableFileExtension(fileName)) return writer;
    return nullptr;
}

} // namespace zorvik::video
