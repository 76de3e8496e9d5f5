// Scene, material and texture routines the cars, the track loader, the menus, the Flash screens
// and the effects share: subtree walks, material and texture swaps, coloured debug shapes and
// textures with chosen sampling. They keep no state of their own. A mesh node is a node of type
// 'mesh', 'daem' or 'daes'; a material's texture parameter is its first parameter of the
// texture semantic.
#pragma once

#include "aabbox3d.h"
#include "vector3d.h"

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {
class ISceneNode;
}
namespace zorvik::video {
class CMaterial;
class CMaterialRenderer;
class ITexture;
class IVideoDriver;
} // namespace zorvik::video

// Subtree walks (depth first, children in order).
void SetVisibleRecursive(bool visible, zorvik::scene::ISceneNode* node);
// Removes every 'lght' node below the node; each child is visited once, the ones after a
// removed light too.
void RemoveLightSceneNodes(zorvik::scene::ISceneNode* node);
// The first 'mesh' node of the subtree, else the first 'daem', else the first 'daes'; null.
zorvik::scene::ISceneNode* FindMeshSceneNode(zorvik::scene::ISceneNode* node);

// Every material of the node gets technique (first ? 1 : 0) | (second ? 2 : 0), except materials
// whose name contains "_reflection" or "_alphatest".
void SetNodeMaterialsTechnique(zorvik::scene::ISceneNode* node, bool first, bool second);
// Every mesh buffer of the subtree's mesh nodes whose material is oldMaterial (the same object)
// gets newMaterial.
void ReplaceNodeMaterial(zorvik::scene::ISceneNode* node,
                         const boost::intrusive_ptr<zorvik::video::CMaterial>& newMaterial,
                         const zorvik::video::CMaterial* oldMaterial);
// Every mesh buffer of the subtree's mesh nodes gets the material.
void SetNodeMaterialRecursive(zorvik::scene::ISceneNode* node,
                              const boost::intrusive_ptr<zorvik::video::CMaterial>& material);
// colour: alpha, red, green, blue (0 to 1). A float4 parameter of the semantic gets (red, green,
// blue, alpha); any other colour parameter the 8-bit colour of the components x 255 (truncated).
// Nothing when the renderer has no parameter of the semantic.
void SetMaterialColorParameter(const float colour[4], zorvik::video::CMaterial* material, uint16_t semantic);
// A material of built-in renderer 2 of the game scene manager's driver, with the colour (alpha,
// red, green, blue) as its "Diffuse Color" when given; null without a driver or renderer.
boost::intrusive_ptr<zorvik::video::CMaterial> CreateColorMaterial(const float* colour);
// Index of the renderer's technique of that name, -1 when none.
int32_t GetTechniqueIndexByName(const zorvik::video::CMaterialRenderer* renderer, const char* name);

// Material 0 of the subtree's mesh node (FindMeshSceneNode) gets the texture; nothing without one.
void SetMeshNodeTexture(zorvik::scene::ISceneNode* node, const boost::intrusive_ptr<zorvik::video::ITexture>& texture);
// In every mesh buffer of the subtree's mesh nodes, the texture parameter becomes newTexture when
// oldTexture is null, the buffer has no texture, or its texture's name equals oldTexture's.
void ReplaceNodeTexture(zorvik::scene::ISceneNode* node, const zorvik::video::ITexture* oldTexture,
                        const boost::intrusive_ptr<zorvik::video::ITexture>& newTexture);
void SetNodeTextureRecursive(zorvik::scene::ISceneNode* node,
                             const boost::intrusive_ptr<zorvik::video::ITexture>& texture);

// Debug shapes under parent (the game scene manager's root when null), coloured by
// CreateColorMaterial; null without a game scene manager.
zorvik::scene::ISceneNode* AddSphereSceneNode(const zorvik::core::vector3df& position, float radius,
                                              zorvik::scene::ISceneNode* parent, const float* colour);
// rotation: Euler angles in radians.
zorvik::scene::ISceneNode* AddCubeSceneNode(const zorvik::core::vector3df& position,
                                            const zorvik::core::vector3df& rotation, const zorvik::core::aabbox3df& box,
                                            zorvik::scene::ISceneNode* parent, const float* colour);

// The texture of the game scene manager's texture manager, loaded with the driver's mipmap
// option as asked (the option is put back); the filters are set where they differ (a mipmapped
// minification filter only on a texture with more than one level).
boost::intrusive_ptr<zorvik::video::ITexture> GetTextureWithFilters(const char* name, bool mipmaps, uint32_t minFilter,
                                                                    uint32_t magFilter);
// A new R8G8B8A8 texture without mipmaps that clamps to its edges (for render targets).
boost::intrusive_ptr<zorvik::video::ITexture> CreateScreenTexture(uint32_t width, uint32_t height, const char* name);
// Width x height x bytes per pixel for the plain 24- and 32-bit formats; 0 for the others.
uint32_t GetTextureMemorySize(const zorvik::video::ITexture* texture);
