/*
 * Registers shaders in a table by name and id, and keeps a batch baker beside each one, made on
 * first request. The factory that makes bakers is shared by all managers and has to be set before
 * a request can yield one.
 */
#include "video/IShaderManager.h"

namespace zorvik::video {

namespace {
IShaderManager::DefaultBatchBakerFactory g_defaultBatchBakerFactory = nullptr;
}

IShaderManager::~IShaderManager() {
    // Shaders that renderers still hold must not report to the driver that is going away.
    m_shaders.forEachInNameOrder([](u16, IShader* shader, auto&) {
        if (shader) shader->detachDriver();
    });
    m_shaders.clear();
}

void IShaderManager::setDefaultBatchBakerFactory(DefaultBatchBakerFactory factory) {
    g_defaultBatchBakerFactory = factory;
}

IShaderManager::DefaultBatchBakerFactory IShaderManager::getDefaultBatchBakerFactory() {
    return g_defaultBatchBakerFactory;
}

boost::intrusive_ptr<IBatchBaker> IShaderManager::createBatchBaker(IShader* shader) {
    return g_defaultBatchBakerFactory && shader ? g_defaultBatchBakerFactory(shader) : nullptr;
}

bool IShaderManager::addShader(const boost::intrusive_ptr<IShader>& shader) {
    if (!shader) return false;
    const u16 id = m_shaders.add(shader->getName().c_str(), shader, false);
    if (id == InvalidId) return false;
    // The id is assigned only once the table has accepted the shader; a refused shader keeps the
    // id it had.
    shader->setID(id);
    return true;
}

bool IShaderManager::addShader(const c8* name, const boost::intrusive_ptr<IShader>& shader) {
    if (!shader || !name) return false;
    return m_shaders.add(name, shader, true) != InvalidId;
}

bool IShaderManager::removeShader(u16 id, bool force) { return m_shaders.remove(id, force); }

u32 IShaderManager::removeUnusedShaders() {
    u32 removed = 0;
    for (u16 id : m_shaders.getIdsInNameOrder())
        if (m_shaders.remove(id, false)) ++removed;
    return removed;
}

void IShaderManager::releaseShaderResources() {
    m_shaders.forEachInNameOrder([](u16, IShader* shader, ShaderTable::SNode&) { shader->releaseResources(); });
}

boost::intrusive_ptr<IBatchBaker> IShaderManager::getBatchBaker(u16 id) {
    ShaderTable::SNode* node = m_shaders.getNode(id);
    if (!node) return nullptr;
    // With no factory set the node stays empty, so a later call tries again.
    if (!node->NodeValue) node->NodeValue = createBatchBaker(m_shaders.get(id));
    return node->NodeValue;
}

void IShaderManager::releaseBatchBaker(u16 id) {
    // Clearing the node drops the manager's reference and makes the next getBatchBaker build a new
    // baker.
    if (ShaderTable::SNode* node = m_shaders.getNode(id)) node->NodeValue = nullptr;
}

} // namespace zorvik::video
