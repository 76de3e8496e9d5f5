// Frame-wide shader parameters (dynamic lights, scene ambient light, fog values, ...): named,
// typed parameters with one shared value block, owned by the video driver. Values use the
// element layout of material value blocks (video/MaterialParameterValues.h).
#pragma once

#include "SSharedString.h"
#include "vector2d.h"
#include "video/EShaderParameterTypes.h"
#include "video/SColor.h"
#include "zorvikMemory.h"

#include <boost/intrusive_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace zorvik::video {

class CLight;
class ITexture;
class IVideoDriver;

class CGlobalMaterialParameterManager {
public:
    static constexpr u16 InvalidId = 0xFFFF;

    // A node of the name index.
    struct SNameNode {
        const c8* Name = nullptr;
        // 0 for every parameter added through addParameter.
        u8 Flag = 0;
        u32 BindingCount = 0;
        u16 Id = InvalidId;
    };

    // One parameter; a free slot (and any id past the table) has no name and value type 255.
    struct SParameter {
        core::SSharedString Name;
        u16 Semantic = ESPT_NONE;
        u8 ValueType = ESPVT_NONE;
        u8 SubID = 255;
        u32 ArraySize = 0;
        u32 Offset = 0;
        SNameNode* Node = nullptr;
    };

    explicit CGlobalMaterialParameterManager(IVideoDriver* driver);
    // Frees the block, the names, the table and the index. The values are not released: the
    // driver does that (releaseAllValues) before.
    ~CGlobalMaterialParameterManager();
    CGlobalMaterialParameterManager(const CGlobalMaterialParameterManager&) = delete;
    CGlobalMaterialParameterManager& operator=(const CGlobalMaterialParameterManager&) = delete;

    // Adds a parameter whose values start as zero bytes and returns its id. An existing name
    // gives its id (with a warning); a null or empty name, semantic 255, value type 255 (or any
    // code past the table) and array size 0 give 0xFFFF after an error line.
    u16 addParameter(const c8* name, u16 semantic, u8 valueType, u32 arraySize, u8 subId);
    // The id of the name, or 0xFFFF.
    u16 getParameterID(const c8* name) const;

    // Typed setters: false when the id has no parameter, the value type differs or the element
    // is not below the array size. Nothing is compared or tracked.
    bool setParameter(u16 id, u32 element, f32 value);
    bool setParameter(u16 id, u32 element, const core::vector2df& value);
    bool setParameter(u16 id, u32 element, SColor value);
    bool setParameter(u16 id, u32 element, const SColorf& value);
    // The texture must match the sampler type (null matches any); the old reference is released.
    bool setParameter(u16 id, u32 element, const boost::intrusive_ptr<ITexture>& value);
    bool setParameter(u16 id, u32 element, const boost::intrusive_ptr<CLight>& value);

    // Typed getters, failing on the same conditions.
    bool getParameter(u16 id, u32 element, boost::intrusive_ptr<CLight>& out) const;
    bool getParameter(u16 id, u32 element, f32& out) const;
    bool getParameter(u16 id, u32 element, core::vector2df& out) const;
    bool getParameter(u16 id, u32 element, SColor& out) const;
    bool getParameter(u16 id, u32 element, SColorf& out) const;
    bool getParameter(u16 id, u32 element, boost::intrusive_ptr<ITexture>& out) const;

    // Raise or lower the binding count of the parameter's index node; unknown ids are ignored,
    // and the count never goes below 0.
    void addBinding(u16 id);
    void removeBinding(u16 id);
    u32 getBindingCount(u16 id) const;

    // Releases the parameter's lights, textures and matrix chunks (elements become null).
    void releaseValues(u16 id);
    // The same for every named parameter, in name order.
    void releaseAllValues();

    // The parameter at the id; the static empty entry for a free slot or an id past the table.
    const SParameter& getParameterDesc(u16 id) const;
    // Where the parameter's element lies in the value block; null on the setter conditions with
    // any value type.
    const u8* getElement(u16 id, u32 element) const;
    // Address of the parameter's first element in the block; null for an unknown id. Values of
    // consecutive parameters follow each other.
    u8* getValuePointer(u16 id);
    const u8* getValuePointer(u16 id) const;

    const u8* getValueBlock() const { return m_block.data(); }
    u32 getValueBlockSize() const { return m_blockSize; }
    u32 getValueBlockCapacity() const { return static_cast<u32>(m_block.size()); }
    u16 getParameterCount() const { return m_count; }
    // Length of the table, free slots included.
    u32 getTableSize() const { return static_cast<u32>(m_parameters.size()); }
    u16 getNextFreeId() const { return m_nextFreeId; }
    IVideoDriver* getDriver() const { return m_driver; }

    static void* operator new(std::size_t size) { return EngineAlloc(size); }
    static void operator delete(void* p) noexcept { EngineFree(p); }

private:
    SParameter* find(u16 id);
    const SParameter* find(u16 id) const;
    // The element's address when the id is named, of the value type and the element in range.
    u8* element(u16 id, u32 element, u32 valueType);
    const u8* element(u16 id, u32 element, u32 valueType) const;

    std::map<std::string, SNameNode> m_index;
    std::vector<SParameter> m_parameters;
    u16 m_nextFreeId = 0;
    u16 m_count = 0;
    IVideoDriver* m_driver;
    // Capacity is the vector's size; the used part is m_blockSize.
    std::vector<u8> m_block;
    u32 m_blockSize = 0;
};

} // namespace zorvik::video
