/*
 * Creates scene nodes with default settings from either a numeric type or a type name. The
 * constructor copies a static table of kinds into m_types, which serves the name lookup and the
 * enumeration of creatable types. Creation itself goes through the switch in createNode, so a new
 * kind needs both a table row and a case there. Name lookup resolves to a type first and then
 * takes the same path as numeric creation, which attaches the finished node to a parent if one is
 * given. The driver and collision manager are fetched through the manager link at the time of
 * creation.
 */
#include "scene/CDefaultSceneNodeFactory.h"

#include "IFileSystem.h"
#include "dimension2d.h"
#include "gui/ICursorControl.h"
#include "scene/CAnimatedMeshSceneNode.h"
#include "scene/CBillboardSceneNode.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CDummyTransformationSceneNode.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CLightSceneNode.h"
#include "scene/CMesh.h"
#include "scene/CMeshSceneNode.h"
#include "scene/CParticleSystemSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/CSceneNodeAnimatorCameraFPS.h"
#include "scene/CSceneNodeAnimatorCameraMaya.h"
#include "scene/CShapeMeshBuilder.h"
#include "scene/CSkyBoxSceneNode.h"
#include "scene/CTerrainSceneNode.h"
#include "scene/CTextSceneNode.h"
#include "video/ITexture.h"

#include <cstring>

