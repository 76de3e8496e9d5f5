// Texture manager: loading textures and images by file name through the file system and the
// image loaders. Texture loaders fill a texture straight from the file; image loaders decode an
// image the texture is then made from. A texture file that is a zip archive is read through its
// member of the same name.
#include "video/CTextureManager.h"

#include "CZipReader.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "os.h"
#include "video/IVideoDriver.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

namespace {

// Adopts a new reference.
boost::intrusive_ptr<io::IReadFile> adopt(io::IReadFile* file) { return boost::intrusive_ptr<io::IReadFile>(file, false); }

// v & (v - 1) clears the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves 64. Zero needs its own
// test, since it would pass the second one.
bool isPowerOfTwo(u32 v) { return v != 0 && (v & (v - 1)) == 0; }

} // namespace

// Returns a new reference, or null if the file cannot be opened; callers wrap it in adopt so that
// it is dropped on every path.
io::IReadFile* CTextureManager::openFile(const c8* fileName) const {
    if (!fileName) return nullptr;
    return m_fileSystem ? m_fileSystem->createAndOpenFile(fileName) : io::createReadFile(fileName);
}

// Content decides before the name: all loaders look at the data first, and extensions count only
// if none recognises it. A file with the wrong extension thus still reaches the loader for its
// real format.
IImageLoader* CTextureManager::findImageLoader(io::IReadFile* file) const {
    if (!file) return nullptr;
    const s32 position = file->getPos();
    for (IImageLoader* loader : m_imageLoaders) {
        const bool loadable = loader->isALoadableFileFormat(file);
        // A check may move the read position. Restoring it gives the next loader, and the one
        // finally returned, the same starting point.
        file->seek(position);
        if (loadable) return loader;
    }
    const c8* name = file->getFileName();
    for (IImageLoader* loader : m_imageLoaders)
        if (name && loader->isALoadableFileExtension(name)) return loader;
    return nullptr;
}

CImage* CTextureManager::createImageFromFile(io::IReadFile* file) {
    IImageLoader* loader = findImageLoader(file);
    return loader ? loader->loadImage(file) : nullptr;
}

CImage* CTextureManager::createImageFromFile(const c8* fileName) {
    boost::intrusive_ptr<io::IReadFile> file = adopt(openFile(fileName));
    if (!file) {
        os::Log::write("Could not open file of image", fileName ? fileName : "", 2);
        return nullptr;
    }
    return createImageFromFile(file.get());
}

// Finds the texture under its key or loads it. The key is the given name, else the name the opened
// file reports, else the absolute path, else the file name as passed, depending on the flags. One
// file asked for under two keys is loaded twice.
boost::intrusive_ptr<ITexture> CTextureManager::getTexture(const c8* fileName, const c8* name) {
    if (!fileName) fileName = "";
    core::stringc key;
    if (name) {
        key = name;
    } else if (m_flags & ETCF_FILE_NAMES) {
        // Opened just to learn its name and closed again at the end of this block; on a registry
        // miss the file is opened a second time below.
        boost::intrusive_ptr<io::IReadFile> probe = adopt(openFile(fileName));
        key = probe ? probe->getFileName() : fileName;
    } else if ((m_flags & ETCF_ABSOLUTE_NAMES) && m_fileSystem) {
        key = m_fileSystem->getAbsolutePath(core::stringc(fileName));
    } else {
        key = fileName;
    }

    if (boost::intrusive_ptr<ITexture> texture = findTexture(key.c_str())) return texture;

    boost::intrusive_ptr<io::IReadFile> file = adopt(openFile(fileName));
    if (!file) {
        os::Log::write("Could not find texture file", fileName, 3);
        return nullptr;
    }
    return loadTexture(file.get(), key.c_str());
}

// Without a name the file's own name is the key. On a hit the file is not read at all.
boost::intrusive_ptr<ITexture> CTextureManager::getTextureFromFile(io::IReadFile* file, const c8* name) {
    if (!file) return nullptr;
    const core::stringc key(name ? name : file->getFileName());
    if (boost::intrusive_ptr<ITexture> texture = findTexture(key.c_str())) return texture;
    return loadTexture(file, key.c_str());
}

// Unpacks a zip if necessary, loads the texture and registers it under the key. The file must not
// be null; both callers check that.
boost::intrusive_ptr<ITexture> CTextureManager::loadTexture(io::IReadFile* file, const c8* key) {
    const c8* fileName = file->getFileName();
    u8 magic[4] = {};
    const bool haveMagic = file->read(magic, 4) == 4;
    // Back to the start, so the loaders see the four bytes just read. A file shorter than that is
    // not taken for an archive.
    file->seek(0);

    boost::intrusive_ptr<io::IReadFile> member;
    io::IReadFile* source = file;
    // These four bytes open a zip archive's first local file header: "PK", 3, 4.
    if (haveMagic && magic[0] == 0x50 && magic[1] == 0x4B && magic[2] == 0x03 && magic[3] == 0x04) {
        {
            boost::intrusive_ptr<io::CZipReader> archive(new io::CZipReader(file, true, true, 0), false);
            // The member must bear the name of the archive file itself; without such a member the
            // load fails.
            member = adopt(archive->openFile(fileName));
        }
        if (!member) {
            os::Log::write("Could not load texture", fileName, 3);
            return nullptr;
        }
        source = member.get();
    }

    E_PIXEL_FORMAT sourceFormat = EPF_UNKNOWN;
    boost::intrusive_ptr<ITexture> texture = loadTextureFromFile(source, key, sourceFormat);
    if (!texture) {
        os::Log::write("Could not load texture", fileName, 3);
        return nullptr;
    }
    os::Log::write("Loaded texture", fileName, 1);
    const u16 id = registerTexture(texture.get());
    // The texture was not under the key before loading, but registration can still fail; the
    // texture is then released and not returned unregistered.
    if (id == InvalidId) {
        os::Log::writef(3, "adding texture %s: name exists already or no free texture id", texture->getName().c_str());
        return nullptr;
    }
    setSourceInfo(id, sourceFormat, source->getFileName());
    return texture;
}

