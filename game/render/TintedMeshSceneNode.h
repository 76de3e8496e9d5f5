// Mesh nodes that change how a race car's mesh is drawn. TintedMeshSceneNode draws its mesh with
// the "Diffuse Color" parameter of its first material set to its own tint and puts white back
// after the draw. CarMeshSceneNode switches depth testing off in the first passes of its
// materials for as long as it lives and registers once in the car pass for solid buffers and
// once in the car transparent pass for blended ones.
#pragma once

#include "scene/CMeshSceneNode.h"
#include "video/CMaterialRenderer.h"

#include <utility>
#include <vector>

class TintedMeshSceneNode : public zorvik::scene::CMeshSceneNode {
public:
    // The tint starts white and opaque.
    TintedMeshSceneNode(const boost::intrusive_ptr<zorvik::scene::IMesh>& mesh, zorvik::s32 id,
                        const zorvik::core::vector3df& position, const zorvik::core::quaternion& rotation,
                        const zorvik::core::vector3df& scale);
    ~TintedMeshSceneNode() override;

    // Stored as given (no clamping); 0 to 255 per channel in use.
    virtual void setColor(zorvik::s32 red, zorvik::s32 green, zorvik::s32 blue, zorvik::s32 alpha);
    // Material 0's "Diffuse Color" carries the tint for this draw only. A renderer without that
    // parameter draws the mesh untinted.
    void render(void* renderData) override;

    zorvik::s32 getRed() const { return m_red; }
    zorvik::s32 getGreen() const { return m_green; }
    zorvik::s32 getBlue() const { return m_blue; }
    zorvik::s32 getAlpha() const { return m_alpha; }

protected:
    zorvik::s32 m_red = 255;
    zorvik::s32 m_green = 255;
    zorvik::s32 m_blue = 255;
    zorvik::s32 m_alpha = 255;
};

class CarMeshSceneNode : public TintedMeshSceneNode {
public:
    static constexpr zorvik::s32 kSolidPass = 12;
    static constexpr zorvik::s32 kTransparentPass = 13;
    static constexpr zorvik::s32 kLayer = 0x7fffffff;

    // Clears the depth-test bit of the first pass of every buffer's effective technique.
    CarMeshSceneNode(const boost::intrusive_ptr<zorvik::scene::IMesh>& mesh, zorvik::s32 id,
                     const zorvik::core::vector3df& position, const zorvik::core::quaternion& rotation,
                     const zorvik::core::vector3df& scale);
    // Sets the bit again where the construction cleared it, once no other car mesh node holds
    // the pass.
    ~CarMeshSceneNode() override;

    // Once in the car pass when a buffer is solid, once in the car transparent pass when one
    // blends; both with material 0 and no render data. Always answers true.
    bool onRegisterSceneNode() override;

    // The first passes this node holds with depth testing off (each once).
    zorvik::u32 getHeldPassCount() const { return static_cast<zorvik::u32>(m_heldPasses.size()); }

private:
    // Each pass is held with its renderer, which keeps the pass alive. Several nodes may hold one
    // pass: the bit comes back when the last of them goes, and only when it was set before the
    // first took it.
    std::vector<std::pair<boost::intrusive_ptr<zorvik::video::CMaterialRenderer>, zorvik::video::SRenderPass*>>
        m_heldPasses;
};
