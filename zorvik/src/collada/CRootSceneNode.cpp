/*
 * Holds the lists that the root node answers lookups from: particle nodes, materials, named
 * entries and animated nodes, searched from the front. Particle nodes are kept as plain pointers
 * and must leave before they are destroyed, while animated nodes are kept by reference. A particle
 * node may outlive the root, so the two meet through a shared link whose Root becomes null when
 * the root goes.
 */
#include "collada/CRootSceneNode.h"

#include <algorithm>
#include <strings.h>

namespace zorvik::collada {

CRootSceneNode::~CRootSceneNode() {
    if (m_particleLink) m_particleLink->Root = nullptr;
}

boost::intrusive_ptr<SParticleNodeListLink> CRootSceneNode::joinParticleNodes(scene::ISceneNode* node) {
    // The first join creates the link; later ones get the same object.
    if (!m_particleLink) m_particleLink = boost::intrusive_ptr<SParticleNodeListLink>(new SParticleNodeListLink(this), false);
    addParticleNode(node);
    return m_particleLink;
}

void CRootSceneNode::leaveParticleNodes(const boost::intrusive_ptr<SParticleNodeListLink>& link,
                                        scene::ISceneNode* node) {
    // A null Root means that the root is already gone, and its list with it.
    if (link && link->Root) link->Root->removeParticleNode(node);
}

void CRootSceneNode::addParticleNode(scene::ISceneNode* node) {
    if (node && std::find(m_particleNodes.begin(), m_particleNodes.end(), node) == m_particleNodes.end())
        m_particleNodes.push_back(node);
}

void CRootSceneNode::removeParticleNode(scene::ISceneNode* node) {
    m_particleNodes.erase(std::remove(m_particleNodes.begin(), m_particleNodes.end(), node), m_particleNodes.end());
}

// Uids match without regard to case, unlike the names of materials and named entries, which must
// match exactly.
scene::ISceneNode* CRootSceneNode::findParticleNode(const c8* uid) const {
    if (!uid) return nullptr;
    for (scene::ISceneNode* node : m_particleNodes)
        if (strcasecmp(node->getUID(), uid) == 0) return node;
    return nullptr;
}

void CRootSceneNode::addMaterial(const c8* name, const boost::intrusive_ptr<video::CMaterial>& material) {
    if (!name) return;
    for (SNamedMaterial& entry : m_materials)
        if (entry.Name == name) {
            // A name added again replaces its material in place, so a name has one entry.
            entry.Material = material;
            return;
        }
    m_materials.push_back({name, material});
}

boost::intrusive_ptr<video::CMaterial> CRootSceneNode::findMaterial(const c8* name) const {
    if (!name) return nullptr;
    for (const SNamedMaterial& entry : m_materials)
        if (entry.Name == name) return entry.Material;
    return nullptr;
}

// Returns the existing entry when the name is known. A null name matches nothing, so each such
// call appends another entry with an empty name.
SNamedEntry& CRootSceneNode::addNamedEntry(const c8* name) {
    if (SNamedEntry* existing = findNamedEntry(name)) return *existing;
    m_namedEntries.push_back(SNamedEntry{name ? name : "", {}});
    return m_namedEntries.back();
}

SNamedEntry* CRootSceneNode::findNamedEntry(const c8* name) {
    if (!name) return nullptr;
    for (SNamedEntry& entry : m_namedEntries)
        if (entry.Name == name) return &entry;
    return nullptr;
}

void CRootSceneNode::addAnimatedNode(CSceneNode* node) {
    if (!node) return;
    for (const boost::intrusive_ptr<CSceneNode>& n : m_animatedNodes)
        if (n.get() == node) return;
    m_animatedNodes.emplace_back(node);
}

CSceneNode* CRootSceneNode::findAnimatedNode(const c8* uid) const {
    if (!uid) return nullptr;
    for (const boost::intrusive_ptr<CSceneNode>& node : m_animatedNodes)
        if (strcasecmp(node->getUID(), uid) == 0) return node.get();
    return nullptr;
}

} // namespace zorvik::collada
