// The video driver's registry of textures: unique names and small ids, creation from descriptors
// and images (with pixel-format conversion and a zero-copy commit where the image's memory can
// serve), loading by file name through the file system and the image loaders (a texture file that
// is a zip archive is read through its member of the same name), the image loaders and writers,
// colour-key alpha channels, fallback textures, and removal of textures nobody else uses.
//
// The tables take no locks: registrations from two threads at once must be serialised by the
// callers. Commits made off the main thread run as main-thread tasks the caller waits for.
#pragma once

#include "dimension2d.h"
#include "position2d.h"
#include "video/CImage.h"
#include "video/IImageLoader.h"
#include "video/IImageWriter.h"
#include "video/ITexture.h"
#include "video/SColor.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

#include <map>
#include <vector>

namespace zorvik::io {
class IFileSystem;
class IReadFile;
} // namespace zorvik::io

namespace zorvik::video {

class IVideoDriver;

enum E_TEXTURE_CREATION_FLAG : u32 {
    // Commits keep the client copy; without it the manager commits with bind (true).
    ETCF_KEEP_CLIENT_DATA = 0x01,
    // Textures made from images and files are committed as soon as their data is in.
    ETCF_COMMIT_ON_CREATE = 0x02,
    // A texture named after its file gets the file system's absolute path of the file name.
    ETCF_ABSOLUTE_NAMES = 0x04,
    // A texture named after its file gets the name of the file as opened (tested before 0x04).
    ETCF_FILE_NAMES = 0x08,
    ETCF_USAGE_1 = 0x10,
    // Wins over ETCF_USAGE_1.
    ETCF_USAGE_3 = 0x20,
    // Mip levels stored in files and images are taken over; without it they are generated.
    ETCF_USE_FILE_MIPMAPS = 0x40,
    ETCF_DEFAULT = ETCF_COMMIT_ON_CREATE | ETCF_USE_FILE_MIPMAPS
};

// Why a fallback texture is wanted.
enum E_TEXTURE_FALLBACK_REASON : u32 {
    ETFR_NOT_FOUND = 0,
    ETFR_BIND_FAILED = 1,
    ETFR_COUNT = 2
};

class CTextureManager {
public:
    static constexpr u16 InvalidId = 0xffff;
    // Longest name a unique name is made from, suffix included.
    static constexpr u32 MaxUniqueNameLength = 1015;

    // Without a file system, files are opened from the disk by name.
    explicit CTextureManager(IVideoDriver* driver, io::IFileSystem* fileSystem = nullptr);
    ~CTextureManager();

    CTextureManager(const CTextureManager&) = delete;
    CTextureManager& operator=(const CTextureManager&) = delete;

    void setFileSystem(io::IFileSystem* fileSystem);
    io::IFileSystem* getFileSystem() const { return m_fileSystem; }
    IVideoDriver* getDriver() const { return m_driver; }

