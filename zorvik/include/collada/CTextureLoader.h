// Turning the images a scene file references into textures. The resource-file manager keeps one
// texture loader (the game installs its own); the default one looks the image's file up with
// findOrLoadTexture.
//
// The texture manager is reached through two functions that the texture manager installs
// (setTextureManagerAccess); until then, and for a null manager, no texture is found.
#pragma once

#include "collada/SSceneDocument.h"
#include "zorvikTypes.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::io {
class IFileArchive;
class IReadFile;
} // namespace zorvik::io

namespace zorvik::video {
class CTextureManager;
class ITexture;
} // namespace zorvik::video

namespace zorvik::collada {

class CTextureLoader {
public:
    virtual ~CTextureLoader() = default;
    // The texture for an image of a scene file. directory: the scene file's directory; archive:
    // the archive the scene file came from, or null. A counted reference, or null.
    virtual boost::intrusive_ptr<video::ITexture> getTexture(const c8* directory, io::IFileArchive* archive,
                                                             video::CTextureManager* textureManager,
                                                             const SSceneImage& image);
};

// Asks the texture manager for directory + "/" + fileName, then for fileName alone; when both
// fail and an archive is given, reads the file's bytes from the archive and has the texture
// manager load the texture from them in memory. registeredName (or null) is the name under which
// the texture manager looks the texture up and keeps it.
boost::intrusive_ptr<video::ITexture> findOrLoadTexture(const c8* directory, io::IFileArchive* archive,
                                                        video::CTextureManager* textureManager, const c8* fileName,
                                                        const c8* registeredName);

// The two texture-manager operations the lookup needs.
struct STextureManagerAccess {
    // The texture of the file name (found among the loaded ones or loaded by name), or null.
    boost::intrusive_ptr<video::ITexture> (*GetTexture)(video::CTextureManager* manager, const c8* fileName,
                                                        const c8* registeredName) = nullptr;
    // The texture loaded from an open file (a memory file named after the image), or null.
    boost::intrusive_ptr<video::ITexture> (*LoadTexture)(video::CTextureManager* manager, io::IReadFile* file,
                                                         const c8* registeredName) = nullptr;
};

void setTextureManagerAccess(const STextureManagerAccess& access);
STextureManagerAccess getTextureManagerAccess();

} // namespace zorvik::collada
