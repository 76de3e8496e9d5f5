// Base of the per-driver shader managers; each driver owns exactly one. Shaders are kept in a
// table by 16-bit id with an index by name; each name node caches the shader's batch baker.
#pragma once

#include "CIdNameTable.h"
#include "video/IBatchBaker.h"
#include "video/IShader.h"
#include "zorvikMemory.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

class IVideoDriver;

class IShaderManager {
public:
    using ShaderTable = core::CIdNameTable<IShader, boost::intrusive_ptr<IBatchBaker>>;
    static constexpr u16 InvalidId = 0xFFFF;

    IShaderManager() = default;
    IShaderManager(const IShaderManager&) = delete;
    IShaderManager& operator=(const IShaderManager&) = delete;
    // Releases every cached batch baker and every shader reference of the table.
    virtual ~IShaderManager();

    // Records the driver; the manager reaches the device's file system through it.
    virtual void setDriver(IVideoDriver* driver) { m_driver = driver; }
    IVideoDriver* getDriver() const { return m_driver; }

    // Removes, in name order, every shader that only the table holds; returns how many.
    virtual u32 removeUnusedShaders();
    // releaseResources on every registered shader, in name order; they stay registered.
    virtual void releaseShaderResources();
    // A new shader of the manager's kind with no attributes and no parameters, not registered,
    // returned with one reference.
    virtual boost::intrusive_ptr<IShader> createShader(const c8* name) = 0;
    // A new default batch baker for the shader, with one reference. The default baker belongs to
    // the scene graph; until a factory for it is installed (setDefaultBatchBakerFactory) this is
    // null.
    virtual boost::intrusive_ptr<IBatchBaker> createBatchBaker(IShader* shader);

    // Id of the shader registered under the name; 0xffff when none.
    u16 getShaderID(const c8* name) const { return m_shaders.getId(name); }
    // The shader at the id, or null.
    IShader* getShader(u16 id) const { return m_shaders.get(id); }
    // Registers the shader at the next free id under its own name; the id is stored in the
    // shader. False for a null shader or a full table.
    bool addShader(const boost::intrusive_ptr<IShader>& shader);
    // Registers the shader under (a copy of) the name; the shader's own id is left alone.
    bool addShader(const c8* name, const boost::intrusive_ptr<IShader>& shader);
    // Removes the entry when only the table holds the shader, or always with force.
    bool removeShader(u16 id, bool force);

    // The batch baker cached for the id, made by createBatchBaker on first use; null when the id
    // has no entry.
    boost::intrusive_ptr<IBatchBaker> getBatchBaker(u16 id);
    // Drops the cached batch baker of the id.
    void releaseBatchBaker(u16 id);

    const ShaderTable& getShaderTable() const { return m_shaders; }
    u16 getShaderCount() const { return m_shaders.size(); }
    u16 getNextFreeId() const { return m_shaders.getNextFreeId(); }

    // Makes the default batch baker of a shader (the scene graph installs it).
    using DefaultBatchBakerFactory = boost::intrusive_ptr<IBatchBaker> (*)(IShader* shader);
    static void setDefaultBatchBakerFactory(DefaultBatchBakerFactory factory);
    static DefaultBatchBakerFactory getDefaultBatchBakerFactory();

    static void* operator new(std::size_t size) { return EngineAlloc(size); }
    static void operator delete(void* p) noexcept { EngineFree(p); }

protected:
    ShaderTable m_shaders;
    IVideoDriver* m_driver = nullptr;
};

} // namespace zorvik::video