    // E_TEXTURE_CREATION_FLAG bits.
    u32 getFlags() const { return m_flags; }
    void setFlags(u32 flags) { m_flags = flags; }
    void setFlag(u32 flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    bool getFlag(u32 flag) const { return (m_flags & flag) == flag; }

    // Lookup and registration.
    u16 getTextureID(const c8* name) const;
    u16 getTextureCount() const { return m_textureCount; }
    // One past the highest id in use.
    u32 getTextureTableSize() const { return static_cast<u32>(m_entries.size()); }
    boost::intrusive_ptr<ITexture> getTextureByID(u16 id) const;
    boost::intrusive_ptr<ITexture> findTexture(const c8* name) const { return getTextureByID(getTextureID(name)); }
    // The file the texture with this id was loaded from; empty when none (or no such id).
    core::stringc getTextureFileName(u16 id) const;
    // The pixel format of the file or image the texture was made from; EPF_UNKNOWN when unknown.
    E_PIXEL_FORMAT getTextureSourceFormat(u16 id) const;

    // Removes the entry when only the manager holds the texture, or when forced.
    bool removeTexture(u16 id, bool force = false);
    // Also drops it from the tracked list and from the fallback slots.
    bool removeTexture(ITexture* texture);
    // Returns how many went.
    u16 removeAllTextures(bool force = false);
    // Releases the platform storage of every committed texture.
    void unbindAllTextures();

    // Creation. With returnExisting a texture registered under name is returned as it is;
    // otherwise a taken name gets a unique suffix (nameA, nameB, ...).
    boost::intrusive_ptr<ITexture> addTexture(const c8* name, const STextureDesc& desc, bool returnExisting = false);
    boost::intrusive_ptr<ITexture> addTexture2D(const core::dimension2d<u32>& size, const c8* name,
                                                E_PIXEL_FORMAT format, bool returnExisting = false);
    // Null for a null image. layoutOverride ETL_LINEAR keeps the linear layout.
    boost::intrusive_ptr<ITexture> addTextureFromImage(const c8* name, CImage* image, bool returnExisting = false,
                                                       u32 layoutOverride = ETL_LINEAR);

    // The texture registered under name (or under the name derived from fileName), else loaded
    // from the file.
    boost::intrusive_ptr<ITexture> getTexture(const c8* fileName, const c8* name = nullptr);
    // The same with an open file (the key is name, or the file's name).
    boost::intrusive_ptr<ITexture> getTextureFromFile(io::IReadFile* file, const c8* name = nullptr);

    // Fallback textures: 1 x 1 textures of a reason colour, made on first request and kept
    // registered.
    ITexture* getFallbackTexture(u32 reason, E_TEXTURE_TYPE type);
    void removeUnusedFallbackTextures();
    void forgetFallbackTexture(E_TEXTURE_TYPE type, const ITexture* texture);

    // Alpha channel from a colour key (A1R5G5B5 and A8R8G8B8 textures only): every pixel is made
    // opaque, and transparent black where it equals the key.
    void makeColorKeyTexture(ITexture* texture, const core::position2d<s32>& keyPixel);
    void makeColorKeyTexture(ITexture* texture, SColor key);

    // Images, each returned with one reference.
    CImage* createImage(E_PIXEL_FORMAT format, const core::dimension2d<u32>& size);
    CImage* createImage(E_PIXEL_FORMAT format, const core::dimension2d<u32>& size, void* data,
                        bool useForeignMemory, bool ownsData);
    // The first loader that recognises the content, else the first that takes the name; the file
    // position is left as it was. Not referenced.
    IImageLoader* findImageLoader(io::IReadFile* file) const;
    CImage* createImageFromFile(io::IReadFile* file);
    CImage* createImageFromFile(const c8* fileName);

    // Loaders are asked in list order; the list starts as BMP, JPEG, TGA, PNG, DDS, PVR/BTEX.
    u32 getImageLoaderCount() const { return static_cast<u32>(m_imageLoaders.size()); }
    IImageLoader* getImageLoader(u32 index) const;
    // Appends a loader (a reference is taken); null is ignored.
    void addImageLoader(IImageLoader* loader);
    u32 getImageWriterCount() const { return static_cast<u32>(m_imageWriters.size()); }
    IImageWriter* getImageWriter(u32 index) const;
    void addImageWriter(IImageWriter* writer);
    // The first writer that takes the file name, or null.
    IImageWriter* findImageWriter(const c8* fileName) const;

    const std::vector<ITexture*>& getTrackedTextures() const { return m_trackedTextures; }

private:
    struct SNameEntry {
        core::stringc SourceFileName;
        E_PIXEL_FORMAT SourceFormat = EPF_UNKNOWN;
        u16 Id = InvalidId;
    };
    using NameMap = std::map<core::stringc, SNameEntry>;
    struct SEntry {
        boost::intrusive_ptr<ITexture> Texture;
        NameMap::iterator Name;
    };

    // The name to create under, or the texture to hand back instead (existing is set then).
    // False when no texture can be made under the name.
    bool resolveName(const c8* name, bool returnExisting, core::stringc& resolved,
                     boost::intrusive_ptr<ITexture>& existing) const;
    bool makeUniqueName(const core::stringc& name, core::stringc& unique) const;
    // Stores the texture under its own name at the lowest free id; InvalidId when the name is
    // taken or no id is left.
    u16 registerTexture(ITexture* texture);
    void setSourceInfo(u16 id, E_PIXEL_FORMAT format, const c8* fileName);
    u32 getUsageFromFlags() const;

    boost::intrusive_ptr<ITexture> createTextureFromImage(const c8* name, CImage* image, u32 layoutOverride);
    // Keeps the texture from pointing into the image's memory once the image may go.
    void detachImageMemory(ITexture* texture, const CImage* image) const;
    boost::intrusive_ptr<ITexture> loadTexture(io::IReadFile* file, const c8* key);
    boost::intrusive_ptr<ITexture> loadTextureFromFile(io::IReadFile* file, const c8* key,
                                                       E_PIXEL_FORMAT& sourceFormat);
    io::IReadFile* openFile(const c8* fileName) const;
    void makeColorKey(ITexture* texture, bool fromPixel, const core::position2d<s32>& keyPixel, SColor key);

    NameMap m_names;
    std::vector<SEntry> m_entries;
    u16 m_firstFreeId = 0;
    u16 m_textureCount = 0;
    IVideoDriver* m_driver;
    io::IFileSystem* m_fileSystem = nullptr;
    std::vector<IImageLoader*> m_imageLoaders;
    std::vector<IImageWriter*> m_imageWriters;
    ITexture* m_fallbackTextures[static_cast<u32>(ETFR_COUNT) * static_cast<u32>(ETT_COUNT)] = {};
    std::vector<ITexture*> m_trackedTextures;
    u32 m_flags = ETCF_DEFAULT;
};

} // namespace zorvik::video
