// Base of the per-driver shader managers; each driver owns exactly one.
// Only the driver binding exists so far; the shader table and the operations on shaders join it
// with the shaders.
#pragma once

#include "zorvikMemory.h"

namespace zorvik::video {

class IVideoDriver;

class IShaderManager {
public:
    virtual ~IShaderManager() = default;

    // Records the driver; the manager reaches the device's file system through it.
    virtual void setDriver(IVideoDriver* driver) { m_driver = driver; }
    IVideoDriver* getDriver() const { return m_driver; }

    static void* operator new(std::size_t size) { return EngineAlloc(size); }
    static void operator delete(void* p) noexcept { EngineFree(p); }

protected:
    IVideoDriver* m_driver = nullptr;
};

} // namespace zorvik::video