// Image loaders decode to a CImage first, and createTextureFromImage does the rest. Texture
// loaders give a header, the driver creates the texture from it, and the loader then fills it. The
// result is not yet registered.
boost::intrusive_ptr<ITexture> CTextureManager::loadTextureFromFile(io::IReadFile* file, const c8* key,
                                                                    E_PIXEL_FORMAT& sourceFormat) {
    IImageLoader* loader = findImageLoader(file);
    if (!loader || !m_driver) return nullptr;
    const c8* fileName = file->getFileName();

    if (!loader->isATextureLoader()) {
        // Adopts the loader's reference, so the image is dropped on leaving this block. The
        // texture has its own pixels by then, thanks to detachImageMemory.
        boost::intrusive_ptr<CImage> image(loader->loadImage(file), false);
        if (!image) return nullptr;
        sourceFormat = image->getPixelFormat();
        boost::intrusive_ptr<ITexture> texture = createTextureFromImage(key, image.get(), ETL_LINEAR);
        if (texture) texture->setDataLoaded(true);
        return texture;
    }

    // The default texture-file descriptor, before the header fills it.
    STextureDesc fileDesc;
    fileDesc.Type = ETT_2D;
    fileDesc.Format = EPF_A8R8G8B8;
    fileDesc.Layout = ETL_LINEAR;
    fileDesc.Usage = 0;
    fileDesc.Width = fileDesc.Height = fileDesc.Depth = 1;
    fileDesc.HasMipMaps = false;
    if (!loader->loadTextureHeader(file, fileDesc)) {
        os::Log::writef(3, "loading %s: corrupt header", fileName);
        return nullptr;
    }
    sourceFormat = static_cast<E_PIXEL_FORMAT>(fileDesc.Format < EPF_UNKNOWN ? fileDesc.Format : EPF_UNKNOWN);

    const bool useFileMipmaps = fileDesc.HasMipMaps && (m_flags & ETCF_USE_FILE_MIPMAPS);
    // Two descriptors are needed: desc is what the driver should create, while fileDesc keeps
    // describing what the file holds and goes to loadTextureData unchanged.
    STextureDesc desc = fileDesc;
    desc.HasMipMaps = useFileMipmaps || m_driver->getOption(EDO_TEXTURE_MIPMAPS);
    desc.Usage = getUsageFromFlags();
    desc.IsRenderTarget = false;
    desc.Tracked = false;
    boost::intrusive_ptr<ITexture> texture = m_driver->addTexture(key, desc);
    if (!texture) return nullptr;

    // The texture generates its levels unless the file's are used.
    texture->setClientData(nullptr, true, !useFileMipmaps);

    const bool keepClientData = (m_flags & ETCF_KEEP_CLIENT_DATA) != 0;
    // An early commit binds the texture before its data is read. It is left out when client data
    // must be kept or no commit on creation is wanted.
    if (m_driver->queryFeature(EDF_TEXTURE_EARLY_COMMIT) && (m_flags & ETCF_COMMIT_ON_CREATE) && !keepClientData) {
        // Uncompressed formats qualify at once. Compressed ones need a single loaded level, a
        // uniform pitch the driver supports here, or powers of two on all sides: 256 x 128 x 1
        // passes, 100 x 64 x 1 does not.
        const bool early =
            !isPixelFormatCompressed(sourceFormat) || texture->hasFlags(ETXF_LEVEL0_ONLY) ||
            (m_driver->queryFeature(EDF_TEXTURE_EARLY_COMMIT_UNIFORM_PITCH) &&
             texture->getLayout() == ETL_LINEAR_UNIFORM_PITCH) ||
            (isPowerOfTwo(texture->getWidth()) && isPowerOfTwo(texture->getHeight()) && isPowerOfTwo(texture->getDepth()));
        if (early) {
            // The option is off just for this bind and then gets its previous value back, so later
            // commits behave as configured.
            const bool forceCommit = m_driver->getOption(EDO_FORCE_COMMIT_TEXTURE);
            m_driver->setOption(EDO_FORCE_COMMIT_TEXTURE, false);
            texture->bind(false);
            m_driver->setOption(EDO_FORCE_COMMIT_TEXTURE, forceCommit);
        }
    }

    texture->setSubstitute(nullptr);
    if (!loader->loadTextureData(file, texture.get(), fileDesc, false, -1)) {
        os::Log::writef(3, "loading %s: failed to load data", fileName);
        return nullptr;
    }

    // Commits now if the early bind was skipped or did not take effect. A texture already
    // committed is bound again only if the loader left client data that nobody asked to keep.
    if (!texture->hasFlags(ETXF_COMMITTED)) {
        if (m_flags & ETCF_COMMIT_ON_CREATE) texture->bind(!keepClientData);
    } else if (texture->getClientData() && !keepClientData) {
        texture->bind(true);
    }
    texture->setDataLoaded(true);
    return texture;
}

} // namespace zorvik::video
