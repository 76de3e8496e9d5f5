/*
 * Draws the scene into a colour target of the screen's size and brings it to the screen through
 * one full-screen effect. Update runs before the scene: it publishes the shader globals, picks the
 * render scale and pushes the target, or lets a plain copy go straight to the screen. Render runs
 * after the scene: it pops the target, draws the effect in m_current (-1 means none) or queued
 * rain drops over a plain copy, then advances the pause flash and the blur's decay. Changes of
 * screen, scale or detail model end in SetRenderScale, which recomputes the quad and the globals.
 */
#include "PostEffectManager.h"

#include "EffectClocks.h"
#include "GameSceneManager.h"

#include "collada/CColladaDatabase.h"
#include "os.h"
#include "scene/ICameraSceneNode.h"
#include "video/CCommonGLRenderTarget.h"
#include "video/CGlobalMaterialParameterManager.h"
#include "video/CMaterialRenderer.h"
#include "video/CTextureManager.h"
#include "video/IFramebuffer.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace zorvik;

namespace {

// The last manager constructed. The destructor clears it only if it still names that manager, so
// an older one going away does not unset a newer one.
PostEffectManager* s_instance = nullptr;

std::function<bool()>& aspectRefresh() {
    static std::function<bool()> refresh;
    return refresh;
}

std::function<bool()>& rainDropsQueued() {
    static std::function<bool()> queued;
    return queued;
}

constexpr const char* kFrameBufferSampler = "FrameBuffer-sampler";
// Update sets it to 1 together with the sampler, and to 0 during the pause flash, when the sampler
// keeps the texture it had.
constexpr const char* kVarFu = "varFu";
// (target width, target height, drawn width, drawn height) in pixels, for the effects' shaders.
constexpr const char* kTargetSize = "PostTargetSize";
// (reference width, reference height, reference / target width, reference / target height): the
// effects' offsets, centres and overlay images are given in the reference target's coordinates.
constexpr const char* kReferenceSize = "PostReferenceSize";
// (glow target width, height, and the factors that turn the colour target's coordinates into the
// glow target's: colour target size x drawn glow / (drawn size x glow target size)).
constexpr const char* kGlowSize = "PostGlowSize";

} // namespace

// Statics, so shared between managers: readScreenSize fills the screen size, updateReferenceSize
// the reference size and SetRenderScale the target size. The last two use the screen size, so it
// has to be read first.
int32_t PostEffectManager::s_screenWidth = 0;
int32_t PostEffectManager::s_screenHeight = 0;
int32_t PostEffectManager::s_targetWidth = 0;
int32_t PostEffectManager::s_targetHeight = 0;
int32_t PostEffectManager::s_referenceWidth = 0;
int32_t PostEffectManager::s_referenceHeight = 0;

PostEffectSettings& GetPostEffectSettings() {
    static PostEffectSettings settings;
    return settings;
}

// ---------------------------------------------------------------------------------------------
// The effects

void PostEffect::Init(const boost::intrusive_ptr<video::CMaterial>& material) { m_material = material; }

// 0xffff stands for a missing parameter, and a missing material gives it too. The set overloads
// skip that id, so an effect file without some parameter does not stop the effect.
uint16_t PostEffect::parameter(const char* name) const {
    return m_material ? m_material->getRenderer()->getParameterID(name) : 0xffff;
}

void PostEffect::set(uint16_t id, float value) {
    if (m_material && id != 0xffff) m_material->setParameterCvt(id, 0, value);
}

void PostEffect::set(uint16_t id, const float (&value)[4]) {
    if (m_material && id != 0xffff)
        m_material->setParameterCvt(id, 0, core::vector4df(value[0], value[1], value[2], value[3]));
}

// A negative filter leaves the texture's own filter in place, while the wrap mode is set in both
// directions regardless. Both are set on the texture object, not on the material, so they hold for
// whatever else samples that object. Without the parameter or the texture nothing is bound.
void PostEffect::bindFileTexture(const char* parameterName, const char* fileName, int minFilter, int magFilter,
                                 int wrap) {
    const uint16_t id = parameter(parameterName);
    video::IVideoDriver* driver = m_material ? m_material->getRenderer()->getDriver() : nullptr;
    video::CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    if (id == 0xffff || !textures) return;
    boost::intrusive_ptr<video::ITexture> texture = textures->getTexture(fileName);
    if (!texture) return;
    if (minFilter >= 0) texture->setMinFilter(static_cast<video::E_TEXTURE_FILTER>(minFilter));
    if (magFilter >= 0) texture->setMagFilter(static_cast<video::E_TEXTURE_FILTER>(magFilter));
    texture->setWrapU(static_cast<video::E_TEXTURE_CLAMP>(wrap));
    texture->setWrapV(static_cast<video::E_TEXTURE_CLAMP>(wrap));
    m_material->setParameter(id, 0, texture);
}

// The base Init comes first because parameter reads m_material. The ids are looked up once here,
// so Apply needs no search by name.
void BloomEffect::Init(const boost::intrusive_ptr<video::CMaterial>& material) {
    PostEffect::Init(material);
    m_blurOffsetX = parameter("blurOffsetX");
    m_blurOffsetY = parameter("blurOffsetY");
    m_bloomFactor = parameter("bloomFactor");
    m_origFactor = parameter("origFactor");
}

void BloomEffect::Apply() {
    set(m_blurOffsetX, 0.01f);
    set(m_blurOffsetY, 0.008f);
    set(m_bloomFactor, {0.2f, 0.05f, 0.05f, 1.0f});
    set(m_origFactor, {1.0f, 1.0f, 1.0f, 1.0f});
}

void RadialBlurEffect::Init(const boost::intrusive_ptr<video::CMaterial>& material) {
    PostEffect::Init(material);
    m_centerX = parameter("center_x");
    m_centerY = parameter("center_y");
    m_scale = parameter("scale");
    m_defaultCenterX = 0.50731f;
    m_defaultCenterY = 0.33222f;
}

// The custom centre and strength win while customRadialBlur is set; otherwise the strength is
// defaultBlurScale, which advanceFlash drives. That runs after the draw, so a new value shows in
// the next drawn frame.
void RadialBlurEffect::Apply() {
    const PostEffectSettings& s = GetPostEffectSettings();
    if (s.customRadialBlur) {
        set(m_centerX, s.blurCenterX);
        set(m_centerY, s.blurCenterY);
        set(m_scale, s.customBlurScale);
    } else {
        set(m_centerX, m_defaultCenterX);
        set(m_centerY, m_defaultCenterY);
        set(m_scale, s.defaultBlurScale);
    }
}