namespace zorvik::scene {

namespace {

// Kinds that no node class reports as its own type.
constexpr u32 kTypeCube = makeSceneNodeType('c', 'u', 'b', 'e');
constexpr u32 kTypeSphere = makeSceneNodeType('s', 'p', 'h', 'r');
constexpr u32 kTypeShadowVolume = makeSceneNodeType('s', 'h', 'd', 'w');
constexpr u32 kTypeCameraMaya = makeSceneNodeType('c', 'a', 'm', 'M');
constexpr u32 kTypeCameraFPS = makeSceneNodeType('c', 'a', 'm', 'F');

struct SKind {
    u32 Type;
    const c8* Name;
};

// The order of the rows is the index order that getCreatableType and getCreatableTypeNameByIndex
// expose. Names are matched by case, so "billBoard" is found while "billboard" is not.
constexpr SKind kKinds[] = {
    {kTypeCube, "cube"},
    {kTypeSphere, "sphere"},
    {ESNT_TEXT, "text"},
    {ESNT_TERRAIN, "terrain"},
    {ESNT_SKY_BOX, "skyBox"},
    {kTypeShadowVolume, "shadowVolume"},
    {ESNT_MESH, "mesh"},
    {ESNT_LIGHT, "light"},
    {ESNT_EMPTY, "empty"},
    {ESNT_DUMMY_TRANSFORMATION, "dummyTransformation"},
    {ESNT_CAMERA, "camera"},
    {ESNT_BILLBOARD, "billBoard"},
    {ESNT_ANIMATED_MESH, "animatedMesh"},
    {ESNT_PARTICLE_SYSTEM, "particleSystem"},
    {kTypeCameraMaya, "cameraMaya"},
    {kTypeCameraFPS, "cameraFPS"},
};

const core::vector3df kOrigin(0.f, 0.f, 0.f);
const core::vector3df kUnitScale(1.f, 1.f, 1.f);
const core::quaternion kIdentity(0.f, 0.f, 0.f, 1.f);
// The colour word 0xFFFFFFFF.
const video::SColor kWhite(255, 255, 255, 255);

} // namespace

CDefaultSceneNodeFactory::CDefaultSceneNodeFactory(CSceneManager* manager, gui::ICursorControl* cursorControl,
                                                   io::IFileSystem* fileSystem)
    : m_managerLink(manager ? manager->getLink() : nullptr), m_cursorControl(cursorControl),
      m_fileSystem(fileSystem) {
    // This reference is held by hand and given back in the destructor; the two calls must stay
    // paired.
    if (m_fileSystem) m_fileSystem->grab();
    m_types.reserve(sizeof(kKinds) / sizeof(kKinds[0]));
    for (const SKind& kind : kKinds) m_types.push_back(SType{kind.Type, core::stringc(kind.Name)});
}

CDefaultSceneNodeFactory::~CDefaultSceneNodeFactory() {
    if (m_fileSystem) m_fileSystem->drop();
}

// The manager is looked up through the link on each call instead of being stored, and the result
// can be null, so callers have to test it.
CSceneManager* CDefaultSceneNodeFactory::getManager() const {
    return m_managerLink ? m_managerLink->Manager : nullptr;
}

// Returns a new node whose first reference belongs to the caller, or null for a type without a
// case. The nodes that take an id here get -1. With no manager the driver is null too, and the
// cases still run with it.
ISceneNode* CDefaultSceneNodeFactory::createNode(u32 type) {
    CSceneManager* manager = getManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;

    switch (type) {
    case kTypeCube: {
        boost::intrusive_ptr<CMesh> mesh = CShapeMeshBuilder::buildCube(CShapeMeshBuilder::DefaultAttributeMask, driver, 1.f);
        return new CMeshSceneNode(mesh, -1, kOrigin, kIdentity, kUnitScale);
    }
    case kTypeSphere: {
        boost::intrusive_ptr<CMesh> mesh =
            CShapeMeshBuilder::buildSphere(CShapeMeshBuilder::DefaultAttributeMask, driver, 5.f, 16, 16);
        return new CMeshSceneNode(mesh, -1, kOrigin, kIdentity, kUnitScale);
    }
    case ESNT_TEXT:
        return new CTextSceneNode(-1, nullptr, manager ? manager->CollisionManager : nullptr, kOrigin, L"example",
                                  video::SColor::fromRGBA(0x64FFFFFFu));
    case ESNT_TERRAIN:
        // The temporary smart pointer takes a reference of its own and releases it after the call,
        // so the one this factory holds by hand is not used up.
        return new CTerrainSceneNode(boost::intrusive_ptr<io::IFileSystem>(m_fileSystem), -1, 4, 17, 17, kOrigin,
                                     kIdentity, kUnitScale);
    case ESNT_SKY_BOX:
        return new CSkyBoxSceneNode(driver, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1);
    case ESNT_MESH:
        // The node starts without a mesh; the cube and sphere cases above build the same class
        // around a finished one.
        return new CMeshSceneNode(nullptr, -1, kOrigin, kIdentity, kUnitScale);
    case ESNT_LIGHT:
        return new CLightSceneNode();
    case ESNT_EMPTY:
        return new CEmptySceneNode(-1);
    case ESNT_DUMMY_TRANSFORMATION:
        return new CDummyTransformationSceneNode(-1);
    case ESNT_BILLBOARD:
        return new CBillboardSceneNode(driver, -1, kOrigin, core::dimension2df(0.f, 0.f), kWhite, kWhite);
    case ESNT_ANIMATED_MESH:
        return new CAnimatedMeshSceneNode(nullptr, -1, kOrigin, kIdentity, kUnitScale);
    case ESNT_PARTICLE_SYSTEM:
        return new CParticleSystemSceneNode(true, -1, kOrigin, kOrigin, kUnitScale);
    // All three kinds yield the same camera class and differ just in the animator attached;
    // ESNT_CAMERA leaves the animator null.
    case ESNT_CAMERA:
    case kTypeCameraMaya:
    case kTypeCameraFPS: {
        CCameraSceneNode* camera = new CCameraSceneNode(-1, kOrigin, core::vector3df(0.f, 0.f, 100.f), false);
        ISceneNodeAnimator* animator = nullptr;
        if (type == kTypeCameraMaya)
            animator = new CSceneNodeAnimatorCameraMaya(m_cursorControl, -1500.f, 200.f, 1500.f);
        else if (type == kTypeCameraFPS)
            animator = new CSceneNodeAnimatorCameraFPS(m_cursorControl, 100.f, 500.f, 0.f, nullptr, 0, false);
        if (animator) {
            camera->addAnimator(animator);
            // Gives up the reference obtained from new, so that the camera's hold on the animator
            // is the one that keeps it alive.
            animator->drop();
        }
        // Creating a camera has a side effect: it becomes the manager's active camera at once,
        // before createSceneNode has attached it to a parent.
        if (manager) manager->setActiveCamera(camera);
        return camera;
    }
    default:
        // 'shdw' is listed but has nothing to create.
        return nullptr;
    }
}

// Ownership of the result depends on parent. With a parent, the creation reference is dropped
// after addChild and the caller gets a borrowed pointer; without one, the caller holds that
// reference and must drop it.
ISceneNode* CDefaultSceneNodeFactory::createSceneNode(u32 type, ISceneNode* parent) {
    ISceneNode* node = createNode(type);
    if (node && parent) {
        parent->addChild(node);
        node->drop();
    }
    return node;
}

ISceneNode* CDefaultSceneNodeFactory::createSceneNode(const c8* typeName, ISceneNode* parent) {
    // Stays in force for a null or unmatched name. ESNT_UNKNOWN has no case in createNode, so such
    // a request ends in a null result.
    u32 type = ESNT_UNKNOWN;
    if (typeName) {
        for (const SType& entry : m_types) {
            if (std::strcmp(entry.Name.c_str(), typeName) == 0) {
                type = entry.Type;
                break;
            }
        }
    }
    return createSceneNode(type, parent);
}

u32 CDefaultSceneNodeFactory::getCreatableTypeCount() const { return static_cast<u32>(m_types.size()); }

u32 CDefaultSceneNodeFactory::getCreatableType(u32 index) const {
    // An index past the end gives ESNT_UNKNOWN instead of reading outside the list.
    return index < m_types.size() ? m_types[index].Type : static_cast<u32>(ESNT_UNKNOWN);
}

const c8* CDefaultSceneNodeFactory::getCreatableTypeNameByIndex(u32 index) const {
    // The text belongs to the entry in m_types, so the pointer must not be used after the factory
    // is gone.
    return index < m_types.size() ? m_types[index].Name.c_str() : nullptr;
}

const c8* CDefaultSceneNodeFactory::getCreatableTypeName(u32 type) const {
    for (const SType& entry : m_types)
        if (entry.Type == type) return entry.Name.c_str();
    return nullptr;
}

} // namespace zorvik::scene
