/*
 * Merges source geometry into append buffers and supplies the one material that draws the result.
 * The base class lays out the buffer, copies indices and vertices, and builds a private renderer
 * from the source pass; the three bakers differ in which parameters they copy and compare.
 * createBatchMaterial has to succeed before isCompatible can answer true. It keeps its material,
 * renderer id and technique in the baker, so repeated calls normally return the same instance with
 * new values written into it.
 */
#include "scene/BatchBakers.h"

#include "scene/BatchVertexCopy.h"
#include "scene/CAppendMeshBuffer.h"
#include "scene/makeRandomName.h"
#include "video/CMaterialRendererManager.h"
#include "video/IVideoDriver.h"

#include <algorithm>

namespace zorvik::video {

namespace {

// A renderer without a driver yields null, which buildRenderer reports as NoRenderer.
CMaterialRendererManager* managerOf(const CMaterial& material) {
    IVideoDriver* driver = material.getRenderer()->getDriver();
    return driver ? driver->getMaterialRendererManager() : nullptr;
}

// A pass without a map counts as zero parameters, so loops bounded by this count never index a
// null ParameterMap.
u16 bindableCount(const SRenderPass& pass) {
    return pass.ParameterMap ? static_cast<u16>(pass.getBindableParameterCount()) : 0;
}

// The renderer parameter of a map word, or null for a global binding or an unbound slot.
const SMaterialParameterDesc* parameterOf(const CMaterial& material, u16 word) {
    if (word & SRenderPass::GlobalBit) return nullptr;
    return material.getRenderer()->getParameterDesc(word);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared part

CBatchBakerBase::CBatchBakerBase(IShader* shader)
    : m_shader(shader), m_attributeMap(new CVertexAttributeMap(nullptr), false) {}

CBatchBakerBase::~CBatchBakerBase() {
    m_batchMaterial.reset();
    m_attributeMap.reset();
}

void CBatchBakerBase::bake(const CVertexStreams* sourceStreams, const SPrimitiveStream& sourcePrimitives,
                           const CMaterial* sourceMaterial, u8 technique, const u8* sourceAttributeTable,
                           CVertexStreams* appendStreams, SPrimitiveStream& appendPrimitives, const CMaterial*,
                           const u8* bakerAttributeTable, IVideoDriver* driver, u32 firstVertex, u32 endVertex,
                           u32 firstTriangle, u32 triangleCount, u32 baseVertex, u32 baseTriangle, u32 mask) const {
    // Checked before the indices are written, so a missing stream set cannot leave triangles
    // without vertices.
    if (!sourceStreams || !appendStreams) return;
    // The last argument moves indices from the source range to the place in the batch. With
    // firstVertex 100 and baseVertex 40 the unsigned difference wraps and the cast turns it into
    // -60, so vertex 105 belongs at 45.
    appendTriangleListIndices(sourcePrimitives, firstTriangle, triangleCount, appendPrimitives, baseTriangle,
                              static_cast<s32>(baseVertex - firstVertex));
    copyBatchVertices(isFixedFunction(), *sourceStreams, sourceMaterial, technique, sourceAttributeTable,
                      *appendStreams, bakerAttributeTable, driver, firstVertex, endVertex, baseVertex, mask);
}

// Hook asked by beginAppendBuffer once the shader's inputs are laid out; true appends a COLOR0
// stream that the shader itself did not list.
bool CBatchBakerBase::addsColorStream(bool) const { return false; }

// Packs the attributes into one interleaved vertex, in the order the shader lists them. With
// 4-byte floats, position, normal, COLOR0 and one texture coordinate start at 0, 12, 24 and 28,
// and the vertex takes 36 bytes.
void CBatchBakerBase::beginAppendBuffer(scene::CAppendMeshBuffer* buffer) const {
    if (!buffer) return;
    buffer->clearStreams();
    // Clears every slot first, so attributes the shader does not read stay at NoStream.
    for (u32 slot = 0; slot < EVA_COUNT; ++slot) m_attributeMap->setStreamIndex(slot, CVertexAttributeMap::NoStream);

    u32 offset = 0;
    u32 bound = 0;
    bool colorLaidOut = false;
    const u8 inputs = m_shader ? m_shader->getVertexAttributeCount() : 0;
    for (u8 i = 0; i < inputs; ++i) {
        const u32 a = m_shader->getVertexAttributes()[i].Attribute;
        if (a >= EVA_COUNT) continue;
        m_attributeMap->setStreamIndex(a, static_cast<u8>(a));
        // An attribute listed twice gets room only once; a second binding would move its offset
        // and widen the vertex.
        if (bound & (1u << a)) continue;
        u32 valueType = EVAVT_FLOAT;
        u32 components = 0;
        if (a == EVA_POSITION || a == EVA_NORMAL || (a >= EVA_TANGENT0 && a <= EVA_BINORMAL3)) {
            components = 3;
        } else if (a == EVA_COLOR0 || a == EVA_COLOR1) {
            valueType = EVAVT_UBYTE;
            components = 4;
            colorLaidOut = true;
        } else if (a >= EVA_TEXCOORD0 && a <= EVA_TEXCOORD15) {
            components = 2;
        } else {
            continue; // skin weights and indices
        }
        buffer->bindStream(a, offset, valueType, components);
        bound |= 1u << a;
        offset += getVertexAttributeValueTypeSize(valueType) * components;
    }
    // Added behind all shader inputs, so the offsets already bound stay valid.
    if (addsColorStream(colorLaidOut)) {
        buffer->bindStream(EVA_COLOR0, offset, EVAVT_UBYTE, 4);
        m_attributeMap->setStreamIndex(EVA_COLOR0, EVA_COLOR0);
        offset += 4;
    }
    buffer->setVertexSize(offset);
}

// Falls back to the material's current technique when the given one does not exist. Only the first
// pass is returned, so a batch reproduces a single pass. Null means no material, no technique or
// no pass, and callers must check for it.
const SRenderPass* CBatchBakerBase::sourcePass(const CMaterial* material, u8 technique) {
    if (!material) return nullptr;
    const CMaterialRenderer* r = material->getRenderer();
    const SMaterialTechnique* t = r->getTechnique(technique);
    if (!t) t = r->getTechnique(material->getTechnique());
    return t && t->PassCount ? t->FirstPass : nullptr;
}

// Registers a renderer under a random name, with one technique per shader, all using the render
// state of the source pass. On success it also stores a new instance in m_batchMaterial. Any
// failure gives NoRenderer, which makes the create functions try again on their next call.
u16 CBatchBakerBase::buildRenderer(const CMaterial& material, const SRenderPass& source, const c8* const* techniqueNames,
                                   IShader* const* shaders, u32 techniqueCount) const {
    CMaterialRendererManager* manager = managerOf(material);
    if (!manager) return NoRenderer;
    const CMaterialRenderer* sourceRenderer = material.getRenderer();
    // The lights the source pass takes as material parameters.
    u16 lights = 0;
    // The technique is recognised by the address of its first pass, so source must be the
    // renderer's own pass and not a copy; otherwise the light count stays 0.
    for (u8 t = 0; t < sourceRenderer->getTechniqueCount(); ++t)
        if (sourceRenderer->getTechnique(t)->FirstPass == &source) lights = sourceRenderer->getPassLightCount(t, 0);

    // A taken name is refused and closed; another is tried.
    core::stringc name;
    bool begun = false;
    for (int attempt = 0; attempt < 8 && !begun; ++attempt) {
        name = core::makeRandomName(20);
        begun = manager->beginMaterialRenderer(name.c_str(), true);
        if (!begun) manager->endMaterialRenderer();
    }
    // After eight refused names it gives up instead of looping on.
    if (!begun) return NoRenderer;
    for (u32 i = 0; i < techniqueCount; ++i) {
        manager->beginTechnique(techniqueNames[i], true);
        // The temporary pointer takes its own reference, so the caller's hold on the shader is not
        // used up.
        manager->addRenderPass(boost::intrusive_ptr<IShader>(shaders[i]), source.RenderState);
        manager->endTechnique(true, lights);
    }
    manager->endMaterialRenderer();
    const u16 id = manager->getMaterialRendererID(name.c_str());
    boost::intrusive_ptr<CMaterialRenderer> renderer = manager->getMaterialRenderer(id);
    if (!renderer) return NoRenderer;
    renderer->resetDefaultValues();
    m_batchMaterial = manager->getMaterialInstance(id, false);
    // The renderer id alone is not enough: without an instance there is nothing to hand out, so
    // this counts as a failure too.
    return m_batchMaterial ? id : NoRenderer;
}

// The first successful call builds the renderer; later calls only bring its render state in line
// with the source pass. The change is made on the shared renderer, so it also affects batch
// materials returned earlier.
bool CBatchBakerBase::prepareSingleTechnique(const CMaterial& material, u8 technique) const {
    const SRenderPass* source = sourcePass(&material, technique);
    if (!source || !m_shader) return false;
    if (m_batchRendererId == NoRenderer || !m_batchMaterial) {
        static const c8* const Names[] = {"ZeTechnique"};
        IShader* const shaders[] = {m_shader};
        m_batchRendererId = buildRenderer(material, *source, Names, shaders, 1);
        return m_batchRendererId != NoRenderer;
    }
    const SRenderPass* batchPass = m_batchMaterial->getRenderer()->getPass(0, 0);
    if (batchPass && batchPass->RenderState != source->RenderState)
        m_batchMaterial->getRenderer()->setRenderState(0, 0, source->RenderState);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Shader baker

boost::intrusive_ptr<CMaterial> CShaderBatchBaker::createBatchMaterial(const boost::intrusive_ptr<CMaterial>& material,
                                                                       u8 technique) const {
    if (!material || !prepareSingleTechnique(*material, technique)) return nullptr;
    const SRenderPass* source = sourcePass(material.get(), technique);
    const SRenderPass* batch = m_batchMaterial->getRenderer()->getPass(0, 0);
    const u16 words = std::min(bindableCount(*source), bindableCount(*batch));
    // Slot w is taken to mean the same in both passes, so the loop stops at the shorter map: with
    // 6 and 4 slots, 0 to 3 are copied. A slot counts only if both sides name a renderer
    // parameter; global bindings are left alone.
    for (u16 w = 0; w < words; ++w) {
        const u16 from = source->ParameterMap[w];
        const u16 to = batch->ParameterMap[w];
        if (parameterOf(*material, from) && parameterOf(*m_batchMaterial, to))
            m_batchMaterial->copyParameter(to, *material, from);
    }
    return m_batchMaterial;
}

// Compares the source technique with technique 0 of the batch material, the only one this baker
// builds. Before createBatchMaterial has succeeded the answer is false.
bool CShaderBatchBaker::isCompatible(const CMaterial* material, u8 technique) const {
    if (!material || !m_batchMaterial) return false;
    // An index past the end falls back to the current technique, much as sourcePass does.
    if (technique >= material->getRenderer()->getTechniqueCount()) technique = material->getTechnique();
    return const_cast<CMaterial*>(material)->isTechniqueStateEqual(technique, *m_batchMaterial, 0);
}

boost::intrusive_ptr<IBatchBaker> createShaderBatchBaker(IShader* shader) {
    // The false makes the pointer adopt the new object without adding a reference, so the count it
    // is born with becomes the caller's.
    return boost::intrusive_ptr<IBatchBaker>(new CShaderBatchBaker(shader), false);
}

// ---------------------------------------------------------------------------------------------
// Plain fixed-function baker

boost::intrusive_ptr<CMaterial> CFixedBatchBaker::createBatchMaterial(const boost::intrusive_ptr<CMaterial>& material,
                                                                      u8 technique) const {
    if (!material || !prepareSingleTechnique(*material, technique)) return nullptr;
    const SRenderPass* source = sourcePass(material.get(), technique);
    const SRenderPass* batch = m_batchMaterial->getRenderer()->getPass(0, 0);
    const u16 words = std::min(bindableCount(*source), bindableCount(*batch));
    for (u16 w = 0; w < words; ++w) {
        const u16 from = source->ParameterMap[w];
        const u16 to = batch->ParameterMap[w];
        const SMaterialParameterDesc* d = parameterOf(*m_batchMaterial, to);
        if (!d) continue;
        // Texture matrix and diffuse colour get neutral values, identity and white, because
        // isCompatible lets materials that differ in them share a batch. The last material's
        // values must not apply to everyone's geometry.
        if (d->Semantic == ESPT_TEXTURE_MATRIX) {
            m_batchMaterial->setParameter(to, 0, core::kIdentityMatrix);
        } else if (d->Semantic == ESPT_DIFFUSE_COLOR) {
            m_batchMaterial->setParameterCvt(to, 0, SColor(255, 255, 255, 255));
        } else if (parameterOf(*material, from)) {
            m_batchMaterial->copyParameter(to, *material, from);
        }
    }
    return m_batchMaterial;
}

// Shader and render state must match exactly, then each shared parameter slot. Two materials that
// differ only in diffuse colour are compatible; a difference in any other compared parameter
// separates them.
bool CFixedBatchBaker::isCompatible(const CMaterial* material, u8 technique) const {
    if (!material || !m_batchMaterial) return false;
    const SRenderPass* source = sourcePass(material, technique);
    const SRenderPass* batch = m_batchMaterial->getRenderer()->getPass(0, 0);
    if (!source || !batch || source->Shader != batch->Shader || source->RenderState != batch->RenderState)
        return false;
    const u16 words = std::min(bindableCount(*source), bindableCount(*batch));
    for (u16 w = 0; w < words; ++w) {
        const u16 from = source->ParameterMap[w];
        const u16 to = batch->ParameterMap[w];
        const SMaterialParameterDesc* d = parameterOf(*m_batchMaterial, to);
        // Slots that are global or unbound on either side have no material value to compare and do
        // not count against the match.
        if (!d || !parameterOf(*material, from)) continue;
        if (d->Semantic == ESPT_TEXTURE_MATRIX || d->Semantic == ESPT_DIFFUSE_COLOR) continue;
        if (!material->isParameterEqual(from, *m_batchMaterial, to)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Colour-material baker

CFixedColorMaterialBatchBaker::CFixedColorMaterialBatchBaker(IShader* shader, const SFixedShaderAccess& access)
    : CBatchBakerBase(shader), m_access(access) {}

CFixedColorMaterialBatchBaker::~CFixedColorMaterialBatchBaker() { m_secondShader.reset(); }

// Tests bit 0 of the shader's state word. A null shader or a missing accessor counts as off.
bool CFixedColorMaterialBatchBaker::colorMaterialOf(const IShader* shader) const {
    return shader && m_access.getStateWord && (m_access.getStateWord(shader) & 1u);
}

// The extra stream is needed only when the shader has the colour-material bit and no colour was
// laid out among its inputs.
bool CFixedColorMaterialBatchBaker::addsColorStream(bool colorLaidOut) const {
    return !colorLaidOut && colorMaterialOf(m_shader);
}

boost::intrusive_ptr<CMaterial> CFixedColorMaterialBatchBaker::createBatchMaterial(
    const boost::intrusive_ptr<CMaterial>& material, u8 technique) const {
    // sourcePass accepts null, so this also covers a null material before it is dereferenced
    // further down.
    const SRenderPass* source = sourcePass(material.get(), technique);
    if (!source || !m_shader) return nullptr;

    if (m_batchRendererId == NoRenderer || !m_batchMaterial) {
        if (!m_secondShader && m_access.getStateWord && m_access.createVariant) {
            // Flipping bit 0 gives the counterpart of the baker's shader: word 0x31 yields 0x30,
            // and 0x30 yields 0x31. The variant is kept in m_secondShader, so a later failure does
            // not create it again.
            const u32 word = m_access.getStateWord(m_shader) ^ 1u;
            m_secondShader = m_access.createVariant(m_shader, word, core::makeRandomName(14).c_str());
        }
        if (!m_secondShader) return nullptr;
        const bool own = colorMaterialOf(m_shader);
        static const c8* const Names[] = {"NoColorMaterial", "ColorMaterial"};
        // Sorted so that index 0 is always the shader without the bit and index 1 the one with it,
        // whichever the baker was given. The choice of m_batchTechnique below relies on this
        // order.
        IShader* const shaders[] = {own ? m_secondShader.get() : m_shader, own ? m_shader : m_secondShader.get()};
        m_batchRendererId = buildRenderer(*material, *source, Names, shaders, 2);
        if (m_batchRendererId == NoRenderer) return nullptr;
    } else {
        CMaterialRenderer* r = m_batchMaterial->getRenderer();
        const SRenderPass* current = r->getPass(m_batchMaterial->getTechnique(), 0);
        // Both techniques are always updated together, so checking the active one is enough to
        // tell whether either is out of date.
        if (current && current->RenderState != source->RenderState) {
            r->setRenderState(0, 0, source->RenderState);
            r->setRenderState(1, 0, source->RenderState);
        }
    }

    const bool colorMaterial = colorMaterialOf(source->Shader.get());
    m_batchTechnique = colorMaterial ? 1 : 0;
    // Set before the parameters are copied, because the map read next belongs to the chosen
    // technique and isCompatible later asks the material for its current one.
    m_batchMaterial->setTechnique(m_batchTechnique);

    const SRenderPass* batch = m_batchMaterial->getRenderer()->getPass(m_batchTechnique, 0);
    const u16 sourceWords = bindableCount(*source);
    const u16 batchWords = batch ? bindableCount(*batch) : 0;
    u16 from = 0;
    // The two positions advance together but may drift apart by one, so each is checked against
    // its own map.
    for (u16 to = 0; to < batchWords && from < sourceWords; ++to, ++from) {
        if (to == 1 && colorMaterial) {
            const SMaterialParameterDesc* second = parameterOf(*material, source->ParameterMap[1]);
            // With colour material on, an ambient colour in source slot 1 is stepped over. Batch
            // slot 1 then reads source slot 2, slot 2 reads 3, and the gap stays to the end. If
            // nothing follows the ambient slot, the loop ends.
            if (second && second->Semantic == ESPT_AMBIENT_COLOR && ++from >= sourceWords) break;
        }
        const u16 toWord = batch->ParameterMap[to];
        const u16 fromWord = source->ParameterMap[from];
        const SMaterialParameterDesc* d = parameterOf(*m_batchMaterial, toWord);
        if (!d) continue;
        // Slot 0 is exempt, so whatever it holds is copied from the source.
        if (to > 0 && d->Semantic == ESPT_TEXTURE_MATRIX)
            m_batchMaterial->setParameter(toWord, 0, core::kIdentityMatrix);
        else if (parameterOf(*material, fromWord))
            m_batchMaterial->copyParameter(toWord, *material, fromWord);
    }
    return m_batchMaterial;
}

bool CFixedColorMaterialBatchBaker::isCompatible(const CMaterial* material, u8 technique) const {
    if (!material || !m_batchMaterial) return false;
    const SRenderPass* source = sourcePass(material, technique);
    // Uses the technique chosen by the last createBatchMaterial call. A material whose shader is
    // the other variant therefore fails the shader comparison until that call switches over.
    const SRenderPass* batch = m_batchMaterial->getRenderer()->getPass(m_batchMaterial->getTechnique(), 0);
    if (!source || !batch || source->Shader != batch->Shader || source->RenderState != batch->RenderState)
        return false;
    const bool colorMaterial = colorMaterialOf(batch->Shader.get());
    const u16 sourceWords = bindableCount(*source);
    const u16 batchWords = bindableCount(*batch);
    u16 from = 0;
    // Must pair the slots exactly as createBatchMaterial does, including the step over the ambient
    // slot, or values would be compared with the wrong parameters.
    for (u16 to = 0; to < batchWords && from < sourceWords; ++to, ++from) {
        if (to == 0 && colorMaterial) continue; // the vertex colour carries it
        if (to == 1 && colorMaterial) {
            const SMaterialParameterDesc* second = parameterOf(*material, source->ParameterMap[1]);
            if (second && second->Semantic == ESPT_AMBIENT_COLOR && ++from >= sourceWords) break;
        }
        const u16 toWord = batch->ParameterMap[to];
        const u16 fromWord = source->ParameterMap[from];
        const SMaterialParameterDesc* d = parameterOf(*m_batchMaterial, toWord);
        if (!d || !parameterOf(*material, fromWord)) continue;
        // Skipped because the batch holds identity there instead of the source's matrix.
        if (d->Semantic == ESPT_TEXTURE_MATRIX) continue;
        if (!material->isParameterEqual(fromWord, *m_batchMaterial, toWord)) return false;
    }
    return true;
}

boost::intrusive_ptr<IBatchBaker> createFixedBatchBaker(IShader* shader, const SFixedShaderAccess& access) {
    // Without a shader or an accessor the word is 0, which selects the plain baker.
    const u32 word = shader && access.getStateWord ? access.getStateWord(shader) : 0;
    // Any of bits 4 to 11 selects the colour-material baker: 0x010 does, while 0x00F masks to 0
    // and gets the plain one.
    if (word & 0xFF0u)
        return boost::intrusive_ptr<IBatchBaker>(new CFixedColorMaterialBatchBaker(shader, access), false);
    return boost::intrusive_ptr<IBatchBaker>(new CFixedBatchBaker(shader), false);
}

} // namespace zorvik::video
