/*
 * Helpers that change visibility, materials and textures across scene subtrees, and that create
 * debug shapes, plain coloured materials and textures. The subtree edits mostly go through
 * forSubtree, with meshOf deciding which nodes have a mesh to edit. The creating functions reach
 * the driver through the global scene manager and return null when a manager they need is absent.
 * Loading or adding a texture switches the driver's mipmap option, which is shared state, for just
 * that call.
 */
#include "SceneUtilities.h"

#include "GameSceneManager.h"

#include "scene/IMesh.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ISceneNode.h"
#include "video/CMaterialRendererManager.h"
#include "video/CTextureManager.h"
#include "video/EShaderParameterTypes.h"
#include "video/IVideoDriver.h"

#include <cmath>
#include <cstring>

using namespace zorvik;
using namespace zorvik::scene;
using namespace zorvik::video;

namespace {

constexpr u32 kMeshType = makeSceneNodeType('m', 'e', 's', 'h');
constexpr u32 kColladaMeshType = makeSceneNodeType('d', 'a', 'e', 'm');
constexpr u32 kSkinnedMeshType = makeSceneNodeType('d', 'a', 'e', 's');
constexpr u32 kLightType = makeSceneNodeType('l', 'g', 'h', 't');

// The mesh of a mesh node; null for other nodes.
IMesh* meshOf(ISceneNode* node) {
    // The type code is tested before the cast, so a mesh node class with a type code of its own,
    // such as ReflectionPlaneNode, counts as having no mesh here. The returned pointer holds no
    // reference; use it only while the node keeps its mesh.
    const u32 type = node->getType();
    if (type != kMeshType && type != kColladaMeshType && type != kSkinnedMeshType) return nullptr;
    auto* meshNode = dynamic_cast<IMeshSceneNode*>(node);
    return meshNode ? meshNode->getMesh().get() : nullptr;
}

// Calls visit on the node and every node below it, depth first.
template <class Visit>
void forSubtree(ISceneNode* node, Visit visit) {
    // The loop steps on from a child after visiting it, so visit must not detach nodes.
    // RemoveLightSceneNodes walks the children itself for that reason.
    if (!node) return;
    visit(node);
    for (ISceneNode* child : node->getChildren()) forSubtree(child, visit);
}

// Gives InvalidId when there is no material or renderer, so callers test the id once instead of
// each pointer.
u16 textureParameter(const CMaterial* material) {
    if (!material || !material->getRenderer()) return IVideoDriver::InvalidId;
    return material->getRenderer()->getParameterIDBySemantic(ESPT_TEXTURE);
}

IVideoDriver* gameDriver() {
    GameSceneManager* manager = GetGameSceneManager();
    return manager ? manager->Driver : nullptr;
}

// Sets the driver's mipmap option for a scope and puts it back.
struct SMipmapOptionScope {
    // The driver must not be null, as it is read at once. Both users make sure of that by getting
    // a texture manager from it first.
    SMipmapOptionScope(IVideoDriver* driver, bool mipmaps)
        : Driver(driver), Saved(driver->getOption(EDO_TEXTURE_MIPMAPS)) {
        if (Saved != mipmaps) Driver->setOption(EDO_TEXTURE_MIPMAPS, mipmaps);
    }
    ~SMipmapOptionScope() {
        if (Driver->getOption(EDO_TEXTURE_MIPMAPS) != Saved) Driver->setOption(EDO_TEXTURE_MIPMAPS, Saved);
    }
    IVideoDriver* Driver;
    bool Saved;
};

// A debug shape of the named kind under parent, its mesh buffer 0 coloured.
ISceneNode* addColouredShape(const char* kind, ISceneNode* parent, const float* colour) {
    // A null parent puts the shape under the scene's root.
    GameSceneManager* manager = GetGameSceneManager();
    if (!manager) return nullptr;
    ISceneNode* node = manager->addSceneNode(kind, parent ? parent : manager->getRootSceneNode());
    if (!node) return nullptr;
    if (IMesh* mesh = meshOf(node))
        if (mesh->getMeshBufferCount() > 0) mesh->setMaterial(0, CreateColorMaterial(colour), nullptr);
    return node;
}

} // namespace

void SetVisibleRecursive(bool visible, ISceneNode* node) {
    forSubtree(node, [visible](ISceneNode* n) { n->setVisible(visible); });
}

void RemoveLightSceneNodes(ISceneNode* node) {
    if (!node) return;
    ISceneNode* child = node->getChildren().front();
    while (child) {
        // Taken before the child may leave the list.
        ISceneNode* next = child->getNextSibling();
        // Children are handled before their parent, so nested lights are detached first. The node
        // passed in stays even if it is a light itself.
        RemoveLightSceneNodes(child);
        if (child->getType() == kLightType) child->remove();
        child = next;
    }
}

