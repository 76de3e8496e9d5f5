// Value handles through which the game names sound data and emitters. A handle keeps the
// object's id, a cached pointer and the generation of the object's cache index when the
// pointer was cached; while that generation is unchanged the pointer is used as it is,
// otherwise the id is looked up in the engine core's tables. Every live handle counts as one
// reference of its object. A handle whose object is gone, or whose engine core is gone,
// resolves to nothing.
#pragma once

#include <cstdint>

namespace zud {

class EngineCore;
class EngineObject;

class Handle {
public:
    static constexpr std::uint64_t kInvalidId = ~std::uint64_t{0};

    // The invalid handle: id -1, generation 0, index 0, no object, no engine.
    Handle() = default;
    virtual ~Handle() = default;

    virtual std::uint64_t GetId() const { return m_id; }
    virtual EngineObject* GetObject() const { return m_object; }
    virtual void GetCache(std::int32_t& generation, std::int32_t& cacheIndex) const {
        generation = m_generation;
        cacheIndex = m_cacheIndex;
    }
    // Stores a generation and a cache index; the object pointers stay.
    virtual void SetCache(std::int32_t generation, std::int32_t cacheIndex) const {
        m_generation = generation;
        m_cacheIndex = cacheIndex;
    }

    bool IsInvalid() const { return m_id == kInvalidId; }
    // The engine core this handle was made by, or null once it is gone.
    EngineCore* GetEngine() const { return m_engine ? *m_engine : nullptr; }

protected:
    Handle(std::uint64_t id, EngineCore* const* engine, EngineObject* object, std::int32_t generation,
           std::int32_t cacheIndex)
        : m_id(id), m_generation(generation), m_cacheIndex(cacheIndex), m_object(object), m_engine(engine),
          m_owner(object) {}
    Handle(const Handle&) = default;
    Handle& operator=(const Handle&) = default;

    std::uint64_t m_id = kInvalidId;
    // The cache is refreshed by lookups, also through const handles.
    mutable std::int32_t m_generation = 0;
    mutable std::int32_t m_cacheIndex = 0;
    EngineObject* m_object = nullptr;
    EngineCore* const* m_engine = nullptr;
    EngineObject* m_owner = nullptr;
};

// Passed to the adopting constructors: the object's creation reference becomes the handle's.
struct AdoptReference {};

class SoundDataHandle : public Handle {
public:
    SoundDataHandle() = default;
    // Adds a reference to the object, or, without one, to what the id resolves to.
    SoundDataHandle(std::uint64_t id, EngineCore* const* engine, EngineObject* object, std::int32_t generation,
                    std::int32_t cacheIndex);
    // Takes over a reference the caller already holds (no AddRef).
    SoundDataHandle(AdoptReference, std::uint64_t id, EngineCore* const* engine, EngineObject* object,
                    std::int32_t generation, std::int32_t cacheIndex)
        : Handle(id, engine, object, generation, cacheIndex) {}
    SoundDataHandle(const SoundDataHandle& other);
    SoundDataHandle& operator=(const SoundDataHandle& other);
    // Releases its reference and queues the sound data for the maintenance pass.
    ~SoundDataHandle() override;

private:
    void Drop();
    void Acquire();
};

class EmitterHandle : public Handle {
public:
    EmitterHandle() = default;
    EmitterHandle(std::uint64_t id, EngineCore* const* engine, EngineObject* object, std::int32_t generation,
                  std::int32_t cacheIndex);
    EmitterHandle(AdoptReference, std::uint64_t id, EngineCore* const* engine, EngineObject* object,
                  std::int32_t generation, std::int32_t cacheIndex)
        : Handle(id, engine, object, generation, cacheIndex) {}
    EmitterHandle(const EmitterHandle& other);
    EmitterHandle& operator=(const EmitterHandle& other);
    // Releases its reference.
    ~EmitterHandle() override;

private:
    void Drop();
    void Acquire();
};

} // namespace zud
