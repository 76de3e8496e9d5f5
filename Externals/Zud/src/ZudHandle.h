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
    // Keeps the object a lookup found (a handle made from an id alone).
    void Bind(EngineObject* object) {
        m_object = object;
        m_owner = object;
    }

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

// The two kinds (ZudHandle.cpp): their table lock, lookup and what a release does.
struct SoundDataKind;
struct EmitterKind;

template <typename Kind>
class TypedHandle : public Handle {
public:
    TypedHandle() = default;
    // Adds a reference to the object, or, without one, to what the id resolves to.
    TypedHandle(std::uint64_t id, EngineCore* const* engine, EngineObject* object, std::int32_t generation,
                std::int32_t cacheIndex);
    // Takes over a reference the caller already holds (no AddRef).
    TypedHandle(AdoptReference, std::uint64_t id, EngineCore* const* engine, EngineObject* object,
                std::int32_t generation, std::int32_t cacheIndex)
        : Handle(id, engine, object, generation, cacheIndex) {}
    TypedHandle(const TypedHandle& other);
    TypedHandle& operator=(const TypedHandle& other);
    // Releases its reference (a sound data is also queued for the maintenance pass).
    ~TypedHandle() override;

private:
    void Drop();
    void Acquire();
};

class SoundDataHandle : public TypedHandle<SoundDataKind> {
public:
    using TypedHandle::TypedHandle;
};

class EmitterHandle : public TypedHandle<EmitterKind> {
public:
    using TypedHandle::TypedHandle;
};

extern template class TypedHandle<SoundDataKind>;
extern template class TypedHandle<EmitterKind>;

} // namespace zud