ISceneNode* FindMeshSceneNode(ISceneNode* node) {
    if (!node) return nullptr;
    // The types are tried in order over the whole search, so a plain mesh wins over a Collada or
    // skinned one wherever they stand. Null means none of the three was found.
    for (u32 type : {kMeshType, kColladaMeshType, kSkinnedMeshType})
        if (ISceneNode* found = node->getSceneNodeFromType(type)) return found;
    return nullptr;
}

void SetNodeMaterialsTechnique(ISceneNode* node, bool first, bool second) {
    if (!node) return;
    // The two flags form the technique index: neither gives 0, first alone 1, second alone 2, both
    // 3. The materials' techniques must therefore stand in that order. Only the node's own
    // materials are changed, not those of its children.
    const u8 technique = static_cast<u8>((first ? 1 : 0) | (second ? 2 : 0));
    for (u32 i = 0; i < node->getMaterialCount(); ++i) {
        const boost::intrusive_ptr<CMaterial> material = node->getMaterial(i);
        if (!material) continue;
        const char* name = material->getName().c_str();
        // Materials with either marker anywhere in their name keep their present technique.
        if (std::strstr(name, "_reflection") || std::strstr(name, "_alphatest")) continue;
        material->setTechnique(technique);
    }
}

void ReplaceNodeMaterial(ISceneNode* node, const boost::intrusive_ptr<CMaterial>& newMaterial,
                         const CMaterial* oldMaterial) {
    // Slots are matched by material identity, not by name, and a null oldMaterial matches slots
    // that have none. The change is made on the mesh, so other nodes sharing that mesh show it as
    // well.
    forSubtree(node, [&](ISceneNode* n) {
        IMesh* mesh = meshOf(n);
        if (!mesh) return;
        for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
            if (mesh->getMaterial(i).get() == oldMaterial) mesh->setMaterial(i, newMaterial, nullptr);
    });
}

void SetNodeMaterialRecursive(ISceneNode* node, const boost::intrusive_ptr<CMaterial>& material) {
    forSubtree(node, [&](ISceneNode* n) {
        if (IMesh* mesh = meshOf(n))
            for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i) mesh->setMaterial(i, material, nullptr);
    });
}

void SetMaterialColorParameter(const float colour[4], CMaterial* material, uint16_t semantic) {
    if (!colour || !material || !material->getRenderer()) return;
    const u16 id = material->getRenderer()->getParameterIDBySemantic(semantic);
    const SMaterialParameterDesc* desc = material->getRenderer()->getParameterDesc(id);
    if (!desc) return;
    // The array is in alpha, red, green, blue order, while the parameter takes red first. {0.5, 1,
    // 0, 0} becomes the vector (1, 0, 0, 0.5), or the bytes 255, 0, 0 and 127, since the
    // conversion truncates. Channels must lie in 0 to 1, as nothing clamps them.
    const f32 a = colour[0], r = colour[1], g = colour[2], b = colour[3];
    if (desc->ValueType == ESPVT_FLOAT4) {
        material->setParameter(id, 0, core::vector4df(r, g, b, a));
        return;
    }
    // A float colour parameter takes the 8-bit colour converted; a byte colour takes it as it is.
    const SColor bytes(static_cast<u32>(r * 255.f), static_cast<u32>(g * 255.f), static_cast<u32>(b * 255.f),
                       static_cast<u32>(a * 255.f));
    material->setParameterCvt(id, 0, bytes);
}

boost::intrusive_ptr<CMaterial> CreateColorMaterial(const float* colour) {
    IVideoDriver* driver = gameDriver();
    CMaterialRendererManager* renderers = driver ? driver->getMaterialRendererManager() : nullptr;
    // The renderer is looked up before a material is asked for, so callers get null when it is not
    // available. A null colour leaves the new material's own values in place.
    if (!renderers || renderers->getBuiltInMaterialRendererID(2) == IVideoDriver::InvalidId) return nullptr;
    boost::intrusive_ptr<CMaterial> material = renderers->createBuiltInMaterial(2);
    if (material && colour) SetMaterialColorParameter(colour, material.get(), ESPT_DIFFUSE_COLOR);
    return material;
}

// The name must match exactly, including case; the first match wins and -1 means none.
int32_t GetTechniqueIndexByName(const CMaterialRenderer* renderer, const char* name) {
    if (!renderer || !name) return -1;
    const u8 count = renderer->getTechniqueCount();
    for (u8 i = 0; i < count; ++i)
        if (std::strcmp(renderer->getTechnique(i)->Name.c_str(), name) == 0) return i;
    return -1;
}

void SetMeshNodeTexture(ISceneNode* node, const boost::intrusive_ptr<ITexture>& texture) {
    ISceneNode* meshNode = FindMeshSceneNode(node);
    if (!meshNode || meshNode->getMaterialCount() == 0) return;
    // Only material 0 of the first mesh node found is changed. The texture is written into the
    // material, so everything drawn with that material changes too.
    const boost::intrusive_ptr<CMaterial> material = meshNode->getMaterial(0);
    const u16 id = textureParameter(material.get());
    if (id != IVideoDriver::InvalidId) material->setParameter(id, 0, texture);
}