void RainEffect::Init(const boost::intrusive_ptr<video::CMaterial>& material) {
    PostEffect::Init(material);
    bindFileTexture("texture1", "rain_normal.tga", video::ETF_LINEAR, video::ETF_LINEAR, video::ETC_REPEAT);
}

// The effect reads four textures: texture0 is the scene and texture3 the glow, both bound by the
// manager in bindColorTarget and bindGlow, and the other two come from the files named here.
void DirtyBloomEffect::Init(const boost::intrusive_ptr<video::CMaterial>& material) {
    PostEffect::Init(material);
    m_blurOffsetX = parameter("blurOffsetX");
    m_blurOffsetY = parameter("blurOffsetY");
    m_raysOffsetX = parameter("raysOffsetX");
    m_raysOffsetY = parameter("raysOffsetY");
    m_raysScaleId = parameter("raysScale");
    m_dirt[0] = parameter("dirtMatrixXX");
    m_dirt[1] = parameter("dirtMatrixXY");
    m_dirt[2] = parameter("dirtMatrixYX");
    m_dirt[3] = parameter("dirtMatrixYY");
    m_bloomFactor = parameter("bloomFactor");
    m_dirtFactor = parameter("dirtFactor");
    bindFileTexture("texture1", "camera_dirt_1024.tga", -1, -1, video::ETC_REPEAT);
    bindFileTexture("texture2", "light-streaks.tga", -1, -1, video::ETC_CLAMP);
}

void DirtyBloomEffect::Apply() {
    set(m_blurOffsetX, 0.001f);
    set(m_blurOffsetY, 0.001f);
    set(m_raysOffsetX, 0.5f);
    set(m_raysOffsetY, 0.25f);
    set(m_raysScaleId, m_raysScale);
    for (int i = 0; i < 4; ++i) set(m_dirt[i], m_dirtMatrix[i]);
    set(m_bloomFactor, {0.3f, 0.3f, 0.3f, 1.0f});
    set(m_dirtFactor, {1.0f, 1.0f, 1.0f, 1.0f});
}

// ---------------------------------------------------------------------------------------------
// The manager

PostEffectManager* PostEffectManager::GetInstance() { return s_instance; }

int32_t& PostEffectManager::FrameCounter() {
    static int32_t counter = 1;
    return counter;
}

void PostEffectManager::SetAspectRatioRefresh(std::function<bool()> refresh) { aspectRefresh() = std::move(refresh); }

void PostEffectManager::SetRainDropSource(std::function<bool()> queuesDrops) { rainDropsQueued() = std::move(queuesDrops); }

// Answers true also for drops still to come: Update asks before the scene is drawn, when
// m_dropCount may be 0 although the source will queue some later. In the last term the first
// brackets fetch the stored function and the second call it.
bool PostEffectManager::dropsThisFrame() const {
    return m_dropCount > 0 || (rainDropsQueued() && rainDropsQueued()());
}

