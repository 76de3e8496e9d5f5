// The renderer table of a driver: lookups, shared instances and removal. Building is in
// MaterialRendererBuild.cpp.
#include "video/CMaterialRendererManager.h"

#include "MaterialRendererBuildState.h"
#include "scene/CBatchBakerCache.h"
#include "video/IShader.h"
#include "video/IVideoDriver.h"

namespace zorvik::video {

CMaterialRendererManager::CMaterialRendererManager(IVideoDriver* driver) : m_driver(driver) {
    // InvalidId marks a built-in slot without a renderer; setBuiltInMaterialRenderer fills a slot
    // and removeMaterialRenderer puts it back to this value.
    for (u16& id : m_builtInIds) id = InvalidId;
}

CMaterialRendererManager::~CMaterialRendererManager() {
    if (SMaterialRendererBuildState* state = getBuildState()) {
        // Only a build state started by this manager is torn down. The thread's pointer is cleared
        // with it, or the thread would keep pointing at freed memory.
        if (state->Owner == this) {
            freeBuildState(state);
            thread::getCurrentThread()->m_builderRenderer = nullptr;
        }
    }
    // Callers of getMaterialRenderer hold counted references, so a renderer can outlive the table.
    // Its driver pointer is cleared before the table lets go of it.
    m_renderers.forEachInNameOrder(
        [](u16, CMaterialRenderer* renderer, RendererTable::SNode&) { renderer->setDriver(nullptr); });
    m_renderers.clear();
}

u16 CMaterialRendererManager::getMaterialRendererID(const c8* name) const {
    thread::CScopedLock lock(m_mutex);
    return m_renderers.getId(name);
}

boost::intrusive_ptr<CMaterialRenderer> CMaterialRendererManager::getMaterialRenderer(u16 id) const {
    thread::CScopedLock lock(m_mutex);
    return m_renderers.get(id);
}

u16 CMaterialRendererManager::getMaterialRendererCount() const {
    thread::CScopedLock lock(m_mutex);
    return m_renderers.size();
}

// Each renderer has one shared instance, made on the first request and returned at once without a
// reset. Later requests get the same object, so a reset here is seen by everyone who holds it.
boost::intrusive_ptr<CMaterial> CMaterialRendererManager::getMaterialInstance(u16 id, bool reset) {
    if (id == InvalidId) return nullptr;
    boost::intrusive_ptr<CMaterial> instance;
    {
        thread::CScopedLock lock(m_mutex);
        CMaterialRenderer* renderer = m_renderers.get(id);
        SMaterialRendererNode* node = m_renderers.getValue(id);
        if (!renderer || !node) return nullptr;
        if (!node->SharedInstance) {
            node->SharedInstance = CMaterial::allocate(renderer, renderer->getName());
            return node->SharedInstance;
        }
        instance = node->SharedInstance;
    }
    // Runs after the lock is released; the local reference keeps the instance alive even if its
    // renderer is removed meanwhile.
    if (reset) instance->reset();
    return instance;
}

bool CMaterialRendererManager::removeMaterialRenderer(u16 id, bool force) {
    thread::CScopedLock lock(m_mutex);
    const SMaterialRendererNode* node = m_renderers.getValue(id);
    // Read before the removal, because the node goes away with its renderer. EBR_COUNT stands for
    // no built-in slot.
    const u16 builtIn = node ? node->BuiltInIndex : EBR_COUNT;
    if (!m_renderers.remove(id, force)) return false;
    // The slot may have been given to another renderer since. If id 5 held slot 2 and id 9 was set
    // there later, removing 5 must leave the slot at 9.
    if (builtIn < EBR_COUNT && m_builtInIds[builtIn] == id) m_builtInIds[builtIn] = InvalidId;
    return true;
}

u32 CMaterialRendererManager::removeUnusedMaterialRenderers(bool force) {
    std::vector<u16> ids;
    {
        thread::CScopedLock lock(m_mutex);
        // The ids are copied first because removal changes the table, and because
        // removeMaterialRenderer takes the lock itself for each id.
        ids = m_renderers.getIdsInNameOrder();
    }
    u32 removed = 0;
    for (u16 id : ids)
        if (removeMaterialRenderer(id, force)) ++removed;
    return removed;
}

void CMaterialRendererManager::releaseUnusedMaterialInstances() {
    thread::CScopedLock lock(m_mutex);
    m_renderers.forEachInNameOrder([](u16, CMaterialRenderer* renderer, RendererTable::SNode& node) {
        boost::intrusive_ptr<CMaterial>& instance = node.NodeValue.SharedInstance;
        // An instance count of 1 means the node holds the last reference. A renderer with more
        // than two references keeps its instance.
        if (instance && renderer->getReferenceCount() == 2 && instance->getReferenceCount() == 1) instance = nullptr;
    });
}

void CMaterialRendererManager::releaseBatchBakers() {
    scene::releaseSharedBatchBakers();
    {
        thread::CScopedLock lock(m_mutex);
        m_renderers.forEachInNameOrder([](u16, CMaterialRenderer* renderer, RendererTable::SNode&) {
            for (u32 i = 0; i < renderer->getPassCount(); ++i)
                if (IShader* shader = renderer->getPasses()[i].Shader.get()) shader->releaseBatchBaker();
        });
    }
    // Called with the lock already released; a manager without a driver skips this step.
    if (m_driver) m_driver->releaseBatchObjects();
}

s32 CMaterialRendererManager::getTechniqueRemapBase(u16 id) const {
    const SMaterialRendererNode* node = m_renderers.getValue(id);
    return node ? node->TechniqueRemapBase : -1;
}

bool CMaterialRendererManager::setTechniqueRemapBase(u16 id, s32 base) {
    thread::CScopedLock lock(m_mutex);
    SMaterialRendererNode* node = m_renderers.getValue(id);
    if (!node) return false;
    node->TechniqueRemapBase = base;
    return true;
}

u16 CMaterialRendererManager::getBuiltInIndex(u16 id) const {
    thread::CScopedLock lock(m_mutex);
    const SMaterialRendererNode* node = m_renderers.getValue(id);
    return node ? node->BuiltInIndex : EBR_COUNT;
}

bool CMaterialRendererManager::setBuiltInMaterialRenderer(u32 index, u16 id) {
    if (index >= EBR_COUNT) return false;
    thread::CScopedLock lock(m_mutex);
    SMaterialRendererNode* node = m_renderers.getValue(id);
    if (!node) return false;
    // The link is kept in both directions: the node knows its slot, and the slot knows the
    // renderer id.
    node->BuiltInIndex = static_cast<u16>(index);
    m_builtInIds[index] = id;
    return true;
}

} // namespace zorvik::video
