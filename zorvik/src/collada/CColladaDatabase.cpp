/*
 * Gives access to the document of a loaded scene file and has a factory build effects and
 * materials from it. The resource file comes from the resource-file manager, from a direct load or
 * from the caller. It may be null, in which case counts are 0, lookups return null and nothing is
 * constructed.
 */
#include "collada/CColladaDatabase.h"

#include "IReadFile.h"
#include "collada/CColladaFactory.h"
#include "collada/CResFileManager.h"
#include "os.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"

namespace zorvik::collada {

CColladaDatabase::CColladaDatabase(const c8* fileName, CColladaFactory* factory) : m_factory(factory) {
    CResFileManager* manager = CResFileManager::getInstance();
    // Without a manager a file name cannot be resolved, so the database stays without a file.
    if (!manager) {
        os::Log::write("No resource-file manager to load the scene file", fileName ? fileName : "", 3);
        return;
    }
    m_file = manager->get(fileName, true);
}

CColladaDatabase::CColladaDatabase(io::IReadFile* file, CColladaFactory* factory) : m_factory(factory) {
    if (!file) return;
    CResFileManager* manager = CResFileManager::getInstance();
    // An open file can be loaded even without a manager.
    m_file = manager ? manager->getFromFile(file, 0) : CResFile::load(file, file->getFileName(), 0);
}

CColladaDatabase::CColladaDatabase(const boost::intrusive_ptr<CResFile>& file, CColladaFactory* factory)
    : m_file(file), m_factory(factory) {}

// A null factory means the default one, looked up at each call.
CColladaFactory* CColladaDatabase::getFactory() const {
    return m_factory ? m_factory : CColladaFactory::getDefault();
}

const c8* CColladaDatabase::getFileName() const { return m_file ? m_file->getFileName() : ""; }

u32 CColladaDatabase::getEffectCount() const {
    return m_file ? static_cast<u32>(m_file->getDocument().Effects.size()) : 0;
}

const SEffect* CColladaDatabase::getEffect(u32 index) const {
    // With no file the count is 0, so this check also keeps m_file from being dereferenced when
    // null.
    return index < getEffectCount() ? &m_file->getDocument().Effects[index] : nullptr;
}

const SEffect* CColladaDatabase::getEffect(const c8* name) const {
    return m_file ? m_file->getDocument().findEffect(name) : nullptr;
}

u32 CColladaDatabase::getMaterialCount() const {
    return m_file ? static_cast<u32>(m_file->getDocument().Materials.size()) : 0;
}

const SSceneMaterial* CColladaDatabase::getMaterial(u32 index) const {
    return index < getMaterialCount() ? &m_file->getDocument().Materials[index] : nullptr;
}

u32 CColladaDatabase::getImageCount() const {
    return m_file ? static_cast<u32>(m_file->getDocument().Images.size()) : 0;
}

const SSceneImage* CColladaDatabase::getImage(u32 index) const {
    return index < getImageCount() ? &m_file->getDocument().Images[index] : nullptr;
}

boost::intrusive_ptr<video::CMaterialRenderer> CColladaDatabase::constructEffect(video::IVideoDriver* driver,
                                                                                 const c8* effectName,
                                                                                 u16 materialLightCount) const {
    if (!driver || !m_file) return nullptr;
    // The effect may be null when the name is unknown; the factory receives it as it is.
    return getFactory()->createEffect(*this, driver, getEffect(effectName), materialLightCount);
}

boost::intrusive_ptr<video::CMaterial> CColladaDatabase::constructMaterial(video::IVideoDriver* driver,
                                                                           u32 materialIndex,
                                                                           scene::ISceneNode* node) const {
    const SSceneMaterial* material = getMaterial(materialIndex);
    // Unlike an unknown effect name, a bad material index stops here, before the factory is
    // called.
    if (!driver || !material) return nullptr;
    return getFactory()->createMaterial(*this, driver, material, node);
}

} // namespace zorvik::collada
