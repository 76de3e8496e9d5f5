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
class IMesh;
class ISceneNode;
} // namespace zorvik::scene

namespace zorvik::video {
class CMaterial;
class CMaterialRenderer;
class IVideoDriver;
} // namespace zorvik::video

namespace zorvik::collada {

class CColladaFactory;
class CRootSceneNode;
class CSceneNodeAnimator;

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

    // Scene content of the file.
    u32 getGeometryCount() const;
    const scene::SSceneFileGeometry* getGeometry(u32 index) const;
    u32 getMeshCount() const;
    const SSceneMesh* getMesh(u32 index) const;
    // The first mesh with the name, or null.
    const SSceneMesh* getMesh(const c8* name) const;
    u32 getNodeCount() const;
    const SSceneNodeRecord* getNode(u32 index) const;
    const SSceneCamera* getCamera(u32 index) const;
    const SSceneLight* getLight(u32 index) const;
    u32 getMorpherCount() const;
    const SSceneMorpher* getMorpher(u32 index) const;
    // The morpher (named entry) with exactly that name, or null.
    const SSceneMorpher* findNamedEntry(const c8* name) const;

    // Builds the file's node tree through the factory: a root node (count 1, for the caller)
    // holding the nodes in file order under their parents. Null without a file.
    boost::intrusive_ptr<CRootSceneNode> buildScene(video::IVideoDriver* driver) const;
    // The animator that plays the file's channels (count 1, for the caller); null when the file
    // has no channels.
    boost::intrusive_ptr<CSceneNodeAnimator> buildAnimator() const;
    // The mesh of the index-th mesh record, built by the factory; null out of range.
    boost::intrusive_ptr<scene::IMesh> constructMesh(video::IVideoDriver* driver, u32 meshIndex) const;

    // Loads the file through the resource-file manager and builds its scene with the factory (the
    // default one when null). The animator, when asked for and the file has channels, is added to
    // the root and handed out (count 1). Null when the file does not load (the manager logged
    // why). loadFlags: the manager's load-flag byte while the file loads.
    static boost::intrusive_ptr<CRootSceneNode> constructScene(const c8* fileName, video::IVideoDriver* driver,
                                                               boost::intrusive_ptr<CSceneNodeAnimator>* animator = nullptr,
                                                               CColladaFactory* factory = nullptr, u8 loadFlags = 0);
    // The same with this handle's file and factory.
    boost::intrusive_ptr<CRootSceneNode> constructScene(video::IVideoDriver* driver,
                                                        boost::intrusive_ptr<CSceneNodeAnimator>* animator = nullptr) const;

    // Animation.
    u32 getAnimationChannelCount() const;
    const SAnimationChannel* getAnimationChannel(u32 index) const;
    // The first channel of the target (exact name) and type whose sub-index is subIndex (255: any);
    // type EATT_ANY_TEXTURE_TRANSFORM matches types 105 to 109. Null when none.
    const SAnimationChannel* findAnimationChannel(const c8* target, u32 type, u8 subIndex = 255) const;
    // The channel of exactly that name, or null.
    const SAnimationChannel* findAnimationChannel(const c8* channelName) const;
    const SAnimationChannel* findAnimationChannelByParameter(const c8* target, u32 type, const c8* parameter) const;
    u32 getAnimationClipCount() const;
    // Clip i, or null out of range.
    const SAnimationClipRecord* getAnimationClip(u32 index) const;
    // The record used when the file lists no clips (empty without a file).
    const SAnimationClipRecord& getDefaultClip() const;
    // Non-zero when the document carries animation channels of its own.
    u32 getAnimationLibrary() const;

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
