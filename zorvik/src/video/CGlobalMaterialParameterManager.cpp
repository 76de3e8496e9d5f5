#include "video/CGlobalMaterialParameterManager.h"

#include "os.h"
#include "video/CLight.h"
#include "video/ITexture.h"
#include "video/MaterialParameterValues.h"

#include <cstring>

namespace zorvik::video {

namespace {
const CGlobalMaterialParameterManager::SParameter g_emptyParameter{};
}

CGlobalMaterialParameterManager::CGlobalMaterialParameterManager(IVideoDriver* driver) : m_driver(driver) {}

CGlobalMaterialParameterManager::~CGlobalMaterialParameterManager() {
    m_block.clear();
    m_block.shrink_to_fit();
    m_parameters.clear();
    m_index.clear();
}

u16 CGlobalMaterialParameterManager::addParameter(const c8* name, u16 semantic, u8 valueType, u32 arraySize,
                                                  u8 subId) {
    if (!name || !*name) {
        os::Log::write("addParameter", "invalid parameter name", 3);
        return InvalidId;
    }
    const u16 existing = getParameterID(name);
    if (existing != InvalidId) {
        os::Log::write("Global parameter exists already", name, 2);
        return existing;
    }
    if (semantic == ESPT_NONE) {
        os::Log::write(name, "unknown parameter type", 3);
        return InvalidId;
    }
    // Codes past the table have no element size either.
    if (valueType >= ESPVT_COUNT) {
        os::Log::write(name, "unknown parameter value type", 3);
        return InvalidId;
    }
    if (arraySize == 0) {
        os::Log::write(name, "null array size", 3);
        return InvalidId;
    }
    if (m_count == InvalidId) return InvalidId;

    const u64 bytes = static_cast<u64>(getParameterValueElementSize(valueType)) * arraySize;
    const u64 newSize = m_blockSize + bytes;
    // A block past 2 GiB cannot be allocated; refuse instead of failing the allocation.
    if (newSize > 0x7FFFFFFFu) {
        os::Log::write(name, "array size too large", 3);
        return InvalidId;
    }
    if (newSize > m_block.size()) {
        u64 capacity = m_block.empty() ? 1 : m_block.size();
        while (capacity < newSize) capacity *= 2;
        // The new bytes start as zero.
        std::vector<u8> grown(static_cast<std::size_t>(capacity), 0);
        if (m_blockSize) std::memcpy(grown.data(), m_block.data(), m_blockSize);
        m_block.swap(grown);
    }
    const u32 offset = m_blockSize;
    m_blockSize = static_cast<u32>(newSize);

    auto it = m_index.emplace(std::string(name), SNameNode{}).first;
    SNameNode& node = it->second;
    node.Name = it->first.c_str();
    node.Flag = 0;
    node.BindingCount = 0;

    const u16 id = m_nextFreeId;
    node.Id = id;
    SParameter entry;
    entry.Name = core::SSharedString(name);
    entry.Semantic = semantic;
    entry.ValueType = valueType;
    entry.SubID = subId;
    entry.ArraySize = arraySize;
    entry.Offset = offset;
    entry.Node = &node;
    if (id < m_parameters.size()) m_parameters[id] = std::move(entry);
    else m_parameters.push_back(std::move(entry));

    u32 next = static_cast<u32>(id) + 1;
    while (next < m_parameters.size() && m_parameters[next].Node) ++next;
    m_nextFreeId = static_cast<u16>(next < InvalidId ? next : InvalidId);
    ++m_count;
    return id;
}

u16 CGlobalMaterialParameterManager::getParameterID(const c8* name) const {
    if (!name) return InvalidId;
    auto it = m_index.find(std::string(name));
    return it == m_index.end() ? InvalidId : it->second.Id;
}

const CGlobalMaterialParameterManager::SParameter& CGlobalMaterialParameterManager::getParameterDesc(u16 id) const {
    const SParameter* p = find(id);
    return p ? *p : g_emptyParameter;
}

CGlobalMaterialParameterManager::SParameter* CGlobalMaterialParameterManager::find(u16 id) {
    return id < m_parameters.size() && m_parameters[id].Node ? &m_parameters[id] : nullptr;
}

const CGlobalMaterialParameterManager::SParameter* CGlobalMaterialParameterManager::find(u16 id) const {
    return id < m_parameters.size() && m_parameters[id].Node ? &m_parameters[id] : nullptr;
}

u8* CGlobalMaterialParameterManager::element(u16 id, u32 index, u32 valueType) {
    SParameter* p = find(id);
    if (!p || p->ValueType != valueType || index >= p->ArraySize) return nullptr;
    return m_block.data() + p->Offset + index * getParameterValueElementSize(valueType);
}

const u8* CGlobalMaterialParameterManager::element(u16 id, u32 index, u32 valueType) const {
    const SParameter* p = find(id);
    if (!p || p->ValueType != valueType || index >= p->ArraySize) return nullptr;
    return m_block.data() + p->Offset + index * getParameterValueElementSize(valueType);
}

const u8* CGlobalMaterialParameterManager::getElement(u16 id, u32 index) const {
    const SParameter* p = find(id);
    return p ? element(id, index, p->ValueType) : nullptr;
}

u8* CGlobalMaterialParameterManager::getValuePointer(u16 id) {
    SParameter* p = find(id);
    return p ? m_block.data() + p->Offset : nullptr;
}

const u8* CGlobalMaterialParameterManager::getValuePointer(u16 id) const {
    const SParameter* p = find(id);
    return p ? m_block.data() + p->Offset : nullptr;
}

bool CGlobalMaterialParameterManager::setParameter(u16 id, u32 index, f32 value) {
    u8* e = element(id, index, ESPVT_FLOAT);
    if (!e) return false;
    storeValue(e, value);
    return true;
}

bool CGlobalMaterialParameterManager::setParameter(u16 id, u32 index, const core::vector2df& value) {
    u8* e = element(id, index, ESPVT_FLOAT2);
    if (!e) return false;
    const f32 v[2] = {value.X, value.Y};
    std::memcpy(e, v, sizeof(v));
    return true;
}

bool CGlobalMaterialParameterManager::setParameter(u16 id, u32 index, SColor value) {
    u8* e = element(id, index, ESPVT_COLOR);
    if (!e) return false;
    const u8 bytes[4] = {value.r, value.g, value.b, value.a};
    std::memcpy(e, bytes, sizeof(bytes));
    return true;
}

bool CGlobalMaterialParameterManager::setParameter(u16 id, u32 index, const SColorf& value) {
    u8* e = element(id, index, ESPVT_COLORF);
    if (!e) return false;
    const f32 v[4] = {value.r, value.g, value.b, value.a};
    std::memcpy(e, v, sizeof(v));
    return true;
}

bool CGlobalMaterialParameterManager::setParameter(u16 id, u32 index, const boost::intrusive_ptr<ITexture>& value) {
    SParameter* p = find(id);
    if (!p || !isSamplerValueType(p->ValueType) || index >= p->ArraySize) return false;
    if (!isTextureCompatible(value.get(), p->ValueType)) return false;
    assignTexture(element(id, index, p->ValueType), value.get());
    return true;
}

bool CGlobalMaterialParameterManager::setParameter(u16 id, u32 index, const boost::intrusive_ptr<CLight>& value) {
    u8* e = element(id, index, ESPVT_LIGHT);
    if (!e) return false;
    assignLight(e, value.get());
    return true;
}

bool CGlobalMaterialParameterManager::getParameter(u16 id, u32 index, boost::intrusive_ptr<CLight>& out) const {
    const u8* e = element(id, index, ESPVT_LIGHT);
    if (!e) return false;
    out = loadLight(e);
    return true;
}

bool CGlobalMaterialParameterManager::getParameter(u16 id, u32 index, f32& out) const {
    const u8* e = element(id, index, ESPVT_FLOAT);
    if (!e) return false;
    out = loadValue<f32>(e);
    return true;
}

bool CGlobalMaterialParameterManager::getParameter(u16 id, u32 index, core::vector2df& out) const {
    const u8* e = element(id, index, ESPVT_FLOAT2);
    if (!e) return false;
    f32 v[2];
    std::memcpy(v, e, sizeof(v));
    out = core::vector2df(v[0], v[1]);
    return true;
}

bool CGlobalMaterialParameterManager::getParameter(u16 id, u32 index, SColor& out) const {
    const u8* e = element(id, index, ESPVT_COLOR);
    if (!e) return false;
    out = SColor(e[0], e[1], e[2], e[3]);
    return true;
}

bool CGlobalMaterialParameterManager::getParameter(u16 id, u32 index, SColorf& out) const {
    const u8* e = element(id, index, ESPVT_COLORF);
    if (!e) return false;
    f32 v[4];
    std::memcpy(v, e, sizeof(v));
    out = SColorf(v[0], v[1], v[2], v[3]);
    return true;
}

bool CGlobalMaterialParameterManager::getParameter(u16 id, u32 index, boost::intrusive_ptr<ITexture>& out) const {
    const SParameter* p = find(id);
    if (!p || !isSamplerValueType(p->ValueType) || index >= p->ArraySize) return false;
    out = loadTexture(element(id, index, p->ValueType));
    return true;
}

void CGlobalMaterialParameterManager::addBinding(u16 id) {
    if (SParameter* p = find(id)) ++p->Node->BindingCount;
}

void CGlobalMaterialParameterManager::removeBinding(u16 id) {
    SParameter* p = find(id);
    if (p && p->Node->BindingCount > 0) --p->Node->BindingCount;
}

u32 CGlobalMaterialParameterManager::getBindingCount(u16 id) const {
    const SParameter* p = find(id);
    return p ? p->Node->BindingCount : 0;
}

void CGlobalMaterialParameterManager::releaseValues(u16 id) {
    SParameter* p = find(id);
    if (!p) return;
    releaseParameterValues(m_block.data() + p->Offset, p->ValueType, p->ArraySize);
}

void CGlobalMaterialParameterManager::releaseAllValues() {
    for (auto& kv : m_index) releaseValues(kv.second.Id);
}

} // namespace zorvik::video
