#include "CFolderReader.h"

#include "CReadFile.h"

namespace zorvik::io {

namespace {

// A disk file opened through a folder archive: its path name is the name relative to the folder.
class CUnZipReadFile : public CReadFile {
public:
    CUnZipReadFile(const char* fullPath, const char* relativeName) : CReadFile(fullPath), m_relativeName(relativeName) {}

    const char* getPathName() const override { return m_relativeName.c_str(); }
    const char* getFileName() const override { return CReadFile::getPathName(); }
    IReadFile* clone(bool keepPosition) override {
        auto* copy = new CUnZipReadFile(m_fileName.c_str(), m_relativeName.c_str());
        if (keepPosition) copy->seek(getPos());
        return copy;
    }

private:
    core::stringc m_relativeName;
};

} // namespace

CFolderReader::CFolderReader(IFileSystem* fileSystem, const char* folder, bool ignoreCase, bool ignorePaths)
    : CZipReader(ignoreCase, ignorePaths), m_fileSystem(fileSystem), m_folder(folder ? folder : "") {
    if (m_folder.empty() || (m_folder.back() != '/' && m_folder.back() != '\\')) m_folder += '/';
}

IReadFile* CFolderReader::openFile(const char* name) {
    if (!name) return nullptr;
    core::stringc path = m_folder + name;
    auto* file = new CUnZipReadFile(path.c_str(), name);
    if (file->isOpen()) return file;
    file->drop();
    return nullptr;
}

s32 CFolderReader::findFile(const char* name) {
    IReadFile* file = openFile(name);
    if (!file) return -1;
    file->drop();
    return 1;
}

} // namespace zorvik::io
