// A loaded scene file: its bytes, the document read from them, and the name it is registered
// under in the resource-file manager. The last release unregisters it.
#pragma once

#include "IReferenceCounted.h"
#include "collada/SSceneDocument.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace zorvik::io {
class IFileArchive;
class IReadFile;
} // namespace zorvik::io

namespace zorvik::video {
class CTextureManager;
class ITexture;
} // namespace zorvik::video

namespace zorvik::collada {

class CResFileManager;

class CResFile : public IReferenceCounted {
public:
    // Reads the whole file from its start and the document from it; null, after one error line,
    // when the file cannot be read or is refused. name: the registration name; loadFlags: the flags
    // the file was loaded with.
    static boost::intrusive_ptr<CResFile> load(io::IReadFile* file, const c8* name, u8 loadFlags);
    // The same over bytes in memory (copied).
    static boost::intrusive_ptr<CResFile> loadFromMemory(const void* data, u64 size, const c8* name, u8 loadFlags);

    const SSceneDocument& getDocument() const { return m_document; }
    // The name the file was loaded under.
    const c8* getFileName() const { return m_name.c_str(); }
    // The file name's directory ("." when it has none).
    const c8* getDirectory() const { return m_directory.c_str(); }
    u8 getLoadFlags() const { return m_loadFlags; }
    const std::vector<u8>& getBytes() const { return m_bytes; }

    // The archive the file came from, for the texture loader; null when loaded from elsewhere.
    io::IFileArchive* getArchive() const { return m_archive; }
    // Holds a reference to the archive.
    void setArchive(io::IFileArchive* archive);

    // The texture of image i through the resource-file manager's texture loader; null for an
    // index out of range or when none is found.
    boost::intrusive_ptr<video::ITexture> getTexture(u32 image, video::CTextureManager* textureManager) const;

    // The manager that registered the file (null when none or when it is gone).
    CResFileManager* getManager() const { return m_manager; }

protected:
    void onLastReference() override;

private:
    friend class CResFileManager;
    CResFile() = default;
    ~CResFile() override;
    static boost::intrusive_ptr<CResFile> parse(std::vector<u8>&& bytes, const c8* name, u8 loadFlags);

    std::vector<u8> m_bytes;
    SSceneDocument m_document;
    core::stringc m_name;
    core::stringc m_directory;
    // Key under which the manager holds the file; empty when not registered.
    core::stringc m_key;
    CResFileManager* m_manager = nullptr;
    io::IFileArchive* m_archive = nullptr;
    u8 m_loadFlags = 0;
};

} // namespace zorvik::collada
