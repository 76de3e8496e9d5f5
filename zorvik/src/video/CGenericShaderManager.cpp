#include "video/CGenericShaderManager.h"

namespace zorvik::video {

CGenericShader::CGenericShader(u16 id, const c8* name, IVideoDriver* driver)
    : IShader(id, name, driver), m_batchKey(id) {
    m_vertexAttributeMask = 1;
}

void CGenericShader::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    IShader::deserializeAttributes(in, options);
    m_batchKey = m_id;
    m_batchKeyDirty = 0;
}

void CGenericShader::refreshKey() {
    if (!m_batchKeyDirty) return;
    m_batchKey = m_id;
    m_batchKeyDirty = 0;
}

u32 CGenericShader::getBatchKey() {
    refreshKey();
    return m_batchKey;
}

u32 CGenericShader::getBatchWord() {
    refreshKey();
    return m_batchWord;
}

boost::intrusive_ptr<IShader> CGenericShaderManager::getShader(const c8* name) {
    if (!name) name = "";
    const u16 id = getShaderID(name);
    if (id != InvalidId) return m_shaders.get(id);
    boost::intrusive_ptr<IShader> shader(new CGenericShader(m_shaders.getNextFreeId(), name, m_driver), false);
    if (!addShader(shader)) return nullptr;
    return shader;
}

boost::intrusive_ptr<IShader> CGenericShaderManager::createShader(const c8*) {
    return boost::intrusive_ptr<IShader>(new CGenericShader(0, "", m_driver), false);
}

} // namespace zorvik::video
