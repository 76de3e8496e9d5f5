// The batch bakers: one per shader, made by the shader managers. A baker decides which materials
// may join a batch, makes the material that draws the batch, lays the append buffer out for its
// shader and copies geometry into it.
//  - CShaderBatchBaker: shader techniques; batches materials whose technique states are equal.
//  - CFixedBatchBaker: fixed-function techniques; bakes "Diffuse Color" into vertex colours and
//    "Texture Matrix" into texture coordinates, so those may differ.
//  - CFixedColorMaterialBatchBaker: lit fixed-function techniques; two batch techniques, with and
//    without colour material.
#pragma once

#include "video/CMaterial.h"
#include "video/CVertexAttributeMap.h"
#include "video/IBatchBaker.h"
#include "video/IShader.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

// What the fixed-function bakers need of fixed-function shaders; the fixed-function shader manager
// supplies it.
struct SFixedShaderAccess {
    // The shader's first fixed-function state word (bit 0: colour material).
    u32 (*getStateWord)(const IShader* shader) = nullptr;
    // A registered shader like the given one but with the state word, named name.
    boost::intrusive_ptr<IShader> (*createVariant)(IShader* shader, u32 stateWord, const c8* name) = nullptr;
};

// What the bakers share: the shader (not counted), the attribute map of the append buffer, the
// batch renderer and its shared material.
class CBatchBakerBase : public IBatchBaker {
public:
    static constexpr u16 NoRenderer = 0xFFFF;

    explicit CBatchBakerBase(IShader* shader);
    // Releases the batch material and the attribute map.
    ~CBatchBakerBase() override;

    // Triangle-list indices, then the vertex copy.
    void bake(const CVertexStreams* sourceStreams, const SPrimitiveStream& sourcePrimitives,
              const CMaterial* sourceMaterial, u8 technique, const u8* sourceAttributeTable,
              CVertexStreams* appendStreams, SPrimitiveStream& appendPrimitives, const CMaterial* batchMaterial,
              const u8* bakerAttributeTable, IVideoDriver* driver, u32 firstVertex, u32 endVertex, u32 firstTriangle,
              u32 triangleCount, u32 baseVertex, u32 baseTriangle, u32 mask) const override;
    const boost::intrusive_ptr<CVertexAttributeMap>& getVertexAttributeMap() const override { return m_attributeMap; }
    // Clears the buffer's streams, then binds each vertex input of the shader interleaved:
    // position, normal, tangents and binormals 3 floats; colours 4 bytes; texture coordinates 2
    // floats; skin weights and indices not at all. Every input maps to itself in the attribute map.
    void beginAppendBuffer(scene::CAppendMeshBuffer* buffer) const override;

    IShader* getShader() const { return m_shader; }
    u16 getBatchRendererID() const { return m_batchRendererId; }
    const boost::intrusive_ptr<CMaterial>& getCurrentBatchMaterial() const { return m_batchMaterial; }

protected:
    // Whether beginAppendBuffer adds a 4-byte Color0 stream at the end.
    virtual bool addsColorStream(bool colorLaidOut) const;
    virtual bool isFixedFunction() const { return false; }

    // The first pass of the technique (the effective one for 255), or null.
    static const SRenderPass* sourcePass(const CMaterial* material, u8 technique);
    // Makes the batch renderer with one technique "ZeTechnique" of one pass (this shader and the
    // source pass's render state) and takes its shared instance; or, when it exists, gives its
    // pass the source render state. False when no renderer can be had.
    bool prepareSingleTechnique(const CMaterial& material, u8 technique) const;
    // Builds a renderer under a random 20-character name with the given techniques; its id, or
    // NoRenderer.
    u16 buildRenderer(const CMaterial& material, const SRenderPass& source, const c8* const* techniqueNames,
                      IShader* const* shaders, u32 techniqueCount) const;

    IShader* m_shader;
    boost::intrusive_ptr<CVertexAttributeMap> m_attributeMap;
    mutable u16 m_batchRendererId = NoRenderer;
    mutable boost::intrusive_ptr<CMaterial> m_batchMaterial;
};

class CShaderBatchBaker : public CBatchBakerBase {
public:
    explicit CShaderBatchBaker(IShader* shader) : CBatchBakerBase(shader) {}
    // The batch material with every parameter the pass binds copied from the material.
    boost::intrusive_ptr<CMaterial> createBatchMaterial(const boost::intrusive_ptr<CMaterial>& material,
                                                        u8 technique) const override;
    // The technique draws exactly as technique 0 of the batch material.
    bool isCompatible(const CMaterial* material, u8 technique) const override;
};

class CFixedBatchBaker : public CBatchBakerBase {
public:
    explicit CFixedBatchBaker(IShader* shader) : CBatchBakerBase(shader) {}
    // As the shader baker, but "Texture Matrix" parameters become the identity and "Diffuse Color"
    // white: the vertices carry them.
    boost::intrusive_ptr<CMaterial> createBatchMaterial(const boost::intrusive_ptr<CMaterial>& material,
                                                        u8 technique) const override;
    // Same shader and render state as the batch pass; every parameter equal except "Texture
    // Matrix" and "Diffuse Color".
    bool isCompatible(const CMaterial* material, u8 technique) const override;

protected:
    bool addsColorStream(bool colorLaidOut) const override { return !colorLaidOut; }
    bool isFixedFunction() const override { return true; }
};

class CFixedColorMaterialBatchBaker : public CBatchBakerBase {
public:
    CFixedColorMaterialBatchBaker(IShader* shader, const SFixedShaderAccess& access);
    ~CFixedColorMaterialBatchBaker() override;
    // Techniques "NoColorMaterial" and "ColorMaterial"; the one of the source shader's colour
    // material bit is selected and the parameters brought over.
    boost::intrusive_ptr<CMaterial> createBatchMaterial(const boost::intrusive_ptr<CMaterial>& material,
                                                        u8 technique) const override;
    bool isCompatible(const CMaterial* material, u8 technique) const override;

    u8 getBatchTechnique() const { return m_batchTechnique; }
    // The variant with colour material flipped, once made.
    IShader* getSecondShader() const { return m_secondShader.get(); }

protected:
    bool addsColorStream(bool colorLaidOut) const override;
    bool isFixedFunction() const override { return true; }

private:
    bool colorMaterialOf(const IShader* shader) const;

    SFixedShaderAccess m_access;
    mutable boost::intrusive_ptr<IShader> m_secondShader;
    mutable u8 m_batchTechnique = 0;
};

// The default baker of a shader (the shader managers' default factory).
boost::intrusive_ptr<IBatchBaker> createShaderBatchBaker(IShader* shader);
// The fixed-function manager's choice: the colour-material baker when any of bits 4 to 11 of the
// shader's first state word is set, else the plain one.
boost::intrusive_ptr<IBatchBaker> createFixedBatchBaker(IShader* shader, const SFixedShaderAccess& access);

} // namespace zorvik::video
