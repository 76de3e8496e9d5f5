// The scene side of the database: content accessors, scene and animator construction, animation
// channel and clip lookups.
#include "collada/CCameraSceneNode.h"
#include "collada/CColladaDatabase.h"
#include "collada/CColladaFactory.h"
#include "collada/CLightSceneNode.h"
#include "collada/CMeshSceneNode.h"
#include "collada/CResFileManager.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneNodeAnimator.h"
#include "collada/IParticleSceneNode.h"
#include "os.h"
#include "scene/IMesh.h"

#include <cstring>

namespace zorvik::collada {

namespace {

// Bounds-checked element access that returns null past the end. The pointer refers into the
// vector, so it holds only as long as the document keeps that list unchanged.
template <typename T>
const T* at(const std::vector<T>& list, u32 index) {
    return index < list.size() ? &list[index] : nullptr;
}

// Stands in for the document of a database without a file. Being static, it outlives the
// references and pointers the accessors return.
const SSceneDocument& emptyDocument() {
    static const SSceneDocument document;
    return document;
}

// Records which document node a scene node was built from, with its index in the node list. The
// four classes are unrelated as far as this lookup goes, so each is tried in turn and the first
// match takes the record. A node of another class is left as it is.
void assignSource(scene::ISceneNode* node, const SSceneNodeRecord& record, s32 index) {
    if (auto* n = dynamic_cast<CSceneNode*>(node))
        n->Source.assign(record, index);
    else if (auto* m = dynamic_cast<CMeshSceneNode*>(node))
        m->Source.assign(record, index);
    else if (auto* c = dynamic_cast<CCameraSceneNode*>(node))
        c->Source.assign(record, index);
    else if (auto* l = dynamic_cast<CLightSceneNode*>(node))
        l->Source.assign(record, index);
}

// Lets the accessors below work without a null check: with no file they see empty lists, so counts
// are 0 and lookups return null.
const SSceneDocument& documentOf(const CColladaDatabase& database) {
    return database.getResFile() ? database.getResFile()->getDocument() : emptyDocument();
}

} // namespace

u32 CColladaDatabase::getGeometryCount() const { return static_cast<u32>(documentOf(*this).Geometries.size()); }
const scene::SSceneFileGeometry* CColladaDatabase::getGeometry(u32 index) const { return at(documentOf(*this).Geometries, index); }
u32 CColladaDatabase::getMeshCount() const { return static_cast<u32>(documentOf(*this).Meshes.size()); }
const SSceneMesh* CColladaDatabase::getMesh(u32 index) const { return at(documentOf(*this).Meshes, index); }

// Linear search; when names repeat, the first mesh in document order wins.
const SSceneMesh* CColladaDatabase::getMesh(const c8* name) const {
    if (!name) return nullptr;
    for (const SSceneMesh& mesh : documentOf(*this).Meshes)
        if (mesh.Name == name) return &mesh;
    return nullptr;
}

u32 CColladaDatabase::getNodeCount() const { return static_cast<u32>(documentOf(*this).Nodes.size()); }
const SSceneNodeRecord* CColladaDatabase::getNode(u32 index) const { return at(documentOf(*this).Nodes, index); }
const SSceneCamera* CColladaDatabase::getCamera(u32 index) const { return at(documentOf(*this).Cameras, index); }
const SSceneLight* CColladaDatabase::getLight(u32 index) const { return at(documentOf(*this).Lights, index); }
u32 CColladaDatabase::getMorpherCount() const { return static_cast<u32>(documentOf(*this).Morphers.size()); }
const SSceneMorpher* CColladaDatabase::getMorpher(u32 index) const { return at(documentOf(*this).Morphers, index); }

// The scene gets one named entry per morpher, so an entry is looked up by the morpher's name.
const SSceneMorpher* CColladaDatabase::findNamedEntry(const c8* name) const {
    if (!name) return nullptr;
    for (const SSceneMorpher& morpher : documentOf(*this).Morphers)
        if (morpher.Name == name) return &morpher;
    return nullptr;
}

u32 CColladaDatabase::getAnimationChannelCount() const { return static_cast<u32>(documentOf(*this).Channels.size()); }
const SAnimationChannel* CColladaDatabase::getAnimationChannel(u32 index) const { return at(documentOf(*this).Channels, index); }

// Returns the first channel that drives the given target with the given type. A subIndex of 255
// accepts any sub-index, while 2 accepts only channels whose SubIndex is 2.
const SAnimationChannel* CColladaDatabase::findAnimationChannel(const c8* target, u32 type, u8 subIndex) const {
    if (!target) return nullptr;
    for (const SAnimationChannel& c : documentOf(*this).Channels) {
        if (c.Target != target) continue;
        // EATT_ANY_TEXTURE_TRANSFORM is a wildcard tested as a range, so the texture transform
        // types must stay consecutive in the enumeration, from EATT_TEXTURE_OFFSET_U to
        // EATT_TEXTURE_SCALE_V.
        const bool typeMatches = type == EATT_ANY_TEXTURE_TRANSFORM
                                     ? c.Type >= EATT_TEXTURE_OFFSET_U && c.Type <= EATT_TEXTURE_SCALE_V
                                     : c.Type == type;
        if (typeMatches && (subIndex == 255 || c.SubIndex == subIndex)) return &c;
    }
    return nullptr;
}

// Searches by the channel's own name, not by the target it drives.
const SAnimationChannel* CColladaDatabase::findAnimationChannel(const c8* channelName) const {
    if (!channelName) return nullptr;
    for (const SAnimationChannel& c : documentOf(*this).Channels)
        if (c.Name == channelName) return &c;
    return nullptr;
}

// Same type matching as the lookup by sub-index, but the channel is told apart by its parameter
// name. There is no wildcard for the parameter: null finds nothing.
const SAnimationChannel* CColladaDatabase::findAnimationChannelByParameter(const c8* target, u32 type,
                                                                           const c8* parameter) const {
    if (!target || !parameter) return nullptr;
    for (const SAnimationChannel& c : documentOf(*this).Channels) {
        const bool typeMatches = type == EATT_ANY_TEXTURE_TRANSFORM
                                     ? c.Type >= EATT_TEXTURE_OFFSET_U && c.Type <= EATT_TEXTURE_SCALE_V
                                     : c.Type == type;
        if (typeMatches && c.Target == target && c.Parameter == parameter) return &c;
    }
    return nullptr;
}

u32 CColladaDatabase::getAnimationClipCount() const { return static_cast<u32>(documentOf(*this).Clips.size()); }
const SAnimationClipRecord* CColladaDatabase::getAnimationClip(u32 index) const { return at(documentOf(*this).Clips, index); }
// Can return a reference even without a file, because it then refers to the clip in the static
// empty document.
const SAnimationClipRecord& CColladaDatabase::getDefaultClip() const { return documentOf(*this).DefaultClip; }
u32 CColladaDatabase::getAnimationLibrary() const { return documentOf(*this).AnimationLibrary; }

// Builds a single mesh outside any scene, hence the null root. Each call asks the factory again,
// whereas buildScene shares one mesh among the nodes that use it.
boost::intrusive_ptr<scene::IMesh> CColladaDatabase::constructMesh(video::IVideoDriver* driver, u32 meshIndex) const {
    const SSceneMesh* mesh = getMesh(meshIndex);
    if (!mesh || !driver) return nullptr;
    return getFactory()->createMesh(*this, driver, *mesh, nullptr);
}

// Builds the node tree in passes: named entries, then nodes in document order, then links between
// particles and forces, then the list of animated nodes. The later passes look nodes up through
// the root, so they need the complete tree. Returns null without a file or when the factory makes
// no root; a single node that fails does not stop the rest.
boost::intrusive_ptr<CRootSceneNode> CColladaDatabase::buildScene(video::IVideoDriver* driver) const {
    if (!m_file) return nullptr;
    const SSceneDocument& doc = m_file->getDocument();
    CColladaFactory* factory = getFactory();
    // The false argument makes the pointer take over the reference the factory returned instead of
    // adding another.
    boost::intrusive_ptr<CRootSceneNode> root(factory->createRootSceneNode(*this), false);
    if (!root) return nullptr;
    root->setName(m_file->getFileName());

    // Named entries: one per morpher, its elements the target weights.
    for (const SSceneMorpher& morpher : doc.Morphers) {
        SNamedEntry& entry = root->addNamedEntry(morpher.Name.c_str());
        // Starts from an empty list so that element i belongs to target i.
        entry.Elements.clear();
        // Targets beyond the end of the weight list start at 0: with three targets and two
        // weights, the third gets 0.
        for (size_t i = 0; i < morpher.Targets.size(); ++i)
            entry.Elements.push_back({i < morpher.Weights.size() ? morpher.Weights[i] : 0.f, morpher.Targets[i]});
    }

    // Runs parallel to doc.Nodes, so a record's Parent index finds the node built for it. Null
    // marks a record that is not built, or not yet.
    std::vector<scene::ISceneNode*> built(doc.Nodes.size(), nullptr);
    // One slot per document mesh, filled on first use, so nodes with the same Payload share one
    // mesh object. A failed build leaves the slot empty and is tried again by the next node that
    // needs it.
    std::vector<boost::intrusive_ptr<scene::IMesh>> meshes(doc.Meshes.size());
    for (u32 i = 0; i < doc.Nodes.size(); ++i) {
        const SSceneNodeRecord& record = doc.Nodes[i];
        // A negative Parent attaches the node to the root. Parents must come before their children
        // in the document, because a parent later in the list is still null here and the child
        // would be skipped.
        scene::ISceneNode* parent = record.Parent < 0 ? root.get() : built[static_cast<u32>(record.Parent)];
        // A skipped parent skips its subtree.
        if (!parent) continue;
        scene::ISceneNode* node = nullptr;
        // Kind decides which document list Payload indexes. The index is used unchecked, so the
        // document must hold a valid one for each of these kinds.
        switch (record.Kind) {
        case ESNK_MESH: {
            boost::intrusive_ptr<scene::IMesh>& mesh = meshes[static_cast<u32>(record.Payload)];
            if (!mesh) mesh = factory->createMesh(*this, driver, doc.Meshes[static_cast<u32>(record.Payload)], root.get());
            if (!mesh)
                os::Log::write("Scene mesh could not be built; the node stays empty", record.Name.c_str(), 2);
            node = factory->createMeshSceneNode(*this, driver, record, mesh);
            break;
        }
        case ESNK_CAMERA:
            node = factory->createCameraSceneNode(*this, record, doc.Cameras[static_cast<u32>(record.Payload)]);
            break;
        case ESNK_LIGHT:
            node = factory->createLightSceneNode(*this, record, doc.Lights[static_cast<u32>(record.Payload)]);
            break;
        case ESNK_SPRITE:
            node = factory->createSpinningSpriteSceneNode(*this, driver, record,
                                                          doc.Sprites[static_cast<u32>(record.Payload)]);
            break;
        case ESNK_EMITTER: {
            const SSceneEmitter& emitter = doc.Emitters[static_cast<u32>(record.Payload)];
            // Any family other than ESEF_COLLADA gets the general particle system.
            node = emitter.Family == ESEF_COLLADA
                       ? factory->createColladaParticleSystemSceneNode(*this, driver, record, emitter, root.get())
                       : factory->createParticleSystemSceneNode(*this, driver, record, emitter, root.get());
            break;
        }
        case ESNK_FORCE: {
            const SSceneForce& force = doc.Forces[static_cast<u32>(record.Payload)];
            // A force that is neither wind nor deflector is built as gravity.
            node = force.Kind == ESFK_WIND        ? factory->createWindForceSceneNode(*this, record, force)
                   : force.Kind == ESFK_DEFLECTOR ? factory->createDeflectorForceSceneNode(*this, record, force)
                                                  : factory->createGravityForceSceneNode(*this, record, force);
            break;
        }
        default: node = factory->createSceneNode(*this, record); break;
        }
        // The slot in built stays null, so the children of this record are skipped as well.
        if (!node) continue;
        node->setName(record.Name.c_str());
        assignSource(node, record, static_cast<s32>(i));
        node->setPosition(core::vector3df(record.Translation[0], record.Translation[1], record.Translation[2]));
        core::quaternion rotation(record.Rotation[0], record.Rotation[1], record.Rotation[2], record.Rotation[3]);
        // The stored rotation need not have unit length, and a rotation taken from a quaternion
        // that is not normalized would be distorted.
        rotation.normalize();
        node->setRotation(rotation);
        node->setScale(core::vector3df(record.Scale[0], record.Scale[1], record.Scale[2]));
        if (!record.Visible) node->setVisible(false);
        parent->addChild(node);
        // Gives up the creation reference. The parent now keeps the node alive, which is why built
        // can hold plain pointers.
        node->drop();
        built[i] = node;
        // Comes last, when the node has its source record, its transform and its place under the
        // root.
        if (auto* particles = dynamic_cast<IParticleSceneNode*>(node)) particles->bindAnimationTracks();
    }

    // Every force node exists now and has its world matrix (a deflector keeps the one it is
    // attached with): the particle nodes attach to the ones they name.
    root->updateAbsolutePosition(true);
    const std::vector<scene::ISceneNode*> particleNodes = root->getParticleNodes();
    for (scene::ISceneNode* node : particleNodes)
        if (auto* particles = dynamic_cast<IParticleSceneNode*>(node)) particles->linkForces(root.get());

    // Nodes whose value a channel drives.
    for (const SAnimationChannel& channel : doc.Channels) {
        if (channel.Type != EATT_ANIMATED_VALUE) continue;
        // Targets that are not found, or that are not a CSceneNode, are passed over. The search
        // goes by UID, not by the name set above.
        if (auto* node = dynamic_cast<CSceneNode*>(root->getSceneNodeFromUID(channel.Target.c_str())))
            root->addAnimatedNode(node);
    }
    // Brings the world transforms up to date once more after linking, so the caller receives a
    // current tree.
    root->updateAbsolutePosition(true);
    return root;
}

// A document without channels has nothing to animate and gives null, which callers must treat as a
// normal result. The false argument takes over the reference from new, so the count is not raised
// twice.
boost::intrusive_ptr<CSceneNodeAnimator> CColladaDatabase::buildAnimator() const {
    if (getAnimationChannelCount() == 0) return nullptr;
    return boost::intrusive_ptr<CSceneNodeAnimator>(new CSceneNodeAnimator(*this), false);
}

boost::intrusive_ptr<CRootSceneNode> CColladaDatabase::constructScene(
    video::IVideoDriver* driver, boost::intrusive_ptr<CSceneNodeAnimator>* animator) const {
    // Cleared first, so the caller does not keep an old animator when the build fails or the scene
    // has no animation.
    if (animator) *animator = nullptr;
    boost::intrusive_ptr<CRootSceneNode> root = buildScene(driver);
    if (!root) return nullptr;
    if (boost::intrusive_ptr<CSceneNodeAnimator> built = buildAnimator()) {
        // The animator is attached to the root and also handed out on request, so the caller can
        // control playback without searching the tree for it.
        root->addAnimator(built.get());
        if (animator) *animator = built;
    }
    return root;
}

// Loads a file and builds its scene in one call, using a temporary database. Returns null when the
// file cannot be loaded or the scene cannot be built.
boost::intrusive_ptr<CRootSceneNode> CColladaDatabase::constructScene(const c8* fileName, video::IVideoDriver* driver,
                                                                      boost::intrusive_ptr<CSceneNodeAnimator>* animator,
                                                                      CColladaFactory* factory, u8 loadFlags) {
    if (animator) *animator = nullptr;
    CResFileManager* manager = CResFileManager::getInstance();
    // The load flags belong to the shared manager, so they are changed only while the constructor
    // loads the file. They are restored before the validity check, so a failed load puts them back
    // too.
    const u8 savedFlags = manager ? manager->getLoadFlags() : 0;
    if (manager) manager->setLoadFlags(loadFlags);
    CColladaDatabase database(fileName, factory);
    if (manager) manager->setLoadFlags(savedFlags);
    if (!database.isValid()) return nullptr;
    return database.constructScene(driver, animator);
}

} // namespace zorvik::collada
