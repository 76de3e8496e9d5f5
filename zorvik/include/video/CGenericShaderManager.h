// The shader manager of drivers without GPU programs (the null driver, the spatial clustering
// driver): its shaders hold only a name, an id and whatever was deserialised into them.
#pragma once

#include "video/IShaderManager.h"

namespace zorvik::video {

class CGenericShader : public IShader {
public:
    // Vertex attribute mask 1 (position only), batch key = id, key clean.
    CGenericShader(u16 id, const c8* name, IVideoDriver* driver);

    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    void releaseResources() override {}

    // Nothing to do for a generic shader.
    virtual void updateBatchState() {}
    // The id, refreshed first when the key is marked dirty.
    virtual u32 getBatchKey();
    // The further word, after the same refresh.
    virtual u32 getBatchWord();

    void markBatchKeyDirty() { m_batchKeyDirty = 1; }
    bool isBatchKeyDirty() const { return m_batchKeyDirty != 0; }

private:
    void refreshKey();

    u32 m_batchKey;
    u8 m_batchKeyDirty = 0;
    u32 m_batchWord = 0;
};

class CGenericShaderManager : public IShaderManager {
public:
    // The shader registered under the name (a new reference); otherwise a new generic shader
    // with the next free id and the name, registered under its own name.
    boost::intrusive_ptr<IShader> getShader(const c8* name);
    using IShaderManager::getShader;

    // A new unnamed generic shader with id 0, not registered; the name is not used.
    boost::intrusive_ptr<IShader> createShader(const c8* name) override;
};

} // namespace zorvik::video
