// The shader of the OpenGL ES 1.1 driver: one fixed-function state (vertex-attribute word and
// fragment block). From the state it derives the vertex attributes it reads, the vertex arrays
// the driver enables, the texture units fed from arrays or generated in software, and the
// parameters through which materials feed it. Saves and loads the state as attributes.
#pragma once

#include "video/IShader.h"
#include "video/SFixedGLShaderState.h"

namespace zorvik::video {

class FixedGLShader : public IShader {
public:
    // Keeps the two pointers (not owned) and derives attributes and parameters from them.
    FixedGLShader(u16 id, const c8* name, const SFixedGLVertexAttributes* vertexAttributes,
                  const SFixedGLFragmentAttributes* fragmentAttributes, IVideoDriver* driver);
    // A shader owning its keys (word 0, default units), with no attributes and no parameters.
    FixedGLShader(u16 id, const c8* name, IVideoDriver* driver);
    ~FixedGLShader() override;

    // The IShader form, then group "FixedGLShader".
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    // The IShader form, then the state. A shader over shared (interned) keys first takes copies
    // of its own, so the shared keys never change. Attributes and parameters are not rebuilt.
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    void releaseResources() override {}

    const SFixedGLVertexAttributes* getVertexAttributeKey() const { return m_vertexKey; }
    const SFixedGLFragmentAttributes* getFragmentAttributeKey() const { return m_fragmentKey; }
    // Whether the keys are the shader's own (not shared with the manager).
    bool ownsKeys() const { return m_ownedVertexKey != nullptr; }
    // Gives the shader copies of its keys of its own (the manager does this before its interned
    // keys go while the shader lives on).
    void takeOwnKeys();

    // Bit 0 position, bit 1 + u unit u reads a coordinate array, 17 normal, 18 colour, 20 tangent
    // 0, 24 binormal 0.
    u32 getClientArrayMask() const { return m_clientArrayMask; }
    // Texture units whose coordinates come from a vertex array, in unit order.
    const u8* getArrayUnitsBegin() const { return m_unitLists; }
    const u8* getArrayUnitsEnd() const { return m_arrayUnitsEnd; }
    // Texture units whose coordinates are generated in software.
    const u8* getGeneratedUnitsBegin() const { return m_arrayUnitsEnd; }
    const u8* getGeneratedUnitsEnd() const { return m_generatedUnitsEnd; }

private:
    void derive();

    u32 m_clientArrayMask = 0;
    const SFixedGLVertexAttributes* m_vertexKey;
    const SFixedGLFragmentAttributes* m_fragmentKey;
    u8* m_arrayUnitsEnd;
    u8* m_generatedUnitsEnd;
    u8 m_unitLists[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    SFixedGLVertexAttributes* m_ownedVertexKey = nullptr;
    SFixedGLFragmentAttributes* m_ownedFragmentKey = nullptr;
};

} // namespace zorvik::video
