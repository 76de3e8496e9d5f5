// The root of a scene built from a scene file. Besides the node tree it keeps what the scene's
// animation and particle systems bind to: the particle nodes (they add themselves), the
// materials by name, the named entries (morph weights) and the nodes whose value a channel
// drives. Particle nodes are not counted (they leave the list when they go, through a link that
// tells them whether the root still exists); animated nodes and materials are held.
#pragma once

#include "collada/CSceneNode.h"
#include "video/CMaterial.h"

#include <boost/intrusive_ptr.hpp>

#include <deque>
#include <string>
#include <vector>

namespace zorvik::collada {

// One element of a named entry: a weight and the mesh record it weighs.
struct SNamedEntryElement {
    f32 Weight = 0.f;
    u32 Mesh = 0;
};
static_assert(sizeof(SNamedEntryElement) == 8);

struct SNamedEntry {
    std::string Name;
    std::vector<SNamedEntryElement> Elements;
};

class CRootSceneNode;

// Shared by a root and the particle nodes in its list; the root clears it when it goes, so a node
// that outlives its root does not reach it.
struct SParticleNodeListLink : public IReferenceCounted {
    explicit SParticleNodeListLink(CRootSceneNode* root) : Root(root) {}
    CRootSceneNode* Root;
};

class CRootSceneNode : public CSceneNode {
public:
    CRootSceneNode() = default;
    ~CRootSceneNode() override;

    // Particle nodes, searched by getUID ignoring case.
    void addParticleNode(scene::ISceneNode* node);
    // Adds the node and returns the link it leaves the list through.
    boost::intrusive_ptr<SParticleNodeListLink> joinParticleNodes(scene::ISceneNode* node);
    // Removes the node from the list of the link's root, when that root still exists.
    static void leaveParticleNodes(const boost::intrusive_ptr<SParticleNodeListLink>& link, scene::ISceneNode* node);
    void removeParticleNode(scene::ISceneNode* node);
    const std::vector<scene::ISceneNode*>& getParticleNodes() const { return m_particleNodes; }
    scene::ISceneNode* findParticleNode(const c8* uid) const;

    // Materials by exact name; adding a name again replaces its material.
    void addMaterial(const c8* name, const boost::intrusive_ptr<video::CMaterial>& material);
    boost::intrusive_ptr<video::CMaterial> findMaterial(const c8* name) const;
    u32 getMaterialListSize() const { return static_cast<u32>(m_materials.size()); }
    // Material i of the list in the order added; null past the end.
    video::CMaterial* getMaterialAt(u32 index) const {
        return index < m_materials.size() ? m_materials[index].Material.get() : nullptr;
    }

    // Named entries by exact name; an entry keeps its address while the root lives.
    SNamedEntry& addNamedEntry(const c8* name);
    SNamedEntry* findNamedEntry(const c8* name);
    const std::deque<SNamedEntry>& getNamedEntries() const { return m_namedEntries; }

    // Nodes with an animated value, searched by unique id ignoring case.
    void addAnimatedNode(CSceneNode* node);
    CSceneNode* findAnimatedNode(const c8* uid) const;

    ISceneNode* clone() override { return nullptr; }

private:
    struct SNamedMaterial {
        std::string Name;
        boost::intrusive_ptr<video::CMaterial> Material;
    };
    std::vector<scene::ISceneNode*> m_particleNodes;
    boost::intrusive_ptr<SParticleNodeListLink> m_particleLink;
    std::vector<SNamedMaterial> m_materials;
    std::deque<SNamedEntry> m_namedEntries;
    std::vector<boost::intrusive_ptr<CSceneNode>> m_animatedNodes;
};

} // namespace zorvik::collada