// 960 gives 1024, 1024 stays 1024, and zero or a negative size gives 1. The limit of 2^30 stops
// the shift before it overflows the signed type.
int32_t PostEffectManager::nextPowerOfTwo(int32_t n) {
    int32_t p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

const GameRenderValues& PostEffectManager::values() const {
    return m_sceneManager ? m_sceneManager->getRenderValues() : GetGameRenderValues();
}

video::IVideoDriver* PostEffectManager::driver() const {
    return m_sceneManager ? m_sceneManager->Driver : nullptr;
}

void PostEffectManager::readScreenSize() {
    video::IVideoDriver* d = driver();
    s_screenWidth = s_screenHeight = 0;
    if (!d) return;
    if (video::IFramebuffer* screen = d->getScreenRenderTarget()) {
        s_screenWidth = screen->getSize().Width;
        s_screenHeight = screen->getSize().Height;
    } else if (video::IRenderTarget* current = d->getCurrentRenderTarget()) {
        s_screenWidth = current->getSize().Width;
        s_screenHeight = current->getSize().Height;
    } else {
        s_screenWidth = d->getScreenSize().Width;
        s_screenHeight = d->getScreenSize().Height;
    }
}

// Gives the frame the effects' offsets refer to, not the size of a texture. A 960 x 640 screen at
// scale 0.5 first gives 512 x 512, and the last step raises it to 1024 x 1024. Model 11 starts at
// 1024 x 1024, which a 2048 x 1536 screen raises to 2048 x 2048.
void PostEffectManager::ReferenceSize(int32_t model, float renderScale, bool dynamicResolution, int32_t width,
                                      int32_t height, int32_t& outWidth, int32_t& outHeight) {
    if (model == 7 || model == 11) {
        outWidth = outHeight = 1024;
    } else if (model == 12) {
        outWidth = outHeight = 2048;
    } else if (dynamicResolution) {
        outWidth = nextPowerOfTwo(width);
        outHeight = nextPowerOfTwo(height);
    } else {
        outWidth = nextPowerOfTwo(static_cast<int32_t>(static_cast<float>(width) * renderScale));
        outHeight = nextPowerOfTwo(static_cast<int32_t>(static_cast<float>(height) * renderScale));
    }
    // A fixed size never cuts the screen off.
    outWidth = std::max(outWidth, nextPowerOfTwo(width));
    outHeight = std::max(outHeight, nextPowerOfTwo(height));
}

// Returns early when the colour target has the screen's size already; otherwise it builds the
// colour and glow textures, the depth buffer and the render targets anew and binds them to the
// effects. SetRenderScale has to follow, since the quad's coordinates are divided by the target's
// size.
void PostEffectManager::makeTargets() {
    video::IVideoDriver* d = driver();
    if (!d || !d->getTextureManager()) return;
    // The screen's size (one pixel at least): nothing outside the screen is drawn or read, so the
    // target's clears are whole ones.
    const int32_t tw = std::max(s_screenWidth, 1), th = std::max(s_screenHeight, 1);
    if (m_colorTarget && static_cast<int32_t>(m_colorTarget->getWidth()) == tw &&
        static_cast<int32_t>(m_colorTarget->getHeight()) == th)
        return;
    if (m_colorTarget) {
        // The materials and the global still hold the old textures until they are bound to the
        // new ones: their entries go now, so the new ones take the names.
        video::CTextureManager* textures = d->getTextureManager();
        for (const video::ITexture* old : {m_colorTarget.get(), m_glowTexture.get()}) {
            if (!old) continue;
            const u16 id = textures->getTextureID(old->getName().c_str());
            // The entry found by name is removed only if it is this very texture, so another
            // texture under the same name stays.
            if (id != video::CTextureManager::InvalidId && textures->getTextureByID(id) == old)
                textures->removeTexture(id, true);
        }
        m_target = nullptr;
        m_depth = nullptr;
        m_colorTarget = nullptr;
        m_glowTarget = nullptr;
        m_glowTexture = nullptr;
    }
    const bool mipmaps = d->getOption(video::EDO_TEXTURE_MIPMAPS);
    d->setOption(video::EDO_TEXTURE_MIPMAPS, false);
    video::STextureDesc desc;
    desc.Type = video::ETT_2D;
    desc.Format = video::EPF_R8G8B8A8;
    desc.Width = static_cast<u32>(tw);
    desc.Height = static_cast<u32>(th);
    desc.HasMipMaps = false;
    desc.IsRenderTarget = true;
    m_colorTarget = d->getTextureManager()->addTexture("MRTColorTarget", desc);
    // The camera-dirt bloom's glow, a quarter of the sides (rounded up), read with linear
    // filtering.
    desc.Width = static_cast<u32>((tw + kGlowDivisor - 1) / kGlowDivisor);
    // A 1366 x 768 screen gives a glow of 342 x 192, as (1366 + 3) / 4 = 342. glowViewport rounds
    // the same way, so at full scale the drawn part fills this texture.
    desc.Height = static_cast<u32>((th + kGlowDivisor - 1) / kGlowDivisor);
    m_glowTexture = d->getTextureManager()->addTexture("MRTGlowTarget", desc);
    d->setOption(video::EDO_TEXTURE_MIPMAPS, mipmaps);
    if (m_colorTarget) {
        applyTargetFilter();
        // Sides of any length: sampled clamped, never repeated.
        m_colorTarget->setWrapU(video::ETC_CLAMP_TO_EDGE);
        m_colorTarget->setWrapV(video::ETC_CLAMP_TO_EDGE);
    }
    if (m_glowTexture) {
        m_glowTexture->setMinFilter(video::ETF_LINEAR);
        m_glowTexture->setMagFilter(video::ETF_LINEAR);
        m_glowTexture->setWrapU(video::ETC_CLAMP_TO_EDGE);
        m_glowTexture->setWrapV(video::ETC_CLAMP_TO_EDGE);
        m_glowTarget = boost::intrusive_ptr<video::IRenderTarget>(d->createTextureRenderTarget(m_glowTexture, 0), false);
    }
    m_depth = boost::intrusive_ptr<video::IRenderBuffer>(
        d->createRenderBuffer(video::EPF_DEPTH24, core::dimension2di(tw, th)), false);
    m_target = boost::intrusive_ptr<video::IRenderTarget>(d->createRenderTarget(), false);
    if (auto* target = dynamic_cast<video::CCommonGLRenderTarget*>(m_target.get())) {
        bool attached = m_colorTarget && target->addTexture(video::ERTA_COLOR, m_colorTarget, 0, 0);
        attached = attached && m_depth && target->addRenderBuffer(video::ERTA_DEPTH, m_depth);
        if (!attached) os::Log::write("PostEffectManager: the colour target could not be attached", 3);
    }
    // Every effect samples the new target.
    for (auto& effect : m_effects)
        if (effect) {
            // In the constructor the slots are still empty here and loadEffects does the binding.
            // After a resize this loop replaces the old textures in the materials.
            bindColorTarget(effect->GetMaterial());
            bindGlow(effect.get());
        }
}

// Models 7, 11 and 12, which start from a fixed size in ReferenceSize, shrink the target with
// linear filtering; the others take the nearest texel. The choice depends on m_model, so
// ApplyDetail calls this again.
void PostEffectManager::applyTargetFilter() {
    if (!m_colorTarget) return;
    const bool linear = m_model == 7 || m_model == 11 || m_model == 12;
    m_colorTarget->setMinFilter(linear ? video::ETF_LINEAR : video::ETF_NEAREST);
    m_colorTarget->setMagFilter(video::ETF_LINEAR);
}

void PostEffectManager::bindColorTarget(const boost::intrusive_ptr<video::CMaterial>& material) {
    if (!material) return;
    const u16 id = material->getRenderer()->getParameterID("texture0");
    if (id != 0xffff) material->setParameter(id, 0, m_colorTarget);
}

// The bloom draws in two steps, so two materials are bound: the glow material reads the scene, and
// the bloom's own material reads the finished glow as texture3. Other effects are left alone.
void PostEffectManager::bindGlow(PostEffect* effect) {
    auto* dirty = dynamic_cast<DirtyBloomEffect*>(effect);
    if (!dirty) return;
    bindColorTarget(dirty->GetGlowMaterial());
    if (const boost::intrusive_ptr<video::CMaterial>& material = dirty->GetMaterial()) {
        const u16 id = material->getRenderer()->getParameterID("texture3");
        if (id != 0xffff) material->setParameter(id, 0, m_glowTexture);
    }
}

// At scale 0.75 a 1366 x 768 screen has a viewport of 1024 x 576, and the glow's drawn part is
// then 256 x 144.
core::recti PostEffectManager::glowViewport() const {
    return core::recti(0, 0, (m_viewport.getWidth() + kGlowDivisor - 1) / kGlowDivisor,
                       (m_viewport.getHeight() + kGlowDivisor - 1) / kGlowDivisor);
}

void PostEffectManager::updateReferenceSize() {
    const DeviceDetailValues& detail = values().detail;
    const float r = detail.renderScale > 0.f ? detail.renderScale : 1.f;
    ReferenceSize(m_model, r, detail.dynamicResolution, s_screenWidth, s_screenHeight, s_referenceWidth,
                  s_referenceHeight);
}

void PostEffectManager::loadEffects(bool dirtyBloomOnly) {
    video::IVideoDriver* d = driver();
    if (!d) return;
    const bool mipmaps = d->getOption(video::EDO_TEXTURE_MIPMAPS);
    d->setOption(video::EDO_TEXTURE_MIPMAPS, false);
    collada::CColladaDatabase database("PostEffect.bdae");
    struct SEntry {
        int32_t Index;
        const char* Technique;
    };
    const SEntry entries[] = {{kNull, "Null"}, {kBloom, "Bloom"}, {kRadialBlur, "RadialBlur"}, {kRain, "Rain"},
                              {kDirtyBloom, "DirtyBloom"}};
    for (const SEntry& e : entries) {
        // The camera-dirt bloom is skipped up to detail model 10, however the function is called.
        // With dirtyBloomOnly, which ApplyDetail passes, the other effects are skipped and their
        // slots keep what they hold.
        if (e.Index == kDirtyBloom ? m_model <= 10 : dirtyBloomOnly) continue;
        std::unique_ptr<PostEffect> effect;
        switch (e.Index) {
        case kNull: effect = std::make_unique<NullEffect>(); break;
        case kBloom: effect = std::make_unique<BloomEffect>(); break;
        case kRadialBlur: effect = std::make_unique<RadialBlurEffect>(); break;
        case kRain: effect = std::make_unique<RainEffect>(); break;
        default: effect = std::make_unique<DirtyBloomEffect>(); break;
        }
        boost::intrusive_ptr<video::CMaterial> material;
        // A missing technique still fills the slot, with an effect that has no material: its
        // setters do nothing and drawQuad sets NoTechnique.
        if (database.isValid() && database.getEffect(e.Technique)) {
            boost::intrusive_ptr<video::CMaterialRenderer> renderer = database.constructEffect(d, e.Technique);
            if (renderer) material = video::CMaterial::allocate(renderer, e.Technique);
            if (material) {
                const u8 technique = renderer->getTechniqueID(e.Technique);
                if (technique != video::CMaterialRenderer::InvalidTechnique) material->setTechnique(technique);
            }
        } else {
            os::Log::writef(3, "PostEffectManager: PostEffect.bdae has no technique %s", e.Technique);
        }
        effect->Init(material);
        if (auto* dirty = dynamic_cast<DirtyBloomEffect*>(effect.get()); dirty && material) {
            const boost::intrusive_ptr<video::CMaterialRenderer> renderer(material->getRenderer());
            // The glow step shares the bloom's renderer but needs a material of its own, because a
            // material is set to one technique at a time.
            const u8 technique = renderer->getTechniqueID("DirtyBloomGlow");
            boost::intrusive_ptr<video::CMaterial> glow;
            if (technique != video::CMaterialRenderer::InvalidTechnique)
                glow = video::CMaterial::allocate(renderer, "DirtyBloomGlow");
            if (glow) {
                glow->setTechnique(technique);
                dirty->SetGlowMaterial(glow);
            } else {
                os::Log::write("PostEffectManager: PostEffect.bdae has no technique DirtyBloomGlow", 3);
            }
        }
        bindColorTarget(material);
        bindGlow(effect.get());
        m_effects[e.Index] = std::move(effect);
    }
    d->setOption(video::EDO_TEXTURE_MIPMAPS, mipmaps);
}

PostEffectManager::PostEffectManager(GameSceneManager* sceneManager) : m_sceneManager(sceneManager) {
    const GameRenderValues& v = values();
    m_model = v.detailModel;
    const float r = v.detail.renderScale > 0.f ? v.detail.renderScale : 1.f;
    video::IVideoDriver* d = driver();

    // 1. Post effects start off on the old devices.
    m_current = v.detail.oldDevice ? -1 : 0;

    // 2. The screen: the main render target's logical screen (the game's view, without the bars
    // of a window narrower than it).
    readScreenSize();
    const int32_t W = s_screenWidth, H = s_screenHeight;

    // 3. and 4. The colour target of the screen's size, its depth buffer and the render target,
    // without mipmaps. The effects' coordinates keep the frame of the device row's own target
    // size (the reference size), so the effects look as they did on it.
    updateReferenceSize();
    makeTargets();

    // 5. Rectangles.
    m_destination = core::recti(0, 0, W, H);
    m_source = m_viewport = core::recti(0, 0, static_cast<s32>(static_cast<float>(W) * r),
                                        static_cast<s32>(static_cast<float>(H) * r));

    // 6. The screen quad over the manager's own vertices.
    const u32 quadMask = video::getVertexAttributeMask(video::EVA_POSITION) |
                         video::getVertexAttributeMask(video::EVA_TEXCOORD0);
    m_quadStreams = video::CVertexStreams::allocate(quadMask);
    if (d && m_quadStreams) {
        boost::intrusive_ptr<video::IBuffer> buffer;
        // m_quad has no values yet. SetRenderScale writes the array later without touching this
        // buffer, so the buffer has to stay on the array's own memory, and the array has to live
        // as long as the streams.
        d->createBuffer(buffer, video::EBT_VERTEX, video::EBU_CLIENT_ONLY, sizeof m_quad, m_quad, false);
        video::SVertexStreamDescription q[2] = {{buffer.get(), 0, video::EVAVT_FLOAT, 3, sizeof(SScreenVertex)},
                                                {buffer.get(), 12, video::EVAVT_FLOAT, 2, sizeof(SScreenVertex)}};
        m_quadStreams->setStreams(q, quadMask, false);
        m_quadStreams->setVertexCount(4);
    }

    // 7. The quad for the device's scale.
    SetRenderScale(r);

    // The global parameters the effect materials may bind (before any material is built).
    declareGlobals();

    // 8. and 9. The effects from the effect file, in index order.
    loadEffects(false);

    // 10. The rain mesh: 300 vertices of 36 bytes.
    m_rainVertices = std::make_unique<SRainVertex[]>(kMaxRainDrops * 6);
    std::memset(m_rainVertices.get(), 0, kRainBufferBytes);
    const u32 rainMask = quadMask | video::getVertexAttributeMask(video::EVA_TEXCOORD1) |
                         video::getVertexAttributeMask(video::EVA_TEXCOORD2);
    m_rainStreams = video::CVertexStreams::allocate(rainMask);
    if (d && m_rainStreams) {
        boost::intrusive_ptr<video::IBuffer> buffer;
        d->createBuffer(buffer, video::EBT_VERTEX, video::EBU_CLIENT_ONLY, kRainBufferBytes, m_rainVertices.get(),
                        false);
        // Position at byte 0, the place in the colour target at 12, the place within the drop at
        // 20 and the alpha pair at 28, 36 bytes together. AddRainDrop writes its vertices in this
        // layout.
        video::SVertexStreamDescription r4[4] = {{buffer.get(), 0, video::EVAVT_FLOAT, 3, kRainVertexBytes},
                                                 {buffer.get(), 12, video::EVAVT_FLOAT, 2, kRainVertexBytes},
                                                 {buffer.get(), 20, video::EVAVT_FLOAT, 2, kRainVertexBytes},
                                                 {buffer.get(), 28, video::EVAVT_FLOAT, 2, kRainVertexBytes}};
        m_rainStreams->setStreams(r4, rainMask, false);
        m_rainStreams->setVertexCount(kMaxRainDrops * 6);
    }
    m_dropCount = 0;
    // Taken here so that the first Update measures the time since construction and not since the
    // clock's zero.
    m_lastMicros = FrameClockMicros();
    s_instance = this;
}

// The textures' size follows from the screen alone, so makeTargets is not needed here; the filter,
// the reference size and the presence of the camera-dirt bloom are what change with the model.
void PostEffectManager::ApplyDetail(int32_t model) {
    if (model == m_model) return;
    m_model = model;
    applyTargetFilter();
    updateReferenceSize();
    // Cleared so that SetRenderScale does its work at an unchanged scale too: the reference size
    // may have changed, and the globals published there must follow.
    m_scaleSet = false;
    SetRenderScale(m_scale > 0.f ? m_scale : 1.f);
    // DirtyBloom exists on the detail models above 10 only.
    if (model > 10 && !m_effects[kDirtyBloom]) {
        loadEffects(true);
    } else if (model <= 10 && m_effects[kDirtyBloom]) {
        m_effects[kDirtyBloom].reset();
        if (m_current == kDirtyBloom) m_current = 0;
    }
}

PostEffectManager::~PostEffectManager() {
    if (s_instance == this) s_instance = nullptr;
    video::IVideoDriver* d = driver();
    // Between Update and Render the manager's target is still on the driver's stack. It is taken
    // off and the scissor put back, so that later drawing does not go into a target that is being
    // released.
    if (d && m_pushed && d->getCurrentRenderTarget() == m_target.get()) {
        d->popRenderTarget();
        if (m_scissored) {
            d->setScissorRect(m_savedScissorRect);
            d->setScissorTestEnable(m_savedScissorEnable);
        }
    }
    for (auto& effect : m_effects) effect.reset();
    if (d) {
        // The global keeps no stale reference to the target.
        if (video::CGlobalMaterialParameterManager* g = d->getGlobalMaterialParameterManager()) {
            const u16 id = g->getParameterID(kFrameBufferSampler);
            if (id != video::CGlobalMaterialParameterManager::InvalidId)
                g->setParameter(id, 0, boost::intrusive_ptr<video::ITexture>());
        }
        m_target = nullptr;
        m_glowTarget = nullptr;
        if (m_colorTarget && d->getTextureManager()) {
            video::ITexture* texture = m_colorTarget.get();
            m_colorTarget = nullptr;
            d->getTextureManager()->removeTexture(texture);
        }
        if (m_glowTexture && d->getTextureManager()) {
            video::ITexture* texture = m_glowTexture.get();
            m_glowTexture = nullptr;
            d->getTextureManager()->removeTexture(texture);
        }
    }
    m_colorTarget = nullptr;
    m_glowTexture = nullptr;
    m_glowTarget = nullptr;
    m_depth = nullptr;
    // The streams read m_quad and m_rainVertices, which are destroyed after this body has run, so
    // the streams go first.
    m_rainStreams = nullptr;
    m_quadStreams = nullptr;
}

// Gives null for -1, for an index past the slots and for an empty slot, so callers can pass
// m_current unchecked.
PostEffect* PostEffectManager::GetEffect(int32_t index) const {
    return index >= 0 && index < kSlotCount ? m_effects[index].get() : nullptr;
}

void PostEffectManager::ReplaceEffect(int32_t index, std::unique_ptr<PostEffect> effect) {
    if (index < 0 || index >= kSlotCount) return;
    // A replacement without a material takes over the old effect's, and its Init looks up the
    // parameter ids in it. This has to happen before the old effect is destroyed by the move.
    if (effect && m_effects[index] && !effect->GetMaterial()) effect->Init(m_effects[index]->GetMaterial());
    m_effects[index] = std::move(effect);
    if (!m_effects[index] && m_current == index) m_current = -1;
}

// The index is unsigned, so -1 arrives as a huge number and ends in Reset, not in switching
// effects off; SelectEffect takes -1 for that. A missing or disabled effect is refused and the
// current one goes on.
void PostEffectManager::SetEffect(uint32_t index) {
    if (index >= 21) {
        Reset();
        return;
    }
    if (static_cast<int32_t>(index) == m_current) return;
    // Index 20 has no slot: it counts as an empty one.
    PostEffect* effect = GetEffect(static_cast<int32_t>(index));
    if (!effect || !effect->IsEnabled()) return;
    m_current = static_cast<int32_t>(index);
    effect->OnActivate();
}

// Unlike SetEffect this does not ask IsEnabled. A disabled effect can become current, but Update
// then leaves the target unused and the scene is drawn without an effect.
void PostEffectManager::SelectEffect(int32_t index) {
    if (index < -1 || index > 20) {
        Reset();
        return;
    }
    if (index == m_current) return;
    if (index == -1) {
        m_current = -1;
        return;
    }
    PostEffect* effect = GetEffect(index);
    if (!effect) return;
    m_current = index;
    effect->OnActivate();
}

// Goes back to the plain copy and puts the camera's aspect ratio right. An installed refresh that
// answers true has dealt with the ratio; otherwise it comes from the current target's viewport,
// for example 960 / 640 = 1.5. An empty viewport leaves the camera alone.
void PostEffectManager::Reset() {
    m_current = 0;
    video::IVideoDriver* d = driver();
    const bool refreshed = aspectRefresh() && aspectRefresh()();
    if (!refreshed && m_sceneManager && d) {
        if (scene::ICameraSceneNode* camera = m_sceneManager->getActiveCamera()) {
            if (video::IRenderTarget* target = d->getCurrentRenderTarget()) {
                const core::recti& vp = target->getViewport();
                if (vp.getHeight() > 0) camera->setAspectRatio(static_cast<f32>(vp.getWidth()) / vp.getHeight());
            }
        }
    }
    if (d)
        if (video::IRenderTarget* target = d->getCurrentRenderTarget()) target->setViewport(m_viewport);
}

// The order is fixed: makeTargets reads the new screen size, and SetRenderScale needs the new
// target and reference sizes. A true answer means the colour texture was replaced, so a pointer to
// the old one is out of date.
bool PostEffectManager::ResizeScreen() {
    video::IVideoDriver* d = driver();
    if (!d || !d->getScreenRenderTarget()) return false;
    readScreenSize();
    m_destination = core::recti(0, 0, s_screenWidth, s_screenHeight);
    const video::ITexture* before = m_colorTarget.get();
    makeTargets();
    updateReferenceSize();
    const float scale = m_scale > 0.f ? m_scale : 1.f;
    m_scaleSet = false;
    SetRenderScale(scale);
    return m_colorTarget.get() != before;
}

// Sets the part of the target the scene fills and the quad that reads it. On a 960 x 640 screen
// 0.75 gives a viewport of 720 x 480; the quad still spans 960 x 640, but its right U is 720.5 /
// 960 = 0.7505.
void PostEffectManager::SetRenderScale(float scale) {
    // The target holds the screen at most.
    scale = std::min(scale, 1.f);
    // Update calls this each frame, so an unchanged scale returns at once. Callers that changed
    // one of the sizes clear m_scaleSet first to get past this line.
    if (m_scaleSet && scale == m_scale) return;
    m_scale = scale;
    m_scaleSet = true;
    const float W = static_cast<float>(s_screenWidth), H = static_cast<float>(s_screenHeight);
    m_source = m_viewport = core::recti(0, 0, static_cast<s32>(W * scale), static_cast<s32>(H * scale));
    // The quad's coordinates are relative to the target's real size.
    s_targetWidth = m_colorTarget ? static_cast<int32_t>(m_colorTarget->getWidth()) : std::max(s_screenWidth, 1);
    s_targetHeight = m_colorTarget ? static_cast<int32_t>(m_colorTarget->getHeight()) : std::max(s_screenHeight, 1);
    const float tw = static_cast<float>(s_targetWidth), th = static_cast<float>(s_targetHeight);
    const float l = static_cast<float>(m_destination.UpperLeftCorner.X);
    const float t = static_cast<float>(m_destination.UpperLeftCorner.Y);
    const float r = static_cast<float>(m_destination.LowerRightCorner.X);
    const float b = static_cast<float>(m_destination.LowerRightCorner.Y);
    const float sl = static_cast<float>(m_source.UpperLeftCorner.X);
    const float st = static_cast<float>(m_source.UpperLeftCorner.Y);
    const float sr = static_cast<float>(m_source.LowerRightCorner.X);
    const float sb = static_cast<float>(m_source.LowerRightCorner.Y);
    m_quad[0] = {r, b, 0.f, (sr + 0.5f) / tw, (sb + 0.5f) / th};
    m_quad[1] = {r, t, 0.f, (sr + 0.5f) / tw, (st + 0.5f) / th};
    m_quad[2] = {l, b, 0.f, (sl + 0.5f) / tw, (sb + 0.5f) / th};
    m_quad[3] = {l, t, 0.f, (sl + 0.5f) / tw, (st + 0.5f) / th};
    declareGlobals();
}

// Adds the parameters that are missing and then sets the three size vectors in any case, so it can
// be called again whenever a size changes. Update relies on this to find the sampler and the float
// afterwards.
void PostEffectManager::declareGlobals() {
    video::IVideoDriver* d = driver();
    video::CGlobalMaterialParameterManager* g = d ? d->getGlobalMaterialParameterManager() : nullptr;
    if (!g) return;
    if (g->getParameterID(kFrameBufferSampler) == video::CGlobalMaterialParameterManager::InvalidId)
        g->addParameter(kFrameBufferSampler, video::ESPT_TEXTURE, video::ESPVT_SAMPLER2D, 1, 255);
    if (g->getParameterID(kVarFu) == video::CGlobalMaterialParameterManager::InvalidId)
        g->addParameter(kVarFu, video::ESPT_CONSTANT, video::ESPVT_FLOAT, 1, 255);
    u16 size = g->getParameterID(kTargetSize);
    if (size == video::CGlobalMaterialParameterManager::InvalidId)
        size = g->addParameter(kTargetSize, video::ESPT_CONSTANT, video::ESPVT_COLORF, 1, 255);
    g->setParameter(size, 0,
                    video::SColorf(static_cast<f32>(s_targetWidth), static_cast<f32>(s_targetHeight),
                                   static_cast<f32>(m_source.getWidth()), static_cast<f32>(m_source.getHeight())));
    u16 reference = g->getParameterID(kReferenceSize);
    if (reference == video::CGlobalMaterialParameterManager::InvalidId)
        reference = g->addParameter(kReferenceSize, video::ESPT_CONSTANT, video::ESPVT_COLORF, 1, 255);
    const f32 rw = static_cast<f32>(s_referenceWidth > 0 ? s_referenceWidth : s_targetWidth);
    const f32 rh = static_cast<f32>(s_referenceHeight > 0 ? s_referenceHeight : s_targetHeight);
    const f32 tw = static_cast<f32>(std::max(s_targetWidth, 1)), th = static_cast<f32>(std::max(s_targetHeight, 1));
    // With a target of 960 x 640 and a reference of 1024 x 1024 the value is (1024, 1024, 1.0667,
    // 1.6). An unset reference falls back to the target's size, which gives factors of 1.
    g->setParameter(reference, 0, video::SColorf(rw, rh, rw / tw, rh / th));
    u16 glow = g->getParameterID(kGlowSize);
    if (glow == video::CGlobalMaterialParameterManager::InvalidId)
        glow = g->addParameter(kGlowSize, video::ESPT_CONSTANT, video::ESPVT_COLORF, 1, 255);
    const f32 gw = m_glowTexture ? static_cast<f32>(m_glowTexture->getWidth()) : 1.f;
    const f32 gh = m_glowTexture ? static_cast<f32>(m_glowTexture->getHeight()) : 1.f;
    const core::recti drawn = glowViewport();
    const f32 vw = static_cast<f32>(std::max(m_viewport.getWidth(), 1));
    const f32 vh = static_cast<f32>(std::max(m_viewport.getHeight(), 1));
    // At full scale both factors are 1. At 0.75 on a 1366 x 768 screen X is 1366 x 256 / (1024 x
    // 342) = 0.9985 and Y is 1: rounding the glow's sides up makes the small difference, which the
    // shaders would otherwise read as a shift.
    g->setParameter(glow, 0,
                    video::SColorf(gw, gh, tw * static_cast<f32>(drawn.getWidth()) / (vw * gw),
                                   th * static_cast<f32>(drawn.getHeight()) / (vh * gh)));
}

void PostEffectManager::Update() {
    video::IVideoDriver* d = driver();
    const GameRenderValues& v = values();
    PostEffectSettings& settings = GetPostEffectSettings();

    // 1. The globals.
    declareGlobals();
    if (video::CGlobalMaterialParameterManager* g = d ? d->getGlobalMaterialParameterManager() : nullptr) {
        const u16 sampler = g->getParameterID(kFrameBufferSampler);
        const u16 fu = g->getParameterID(kVarFu);
        if (sampler != video::CGlobalMaterialParameterManager::InvalidId) {
            if (!settings.pauseFlash) {
                g->setParameter(sampler, 0, m_colorTarget);
                g->setParameter(fu, 0, 1.0f);
            } else {
                g->setParameter(fu, 0, 0.0f);
            }
        }
    }

    // 2. The frame delta.
    const uint64_t now = FrameClockMicros();
    const uint64_t delta = now - m_lastMicros;
    m_lastMicros = now;

    // 3. Low-detail devices copy every other race frame.
    if (!v.detail.highDetailEffects) {
        // Starting from m_current -1 and a counter of 1, the first frame makes the counter 2,
        // masked to 0, and turns the copy on. The next frame counts to 1 and turns it off, and the
        // one after turns it on again. An effect above 0 keeps running in the race; outside the
        // race effects are off.
        if (std::strcmp(v.stateName, "GS_Race") == 0) {
            int32_t& counter = FrameCounter();
            ++counter;
            if (m_current == -1) {
                counter &= 1;
                if (counter == 0) m_current = 0;
            } else if (m_current == 0) {
                m_current = -1;
            }
        } else {
            m_current = -1;
        }
    }

    // 4. The render scale.
    float s = v.detail.renderScale > 0.f ? v.detail.renderScale : 1.f;
    // The scale falls in proportion once a frame takes longer than about 1/60 second: 20000
    // microseconds give 0.833, and 25000 would give 0.667 but stop at 0.75. Up to 16665 it is 1,
    // which also keeps a delta of 0 out of the division. Other effects use the device's fixed
    // scale.
    if ((m_current == kNull || m_current == kBloom) && v.detail.dynamicResolution) {
        s = delta <= 16665 ? 1.0f : 16666.f / static_cast<float>(delta);
        if (s < 0.75f) s = 0.75f;
    }
    SetRenderScale(s);

    // 5. The scene of this frame goes into the target. The plain copy of a frame that nothing
    // reads through the target (no rain drops over it, no clear of it asked for) is the scene
    // itself: it is drawn straight to the screen.
    PostEffect* effect = GetEffect(m_current);
    m_direct = false;
    // A missing or disabled effect takes neither branch, and Render then returns at once. In the
    // second branch the test of m_pushed keeps a repeated Update from pushing the target twice.
    if (effect && effect->IsEnabled() && m_current == kNull && !m_clearPending && !dropsThisFrame()) {
        m_direct = true;
    } else if (d && m_target && effect && effect->IsEnabled() && !m_pushed) {
        d->pushRenderTarget(m_target);
        m_target->setViewport(m_viewport);
        // Below the full render scale the scene takes a part of the target: its clears (this one
        // and the scene's) cover that part only.
        m_scissored = m_viewport != core::recti(0, 0, m_target->getSize().Width, m_target->getSize().Height);
        if (m_scissored) {
            // The scissor state found here is kept so that Render, or the destructor, can put it
            // back after the pop.
            m_savedScissorEnable = d->getScissorTestEnable();
            m_savedScissorRect = d->getScissorRect();
            d->setScissorTestEnable(true);
            d->setScissorRect(m_viewport);
        }
        // Depth left from the last frame would hide parts of the new scene, so it is cleared at
        // each push; the colour is cleared only when m_clearEachFrame asks for it.
        d->clearBuffers(m_clearEachFrame ? video::ECB_COLOR | video::ECB_DEPTH : video::ECB_DEPTH);
        m_pushed = true;
    }
}

// Four vertices without indices, in the strip order SetRenderScale gives them. The flush sends the
// quad now, while the render target and the batching option set by the caller still hold.
void PostEffectManager::drawQuad(const boost::intrusive_ptr<video::CMaterial>& material) {
    video::IVideoDriver* d = driver();
    d->setMaterial(material, material ? material->getTechnique() : video::IVideoDriver::NoTechnique, nullptr);
    drawMeshBufferAndRelease(d, m_quadStreams,
                             video::SPrimitiveStream(nullptr, 0, 4, 0, 4, video::EIT_NONE, video::EPT_TRIANGLE_STRIP),
                             nullptr);
    d->flushBatch();
}

void PostEffectManager::Render() {
    video::IVideoDriver* d = driver();
    if (!d) return;
    if (m_pushed) {
        // 2.
        d->flushBatch();
        // Comes after the flush, so it wipes the colour the scene has just drawn, and the request
        // holds for one frame. Update avoids the direct path while it is pending, because then
        // there would be no target to clear.
        if (m_clearPending) {
            d->clearBuffers(video::ECB_COLOR);
            m_clearPending = false;
        }
        d->popRenderTarget();
        if (m_scissored) {
            d->setScissorRect(m_savedScissorRect);
            d->setScissorTestEnable(m_savedScissorEnable);
        }
        m_pushed = false;
        if (PostEffect* effect = GetEffect(m_current)) drawEffect(effect);
    } else if (m_direct) {
        // The plain copy went straight to the screen; drops queued past the frame's check are
        // not kept for the next one.
        m_dropCount = 0;
    } else {
        // 1. Nothing went into the target this frame: the scene is on the screen already.
        return;
    }
    m_direct = false;
    // Reached only when the scene went through the target or took the direct path. While effects
    // are off Render has already returned, so the flash and the blur's decay stand still.
    advanceFlash();
}

// Fills the glow's part of its texture from the scene before the bloom reads it. Without a glow
// target or glow material the texture stays as it is. An empty destination is refused because its
// sides are divisors below.
void PostEffectManager::drawGlow(DirtyBloomEffect* effect) {
    video::IVideoDriver* d = driver();
    if (!m_glowTarget || !effect->GetGlowMaterial() || m_destination.getWidth() <= 0 || m_destination.getHeight() <= 0)
        return;
    const core::recti drawn = glowViewport();
    d->pushRenderTarget(m_glowTarget);
    m_glowTarget->setViewport(drawn);
    // The screen quad drawn over the glow's part: each of its pixels covers a 4 x 4 block.
    d->begin2D();
    core::matrix4 scale;
    // The quad is laid out in screen pixels: 342 / 1366 = 0.2504 brings its right edge from 1366
    // to 342.
    scale[0] = static_cast<float>(drawn.getWidth()) / static_cast<float>(m_destination.getWidth());
    scale[5] = static_cast<float>(drawn.getHeight()) / static_cast<float>(m_destination.getHeight());
    // Clears the matrix's identity flag, so that the scale just written is not skipped as an
    // identity.
    scale.setDefinitelyIdentityMatrix(false);
    d->setTransform(video::ETS_VIEW, scale);
    const bool batching = d->getOption(video::EDO_BATCHING);
    d->setOption(video::EDO_BATCHING, false);
    drawQuad(effect->GetGlowMaterial());
    d->setOption(video::EDO_BATCHING, batching);
    d->end2D();
    d->popRenderTarget();
}

void PostEffectManager::drawEffect(PostEffect* effect) {
    video::IVideoDriver* d = driver();
    PostEffectSettings& settings = GetPostEffectSettings();
    PostEffect* copy = GetEffect(kNull);
    PostEffect* rain = GetEffect(kRain);
    // Drops need both the plain copy and the rain effect, and they give way to the pause flash.
    // When they show, the current effect's material is not drawn in this frame, so its glow is not
    // needed either.
    const bool drops = m_dropCount >= 1 && !settings.pauseFlash && copy && rain;
    // The camera-dirt bloom's glow first, at a quarter of the size (the bloom reads it).
    if (!drops)
        if (auto* dirty = dynamic_cast<DirtyBloomEffect*>(effect)) drawGlow(dirty);

    // 3. 2D drawing, the quad scaled from the viewport to the current target.
    d->begin2D();
    if (video::IRenderTarget* target = d->getCurrentRenderTarget()) {
        core::matrix4 scale;
        const float vr = static_cast<float>(m_viewport.LowerRightCorner.X);
        const float vb = static_cast<float>(m_viewport.LowerRightCorner.Y);
        if (vr > 0.f && vb > 0.f) {
            scale[0] = static_cast<float>(target->getSize().Width) / vr;
            scale[5] = static_cast<float>(target->getSize().Height) / vb;
        }
        scale.setDefinitelyIdentityMatrix(false);
        d->setTransform(video::ETS_VIEW, scale);
    }

    // 4.
    effect->Apply();
    // The full-screen draws go straight to the driver (the shaders read global values the batch
    // path does not upload).
    const bool batching = d->getOption(video::EDO_BATCHING);
    d->setOption(video::EDO_BATCHING, false);

    // 5. Queued drops show over the plain copy, whatever the effect.
    if (drops) {
        drawQuad(copy->GetMaterial());
        const boost::intrusive_ptr<video::CMaterial>& material = rain->GetMaterial();
        d->setMaterial(material, material ? material->getTechnique() : video::IVideoDriver::NoTechnique, nullptr);
        const u32 vertices = static_cast<u32>(m_dropCount) * 6;
        drawMeshBufferAndRelease(
            d, m_rainStreams, video::SPrimitiveStream(nullptr, 0, vertices, 0, vertices, video::EIT_NONE, video::EPT_TRIANGLES),
            nullptr);
        d->flushBatch();
        m_dropCount = 0;
    } else {
        drawQuad(effect->GetMaterial());
    }

    // 6.
    d->setOption(video::EDO_BATCHING, batching);
    d->end2D();
}

// Mode 1 turns into mode 3 within the same call, so its 0.02 is replaced at once by the fade or
// the end of the flash. The 0.3 lasts only while the flash is on in a mode other than these two.
void PostEffectManager::advanceFlash() {
    PostEffectSettings& settings = GetPostEffectSettings();
    // 7. The pause flash.
    if (settings.pauseFlash) settings.defaultBlurScale = 0.3f;
    if (settings.pauseFlashMode == 1) {
        settings.defaultBlurScale = 0.02f;
        settings.pauseFlashMode = 3;
    }
    if (settings.pauseFlashMode == 3) {
        const int32_t elapsed = GameClockMs() - settings.pauseFlashStartMs;
        if (elapsed > 1000) {
            settings.defaultBlurScale = 0.f;
            settings.pauseFlash = false;
            settings.pauseFlashMode = 0;
            Reset();
        } else {
            // Fades to nothing over one second: 400 ms after the start the strength is 0.025 x 0.6
            // = 0.015.
            settings.defaultBlurScale = 0.025f * (1.f - static_cast<float>(elapsed) / 1000.f);
        }
    }

    // 8. The custom strength decays.
    if (settings.customRadialBlur && !settings.pauseFlash) {
        // The step is fixed for a shown frame, not for elapsed time. From 0.04 the strength passes
        // 1/75 after 34 frames, which starts phase 1, and 1/150 after 42, which starts phase 2.
        // The last step can leave it slightly below 0.
        if (settings.customBlurScale > 0.f) settings.customBlurScale -= 0.0008f;
        if (settings.customBlurPhase == 0 && settings.customBlurScale <= 1.f / 75.f) settings.customBlurPhase = 1;
        if (settings.customBlurPhase == 1 && settings.customBlurScale <= 1.f / 150.f) settings.customBlurPhase = 2;
    }
}

void PostEffectManager::AddRainDrop(float x, float y, float width, float height, float alpha) {
    // Once the buffer holds its 50 drops the count stays, and a further drop overwrites the last
    // one.
    if (m_dropCount < kMaxRainDrops) ++m_dropCount;
    SRainVertex* v = m_rainVertices.get() + (m_dropCount - 1) * 6;
    const float tw = m_colorTarget ? static_cast<float>(m_colorTarget->getWidth()) : 1.f;
    const float th = m_colorTarget ? static_cast<float>(m_colorTarget->getHeight()) : 1.f;
    const float l = x, r = x + width, t = y, b = y + height;
    // Two separate triangles for a drop, since the drops are drawn together as one triangle list.
    // With x 480, a width of 32 and a target 960 wide, U in the colour target runs from 0.5 to
    // 0.5333 while the drop's own U runs from 0 to 1.
    const float corners[6][4] = {{r, b, 1.f, 1.f}, {r, t, 1.f, 0.f}, {l, t, 0.f, 0.f},
                                 {r, b, 1.f, 1.f}, {l, t, 0.f, 0.f}, {l, b, 0.f, 1.f}};
    for (int i = 0; i < 6; ++i)
        v[i] = {corners[i][0], corners[i][1], 0.f, corners[i][0] / tw, corners[i][1] / th, corners[i][2], corners[i][3],
                alpha / 255.f, 1.f};
}
