// Base of every shader: its name and id, the vertex attributes the program reads and, in two
// stages, the parameters it takes. Each stage lists its automatic parameters (semantics 35..64)
// first. Shaders save and load themselves as attributes.
#pragma once

#include "IAttributeExchangingObject.h"
#include "video/SShaderParameter.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

class IBatchBaker;
class IVideoDriver;

class IShader : public io::IAttributeExchangingObject {
public:
    static constexpr u16 InvalidId = 0xFFFF;

    // The name is copied; no attributes, no parameters, lowest light index 255, valid.
    IShader(u16 id, const c8* name, IVideoDriver* driver);
    // Tells the driver the shader goes away, then frees a block made by allocateBlock.
    ~IShader() override;
    IShader(const IShader&) = delete;
    IShader& operator=(const IShader&) = delete;

    // "Name", "Vertex Attributes", "VertexAttributeMask", "Stage 0", "Stage 1".
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    // Reads into the existing attributes and parameters only; never creates any.
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    // Drops the shader's GPU objects.
    virtual void releaseResources() = 0;

    // Index of the first parameter of the stage, at or after first, with the semantic; 0xffff
    // when none.
    u16 getParameterIDBySemantic(u16 semantic, u32 stage, u16 first = 0) const;
    // The same by name; a name that no shared string holds gives 0xffff (no string is made).
    u16 getParameterID(const c8* name, u32 stage, u16 first = 0) const;

    // The batch baker cached for this shader's id in the driver's shader manager, made there on
    // first use; null when the id has no entry (or no baker can be made).
    boost::intrusive_ptr<IBatchBaker> getBatchBaker() const;
    // Drops the cached batch baker of this shader's id.
    void releaseBatchBaker() const;

    IVideoDriver* getDriver() const { return m_driver; }
    // Called when the driver goes while the shader lives on (held by a renderer).
    void detachDriver() { m_driver = nullptr; }
    const core::stringc& getName() const { return m_name; }
    void setName(const c8* name) { m_name = name ? name : ""; }
    u16 getID() const { return m_id; }
    void setID(u16 id) { m_id = id; }

    SShaderVertexAttribute* getVertexAttributes() const { return m_vertexAttributes; }
    u8 getVertexAttributeCount() const { return m_vertexAttributeCount; }
    u32 getVertexAttributeMask() const { return m_vertexAttributeMask; }
    void setVertexAttributeMask(u32 mask) { m_vertexAttributeMask = mask; }

    // Stage 0 or 1; anything else gives null and 0.
    SShaderParameter* getParameters(u32 stage) const { return stage < 2 ? m_parameters[stage] : nullptr; }
    u16 getParameterCount(u32 stage) const { return stage < 2 ? m_parameterCount[stage] : 0; }
    u16 getAutomaticParameterCount(u32 stage) const { return stage < 2 ? m_automaticCount[stage] : 0; }
    // Null when the stage or index is out of range.
    SShaderParameter* getParameter(u32 stage, u16 index) const {
        return stage < 2 && index < m_parameterCount[stage] ? &m_parameters[stage][index] : nullptr;
    }
    void setAutomaticParameterCount(u32 stage, u16 count) {
        if (stage < 2) m_automaticCount[stage] = count <= m_parameterCount[stage] ? count : m_parameterCount[stage];
    }

    // Smallest sub id among the parameters of semantics 18..28; 255 when none.
    u8 getLowestLightIndex() const { return m_lowestLightIndex; }
    void setLowestLightIndex(u8 index) { m_lowestLightIndex = index; }
    // Computes the lowest light index from both stages.
    void updateLowestLightIndex();

    bool isValid() const { return m_valid != 0; }
    void setValid(bool valid) { m_valid = valid ? 1 : 0; }

    // Makes the one block that holds the attribute array and both parameter arrays (attributes
    // first), with default records; an existing block is freed first. The shader frees it, and
    // releases the names in it, when destroyed. Counts of 0 leave that array null.
    void allocateBlock(u8 attributeCount, u16 stage0Count, u16 stage1Count);
    // Frees the block (names released); arrays null, counts 0.
    void freeBlock();

protected:
    IVideoDriver* m_driver;
    core::stringc m_name;
    SShaderVertexAttribute* m_vertexAttributes = nullptr;
    SShaderParameter* m_parameters[2] = {nullptr, nullptr};
    u16 m_automaticCount[2] = {0, 0};
    u16 m_parameterCount[2] = {0, 0};
    u32 m_vertexAttributeMask = 0;
    u8 m_vertexAttributeCount = 0;
    u8 m_lowestLightIndex = 255;
    u8 m_valid = 1;
    u16 m_id;

private:
    void* m_block = nullptr;
};

} // namespace zorvik::video
