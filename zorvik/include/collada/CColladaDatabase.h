// A handle on a loaded scene file and the object factory that builds from it: effects into
// material renderers, materials into material instances. Copies share the file (each holds a
// reference); the last handle's release lets the file go.
#pragma once

#include "collada/CResFile.h"
#include "collada/SSceneDocument.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace zorvik::io {
class IReadFile;
}

namespace zorvik::scene {
class ISceneNode;
}

namespace zorvik::video {
class CMaterial;
class CMaterialRenderer;
class IVideoDriver;
} // namespace zorvik::video

namespace zorvik::collada {

class CColladaFactory;

class CColladaDatabase {
public:
    // An empty handle: no file, the default factory.
    CColladaDatabase() = default;
    // The file registered under the path in the resource-file manager, loaded when needed. When
    // it cannot be loaded the handle has no file (isValid is false); the manager logged why.
    // factory null: the default factory.
    explicit CColladaDatabase(const c8* fileName, CColladaFactory* factory = nullptr);
    // The file of an open read file (through the manager's getFromFile, no flags).
    explicit CColladaDatabase(io::IReadFile* file, CColladaFactory* factory = nullptr);
    CColladaDatabase(const boost::intrusive_ptr<CResFile>& file, CColladaFactory* factory = nullptr);

    bool isValid() const { return static_cast<bool>(m_file); }
    const boost::intrusive_ptr<CResFile>& getResFile() const { return m_file; }
    // The factory given at construction, or the default one.
    CColladaFactory* getFactory() const;
    // The name the file was loaded under ("" without a file).
    const c8* getFileName() const;

    u32 getEffectCount() const;
    // Effect i in document order, or null.
    const SEffect* getEffect(u32 index) const;
    // The first effect with the name, or null.
    const SEffect* getEffect(const c8* name) const;
    u32 getMaterialCount() const;
    const SSceneMaterial* getMaterial(u32 index) const;
    u32 getImageCount() const;
    const SSceneImage* getImage(u32 index) const;

    // The material renderer of the named effect, built (or, when a renderer of that name exists,
    // reused) through the factory; a missing effect reaches the factory as no record, which
    // gives the pink wireframe. materialLightCount: lights the materials of the renderer carry
    // themselves (0: every light is a dynamic light). Null without a driver or a file.
    boost::intrusive_ptr<video::CMaterialRenderer> constructEffect(video::IVideoDriver* driver, const c8* effectName,
                                                                   u16 materialLightCount = 0) const;
    // A new material of the index-th material record, built by the factory; null for an index out
    // of range or without a file. node: the scene node the material is made for, or null.
    boost::intrusive_ptr<video::CMaterial> constructMaterial(video::IVideoDriver* driver, u32 materialIndex,
                                                             scene::ISceneNode* node = nullptr) const;

private:
    boost::intrusive_ptr<CResFile> m_file;
    CColladaFactory* m_factory = nullptr;
};

// One (scene file, effect) pair of an effect list; the handle keeps the file loaded.
struct SEffectReference {
    CColladaDatabase Database;
    const SEffect* Effect = nullptr;
};

using CEffectList = std::vector<SEffectReference>;

} // namespace zorvik::collada