void ReplaceNodeTexture(ISceneNode* node, const ITexture* oldTexture,
                        const boost::intrusive_ptr<ITexture>& newTexture) {
    forSubtree(node, [&](ISceneNode* n) {
        IMesh* mesh = meshOf(n);
        if (!mesh) return;
        for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i) {
            const boost::intrusive_ptr<CMaterial> material = mesh->getMaterial(i);
            const u16 id = textureParameter(material.get());
            if (id == IVideoDriver::InvalidId) continue;
            boost::intrusive_ptr<ITexture> current;
            material->getParameter(id, 0, current);
            // Textures are compared by name, so two objects with the same name count as equal. A
            // null oldTexture matches everything, which SetNodeTextureRecursive relies on, and a
            // slot without a texture is filled whatever oldTexture is.
            if (!oldTexture || !current || current->getName() == oldTexture->getName())
                material->setParameter(id, 0, newTexture);
        }
    });
}

void SetNodeTextureRecursive(ISceneNode* node, const boost::intrusive_ptr<ITexture>& texture) {
    ReplaceNodeTexture(node, nullptr, texture);
}

ISceneNode* AddSphereSceneNode(const core::vector3df& position, float radius, ISceneNode* parent, const float* colour) {
    ISceneNode* node = addColouredShape("sphere", parent, colour);
    if (!node) return nullptr;
    node->setPosition(position);
    // Radius 5 gives scale 1 and radius 25 gives scale 5.
    const f32 scale = radius / 10.f * 2.f;
    node->setScale(core::vector3df(scale, scale, scale));
    return node;
}

ISceneNode* AddCubeSceneNode(const core::vector3df& position, const core::vector3df& rotation,
                             const core::aabbox3df& box, ISceneNode* parent, const float* colour) {
    ISceneNode* node = addColouredShape("cube", parent, colour);
    if (!node) return nullptr;
    // The box supplies only the edge lengths, its place being ignored in favour of position. An
    // edge from -2 to 4 gives scale 6, also with the corners swapped.
    node->setScale(core::vector3df(std::fabs(box.MaxEdge.X - box.MinEdge.X), std::fabs(box.MaxEdge.Y - box.MinEdge.Y),
                                   std::fabs(box.MaxEdge.Z - box.MinEdge.Z)));
    node->setPosition(position);
    node->setRotation(core::quaternion().setFromEuler(rotation.X, rotation.Y, rotation.Z));
    return node;
}

boost::intrusive_ptr<ITexture> GetTextureWithFilters(const char* name, bool mipmaps, uint32_t minFilter,
                                                     uint32_t magFilter) {
    IVideoDriver* driver = gameDriver();
    CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    if (!textures || !name) return nullptr;
    boost::intrusive_ptr<ITexture> texture;
    {
        // The inner block ends the scope right after the load, so the option is back before any
        // return below.
        SMipmapOptionScope option(driver, mipmaps);
        texture = textures->getTexture(name);
    }
    if (!texture) return nullptr;
    // A mipmap filter is skipped on a texture with a single level, because OpenGL ES treats such a
    // texture as incomplete when sampled. The filters are set on the texture itself, so they hold
    // wherever it is used.
    if (minFilter != texture->getMinFilter() &&
        (texture->getLevelCount() > 1 || minFilter < ETF_NEAREST_MIPMAP_NEAREST))
        texture->setMinFilter(static_cast<E_TEXTURE_FILTER>(minFilter));
    if (magFilter != texture->getMagFilter()) texture->setMagFilter(static_cast<E_TEXTURE_FILTER>(magFilter));
    return texture;
}

boost::intrusive_ptr<ITexture> CreateScreenTexture(uint32_t width, uint32_t height, const char* name) {
    IVideoDriver* driver = gameDriver();
    CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    if (!textures) return nullptr;
    boost::intrusive_ptr<ITexture> texture;
    {
        SMipmapOptionScope option(driver, false);
        texture = textures->addTexture2D(core::dimension2d<u32>(width, height), name, EPF_R8G8B8A8, false);
    }
    if (!texture) return nullptr;
    // OpenGL ES 2.0 requires edge clamping and no mipmap filtering for sizes that are not powers
    // of two, which screen sizes often are.
    texture->setWrapU(ETC_CLAMP_TO_EDGE);
    texture->setWrapV(ETC_CLAMP_TO_EDGE);
    texture->setWrapW(ETC_CLAMP_TO_EDGE);
    return texture;
}

uint32_t GetTextureMemorySize(const ITexture* texture) {
    if (!texture) return 0;
    u32 bytes = 0;
    switch (texture->getPixelFormat()) {
    case EPF_R8G8B8: bytes = 3; break;
    case EPF_A8R8G8B8:
    case EPF_B8G8R8A8:
    case EPF_R8G8B8A8: bytes = 4; break;
    default: return 0;
    }
    // Counts the top level only, without mipmaps: 1024 x 512 at 4 bytes gives 2097152. Formats not
    // listed above report 0.
    return texture->getWidth() * texture->getHeight() * bytes;
}
