/*
 * Creates and destroys a renderer that lives in one memory block together with its techniques,
 * parameters, default values, keys, passes, binding words and name. allocate lays the block out,
 * and destroy has to release what the parts hold before freeing it. The lookups search the arrays
 * by name or semantic, and the parameter setters write the default values through shared helpers.
 * A render state change only marks the pass as stale; updateRenderStateHash later writes the new
 * hash into the technique key.
 */
#include "video/CMaterialRenderer.h"

#include "CMaterialValueAccess.h"
#include "video/CGlobalMaterialParameterManager.h"
#include "video/CLight.h"
#include "video/IShader.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cstddef>
#include <new>

namespace zorvik::video {

namespace {

// Rounds v up to a multiple of a, which must be a power of two: alignUp(37, 16) is 52 & ~15 = 48.
constexpr std::size_t alignUp(std::size_t v, std::size_t a) { return (v + a - 1) & ~(a - 1); }
constexpr std::size_t BlockAlign = alignof(std::max_align_t);

// Finds the shared entry for a name, so that the searches below can compare entry pointers instead
// of text. Null means that there is no name, no heap or no such entry.
const core::SSharedStringEntry* findSharedName(const c8* name) {
    core::CSharedStringHeap* heap = core::CSharedStringHeap::instance();
    return name && heap ? heap->getString(name, false) : nullptr;
}

} // namespace

// Adds up the non-automatic parameters of shader stages 0 and 1: 6 with 2 automatic plus 3 with 1
// automatic gives 4 + 2 = 6. Loops over ParameterMap use this as the map's length.
u32 SRenderPass::getBindableParameterCount() const {
    if (!Shader) return 0;
    return static_cast<u32>(Shader->getParameterCount(0) - Shader->getAutomaticParameterCount(0)) +
           static_cast<u32>(Shader->getParameterCount(1) - Shader->getAutomaticParameterCount(1));
}

// First adds up the offset of each part, then allocates once and constructs the parts in place.
// The links from techniques to passes and from passes to binding words are not set here.
CMaterialRenderer* CMaterialRenderer::allocate(IVideoDriver* driver, const c8* name, u8 techniqueCount, u32 passCount,
                                               u16 parameterCount, u32 defaultBlockSize, u32 bindingWordCount) {
    if (!name) name = "";
    if (techniqueCount > MaxTechniques) techniqueCount = MaxTechniques;
    // Rounds up to an even number of words: 5 becomes 6, 4 stays 4.
    bindingWordCount = (bindingWordCount + 1) & ~1u;
    const std::size_t nameLength = std::strlen(name);

    std::size_t size = alignUp(sizeof(CMaterialRenderer), BlockAlign);
    const std::size_t techniquesAt = size;
    size = alignUp(size + techniqueCount * sizeof(SMaterialTechnique), BlockAlign);
    const std::size_t parametersAt = size;
    size = alignUp(size + parameterCount * sizeof(SMaterialParameterDesc), BlockAlign);
    const std::size_t defaultsAt = size;
    size = alignUp(size + defaultBlockSize, BlockAlign);
    const std::size_t keysAt = size;
    size = alignUp(size + techniqueCount * sizeof(u32), BlockAlign);
    const std::size_t passesAt = size;
    size = alignUp(size + static_cast<std::size_t>(passCount) * sizeof(SRenderPass), BlockAlign);
    const std::size_t wordsAt = size;
    // No rounding is needed after the words, because the name that follows is made of bytes.
    size += static_cast<std::size_t>(bindingWordCount) * sizeof(u16);
    const std::size_t nameAt = size;
    size += nameLength + 1;

    u8* block = static_cast<u8*>(EngineAlloc(size));
    // Zeroing makes every pointer in the default values null, so releasing or assigning them
    // before they are set finds no old object.
    std::memset(block, 0, size);
    auto* r = new (block) CMaterialRenderer();
    r->m_driver = driver;
    r->m_techniqueCount = techniqueCount;
    r->m_passCount = passCount;
    r->m_parameterCount = parameterCount;
    r->m_defaultBlockSize = defaultBlockSize;
    r->m_techniques = reinterpret_cast<SMaterialTechnique*>(block + techniquesAt);
    for (u32 i = 0; i < techniqueCount; ++i) new (&r->m_techniques[i]) SMaterialTechnique();
    r->m_parameters = reinterpret_cast<SMaterialParameterDesc*>(block + parametersAt);
    for (u32 i = 0; i < parameterCount; ++i) new (&r->m_parameters[i]) SMaterialParameterDesc();
    r->m_defaultValues = block + defaultsAt;
    r->m_techniqueKeys = reinterpret_cast<u32*>(block + keysAt);
    r->m_passes = reinterpret_cast<SRenderPass*>(block + passesAt);
    for (u32 i = 0; i < passCount; ++i) new (&r->m_passes[i]) SRenderPass();
    r->m_bindingWords = bindingWordCount ? reinterpret_cast<u16*>(block + wordsAt) : nullptr;
    r->m_bindingWordCount = bindingWordCount;
    auto* nameCopy = reinterpret_cast<c8*>(block + nameAt);
    std::memcpy(nameCopy, name, nameLength + 1);
    r->m_name = nameCopy;
    return r;
}

// Order matters. Default values go first, while the descriptors still give their offsets and
// types, and global bindings are removed before the destructor of the pass whose map and shader
// are needed to find them. The object itself goes last, since its members locate all the arrays,
// and a single free then returns the whole block.
void CMaterialRenderer::destroy() {
    for (u16 p = 0; p < m_parameterCount; ++p) {
        const SMaterialParameterDesc& d = m_parameters[p];
        releaseParameterValues(m_defaultValues + d.Offset, d.ValueType, d.getElementCount());
    }
    CGlobalMaterialParameterManager* globals = m_driver ? m_driver->getGlobalMaterialParameterManager() : nullptr;
    for (u32 i = 0; i < m_passCount; ++i) {
        SRenderPass& pass = m_passes[i];
        if (globals && pass.ParameterMap) {
            const u32 n = pass.getBindableParameterCount();
            for (u32 w = 0; w < n; ++w) {
                const u16 word = pass.ParameterMap[w];
                // Unbound is tested separately so that it is not taken for a global binding.
                if ((word & SRenderPass::GlobalBit) && word != SRenderPass::Unbound)
                    globals->removeBinding(word & ~SRenderPass::GlobalBit);
            }
        }
        pass.~SRenderPass();
    }
    for (u32 i = 0; i < m_techniqueCount; ++i) m_techniques[i].~SMaterialTechnique();
    for (u32 i = 0; i < m_parameterCount; ++i) m_parameters[i].~SMaterialParameterDesc();
    this->~CMaterialRenderer();
    EngineFree(this);
}

SRenderPass* CMaterialRenderer::getPass(u8 technique, u8 pass) const {
    if (technique >= m_techniqueCount || pass >= m_techniques[technique].PassCount) return nullptr;
    return m_techniques[technique].FirstPass + pass;
}

// 0 is returned for an unknown technique or one without passes, and is also the valid index of the
// very first pass.
u32 CMaterialRenderer::getFirstPassIndex(u8 technique) const {
    if (technique >= m_techniqueCount || !m_techniques[technique].FirstPass) return 0;
    return static_cast<u32>(m_techniques[technique].FirstPass - m_passes);
}

// Passing the previous result plus one as first finds the next parameter with the same name.
u16 CMaterialRenderer::getParameterID(const c8* name, u16 first) const {
    const core::SSharedStringEntry* entry = findSharedName(name);
    if (!entry) return InvalidId;
    for (u32 i = first; i < m_parameterCount; ++i)
        if (m_parameters[i].Name.entry() == entry) return static_cast<u16>(i);
    return InvalidId;
}

u16 CMaterialRenderer::getParameterID(const core::SSharedString& name, u16 first) const {
    if (!name.entry()) return InvalidId;
    for (u32 i = first; i < m_parameterCount; ++i)
        if (m_parameters[i].Name == name) return static_cast<u16>(i);
    return InvalidId;
}

u16 CMaterialRenderer::getParameterIDBySemantic(u16 semantic, u16 first) const {
    for (u32 i = first; i < m_parameterCount; ++i)
        if (m_parameters[i].Semantic == semantic) return static_cast<u16>(i);
    return InvalidId;
}

u8 CMaterialRenderer::getTechniqueID(const c8* name) const {
    const core::SSharedStringEntry* entry = findSharedName(name);
    if (!entry) return InvalidTechnique;
    for (u32 i = 0; i < m_techniqueCount; ++i)
        if (m_techniques[i].Name.entry() == entry) return static_cast<u8>(i);
    return InvalidTechnique;
}

bool CMaterialRenderer::setRenderState(u8 technique, u8 pass, const SRenderState& state) {
    SRenderPass* p = getPass(technique, pass);
    if (!p) return false;
    // Setting an equal state succeeds without marking anything, so the technique key is not
    // recomputed needlessly.
    if (p->RenderState == state) return true;
    p->RenderState = state;
    p->StateChanged = 1;
    // CMaterial::getTechniqueKey checks this mark on the first pass and recomputes the hash when
    // the key is next requested.
    p->HashStale = 1;
    return true;
}

// Base 13 hash over the bytes of the state, cut to 16 bits at each step so that it fits the low
// half of a key. Bytes 1, 2, 3 give 1, then 15, then 198.
u16 CMaterialRenderer::computeRenderStateHash(const SRenderState& state) {
    u8 bytes[sizeof(SRenderState)];
    std::memcpy(bytes, &state, sizeof(bytes));
    u16 h = 0;
    for (u8 b : bytes) h = static_cast<u16>(b + h * 13u);
    return h;
}

void CMaterialRenderer::updateRenderStateHash(u8 technique) {
    SRenderPass* p = getPass(technique, 0);
    if (!p) return;
    // Replaces the low half only; the shader ID in the high half was put there by
    // CMaterial::getTechniqueKey.
    m_techniqueKeys[technique] = (m_techniqueKeys[technique] & 0xFFFF0000u) | computeRenderStateHash(p->RenderState);
    p->HashStale = 0;
}

// Counts the distinct light parameters that a pass binds. If 3 and 4 are light parameters, the
// words 3, 3, 4 count as 2. A light array counts once, because parameters are counted and not
// elements.
u16 CMaterialRenderer::getPassLightCount(u8 technique, u8 pass) const {
    const SRenderPass* p = getPass(technique, pass);
    if (!p || !p->ParameterMap) return 0;
    const u32 n = p->getBindableParameterCount();
    u16 count = 0;
    for (u32 w = 0; w < n; ++w) {
        const u16 index = p->ParameterMap[w];
        if (index >= m_parameterCount || m_parameters[index].Semantic != ESPT_LIGHT) continue;
        bool seen = false;
        // Looks back over the earlier words so that a parameter bound in both shader stages is
        // counted once.
        for (u32 v = 0; v < w && !seen; ++v) seen = p->ParameterMap[v] == index;
        if (!seen) ++count;
    }
    return count;
}

// The braces hand over this renderer's descriptors, their count and its default block, so the
// helper works on the defaults and not on a material's values.
bool CMaterialRenderer::setParameter(u16 index, u32 element, const boost::intrusive_ptr<ITexture>& texture) {
    return detail::accepted(detail::setTexture({m_parameters, m_parameterCount, m_defaultValues}, index, element,
                                               texture.get()));
}

bool CMaterialRenderer::setParameter(u16 index, u32 element, const boost::intrusive_ptr<CLight>& light) {
    return detail::accepted(
        detail::setLight({m_parameters, m_parameterCount, m_defaultValues}, index, element, light.get()));
}

bool CMaterialRenderer::setParameter(u16 index, u32 element, const core::matrix4& matrix) {
    return detail::accepted(detail::setMatrix({m_parameters, m_parameterCount, m_defaultValues}, index, element, matrix));
}

bool CMaterialRenderer::setParameterCvt(u16 index, u32 element, SColor color) {
    return detail::accepted(
        detail::setCvtColor({m_parameters, m_parameterCount, m_defaultValues}, index, element, color));
}

// The helper's result is returned as it is, without the accepted conversion that the
// single-element setters use.
bool CMaterialRenderer::setParameterArray(u16 index, u32 sourceValueType, const void* source, u32 stride) {
    return detail::setArray({m_parameters, m_parameterCount, m_defaultValues}, index, sourceValueType, source, stride);
}

void CMaterialRenderer::resetDefaultValues() {
    detail::resetNeutral({m_parameters, m_parameterCount, m_defaultValues});
}

} // namespace zorvik::video
