#include "video/CFixedGLShaderManager.h"

#include "collada/CColladaFactory.h"
#include "scene/BatchBakers.h"
#include "video/IVideoDriver.h"

#include <cstdio>

namespace zorvik::video {

namespace {

u32 stateWordOf(const IShader* shader) {
    const auto* fixed = dynamic_cast<const FixedGLShader*>(shader);
    return fixed ? fixed->getVertexAttributeKey()->Word : 0;
}

CFixedGLShaderManager* managerOf(IVideoDriver* driver) {
    return driver ? dynamic_cast<CFixedGLShaderManager*>(driver->getShaderManager()) : nullptr;
}

boost::intrusive_ptr<IShader> createVariant(IShader* shader, u32 stateWord, const c8* name) {
    const auto* fixed = dynamic_cast<const FixedGLShader*>(shader);
    CFixedGLShaderManager* manager = fixed ? managerOf(fixed->getDriver()) : nullptr;
    if (!manager) return nullptr;
    SFixedGLVertexAttributes word;
    word.Word = stateWord;
    return manager->createShader(name, word, *fixed->getFragmentAttributeKey());
}

} // namespace

CFixedGLShaderManager::CFixedGLShaderManager() {
    collada::CColladaFactory::setFixedShaderCreator(&CFixedGLShaderManager::createShaderForDriver);
}

CFixedGLShaderManager::~CFixedGLShaderManager() {
    // Shaders point at the interned keys; one that outlives the manager keeps copies.
    m_shaders.forEachInNameOrder([](u16, IShader* shader, const ShaderTable::SNode&) {
        if (auto* fixed = dynamic_cast<FixedGLShader*>(shader)) fixed->takeOwnKeys();
    });
}

boost::intrusive_ptr<IShader> CFixedGLShaderManager::createShader(const c8* name,
                                                                  const SFixedGLVertexAttributes& vertexAttributes,
                                                                  const SFixedGLFragmentAttributes& fragmentAttributes) {
    const bool named = name && *name;
    if (named) {
        const u16 id = getShaderID(name);
        if (id != InvalidId) return getShader(id);
    }

    // Counts beyond the lights and unit records that exist are cut, so no user reads past them.
    SFixedGLVertexAttributes word = vertexAttributes;
    if (word.getLightCount() > MaxLights) word.setLightCount(MaxLights);
    SFragmentKey key;
    key.Block = fragmentAttributes;
    if (key.Block.getActiveUnitCount() > SFixedGLFragmentAttributes::MaxUnits)
        key.Block.setActiveUnitCount(SFixedGLFragmentAttributes::MaxUnits);
    key.Hash = hashFragmentAttributes(key.Block);

    const SFixedGLVertexAttributes& internedWord = *m_vertexKeys.insert(word).first;
    const SFragmentKey& internedKey = *m_fragmentKeys.insert(key).first;

    c8 stateName[64];
    std::snprintf(stateName, sizeof(stateName), "%lx_%lx", reinterpret_cast<unsigned long>(&internedWord),
                  reinterpret_cast<unsigned long>(&internedKey.Block));
    const u16 existing = getShaderID(stateName);
    if (existing != InvalidId) return getShader(existing);

    boost::intrusive_ptr<IShader> shader(
        new FixedGLShader(getNextFreeId(), stateName, &internedWord, &internedKey.Block, m_driver), false);
    addShader(shader);
    if (named) addShader(name, shader);
    return shader;
}

boost::intrusive_ptr<IShader> CFixedGLShaderManager::createShader(const c8* name) {
    return boost::intrusive_ptr<IShader>(new FixedGLShader(getNextFreeId(), name ? name : "", m_driver), false);
}

boost::intrusive_ptr<IShader> CFixedGLShaderManager::createOwnRecord(const IShader* shader) {
    const auto* fixed = dynamic_cast<const FixedGLShader*>(shader);
    if (!fixed || fixed->ownsKeys() || getShader(fixed->getID()) != fixed) return nullptr;
    const u16 id = getNextFreeId();
    c8 name[96];
    std::snprintf(name, sizeof(name), "%s.%u", fixed->getName().c_str(), static_cast<unsigned>(id));
    boost::intrusive_ptr<IShader> own(new FixedGLShader(id, name, fixed->getVertexAttributeKey(),
                                                        fixed->getFragmentAttributeKey(), m_driver),
                                      false);
    if (!addShader(own)) return nullptr;
    return own;
}

boost::intrusive_ptr<IBatchBaker> CFixedGLShaderManager::createBatchBaker(IShader* shader) {
    if (!shader) return nullptr;
    SFixedShaderAccess access;
    access.getStateWord = &stateWordOf;
    access.createVariant = &createVariant;
    return createFixedBatchBaker(shader, access);
}

boost::intrusive_ptr<IShader> CFixedGLShaderManager::createPinkShader() {
    SFixedGLVertexAttributes word;
    SFixedGLFragmentAttributes block;
    initFragmentAttributes(block);
    return createShader(PinkShaderName, word, block);
}

boost::intrusive_ptr<IShader> CFixedGLShaderManager::createShaderForDriver(IVideoDriver* driver, const c8* name,
                                                                           u32 vertexWord, const u32* fragment) {
    CFixedGLShaderManager* manager = managerOf(driver);
    if (!manager || !fragment) return nullptr;
    SFixedGLVertexAttributes word;
    word.Word = vertexWord;
    SFixedGLFragmentAttributes block;
    std::memcpy(static_cast<void*>(&block), fragment, sizeof(block));
    return manager->createShader(name, word, block);
}

} // namespace zorvik::video
