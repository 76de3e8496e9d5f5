/*
 * Simulates rain, snow and night-light glows on the CPU and hands the resulting triangles to the
 * video driver. Init has to run with a driver before anything can be drawn; SetWeather then picks
 * the kind and the amounts, and Update moves the particles and screen drops once per frame. The
 * render calls draw what Update and AddNightLight left in fixed-size arrays that were allocated in
 * the constructor, so the counters must stay within the kMax limits. Random placement comes from a
 * single generator state shared by particles and drops, which makes the order of the random calls
 * part of the result.
 */
#include "WeatherManager.h"

#include "GameSceneManager.h"
#include "PostEffectManager.h"

#include "collada/CColladaDatabase.h"
#include "scene/ICameraSceneNode.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialRendererManager.h"
#include "video/CTextureManager.h"
#include "video/EBuiltInRenderers.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace zorvik;
using core::vector3df;

namespace {

// Entries 0 and 1 are the wide lower edge and entry 2 is the apex, the order in which Update
// writes a particle's vertices. U runs from -0.093 to 1.083, so the triangle reaches slightly past
// both sides of the sprite.
constexpr float kParticleTexCoords[3][2] = {{1.083f, 0.848f}, {-0.093f, 0.848f}, {0.495f, -0.098f}};
// Two triangles making one quad. The order has to match the corners in AddNightLight, where (0, 0)
// belongs to +R+V and (1, 1) to -R-V.
constexpr float kLightTexCoords[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};

// Normalised, or left as it is when its length is 0.
vector3df normalised(vector3df v) {
    const float length = v.getLength();
    if (length > 0.f) v /= length;
    return v;
}

// EBR_COUNT doubles as "not found", so a caller must compare the result with it before using it as
// an index. Slots without a name are skipped, as strcmp must not be given null.
u32 builtInIndex(const char* name) {
    const char* const* names = video::getBuiltInRendererNames();
    for (u32 i = 0; i < video::EBR_COUNT; ++i)
        if (names[i] && std::strcmp(names[i], name) == 0) return i;
    return video::EBR_COUNT;
}

} // namespace

WeatherSoundHooks& GetWeatherSoundHooks() {
    // Built on the first call and returned by reference, so whoever installs the functions and the
    // weather that calls them share one object. Until then the std::function members are empty and
    // have to be tested before a call.
    static WeatherSoundHooks hooks;
    return hooks;
}

CWeatherManager::CWeatherManager()
    : m_drops(std::make_unique<ScreenRainDrop[]>(kMaxDrops)),
      m_particles(std::make_unique<WeatherParticle[]>(kMaxParticles)),
      m_particleVertices(std::make_unique<SParticleVertex[]>(kMaxParticles * 3)),
      m_lightVertices(std::make_unique<SLightVertex[]>(kMaxNightLights * 6)) {
    // Zero is a working start state: a Life or Alpha of 0 counts as expired, so the first Update
    // with a positive time step gives the particles and drops it visits their random values.
    std::memset(m_drops.get(), 0, sizeof(ScreenRainDrop) * kMaxDrops);
    std::memset(m_particles.get(), 0, sizeof(WeatherParticle) * kMaxParticles);
    // The texture coordinates are written here once. Update touches just X, Y and Z of these
    // vertices, so they must be in place before the first draw.
    for (int32_t i = 0; i < kMaxParticles * 3; ++i)
        m_particleVertices[i] = {0.f, 0.f, 0.f, kParticleTexCoords[i % 3][0], kParticleTexCoords[i % 3][1]};
    // As with the particles, the coordinates are fixed here; AddNightLight later overwrites
    // position and colour but leaves U and V alone.
    for (int32_t i = 0; i < kMaxNightLights * 6; ++i)
        m_lightVertices[i] = {0.f, 0.f, 0.f, kLightTexCoords[i % 6][0], kLightTexCoords[i % 6][1], 1, 1, 1, 1};
}

CWeatherManager::~CWeatherManager() {
    video::IVideoDriver* d = driver();
    video::CTextureManager* textures = d ? d->getTextureManager() : nullptr;
    // Materials and streams are let go before the textures, because the materials were given those
    // textures as parameters.
    m_particleMaterial = nullptr;
    m_nightLightMaterial = nullptr;
    m_particleStreams = nullptr;
    m_lightStreams = nullptr;
    for (auto* texture : {&m_rainDropTexture, &m_snowTexture, &m_rainTexture, &m_nightLightTexture, &m_nightDirtTexture}) {
        // The raw pointer is taken first, since the member is cleared before the manager is asked
        // to drop the texture. Without a driver the references are simply released.
        video::ITexture* t = texture->get();
        *texture = nullptr;
        if (t && textures) textures->removeTexture(t);
    }
}

GameSceneManager* CWeatherManager::sceneManager() const { return m_sceneManager ? m_sceneManager : GetGameSceneManager(); }

video::IVideoDriver* CWeatherManager::driver() const {
    GameSceneManager* smgr = sceneManager();
    return smgr ? smgr->Driver : nullptr;
}

// Gives an answer even without a scene manager, by falling back to the global render values.
int32_t CWeatherManager::detailModel() const {
    GameSceneManager* smgr = sceneManager();
    return smgr ? smgr->getRenderValues().detailModel : GetGameRenderValues().detailModel;
}

// A linear congruential step; the unsigned product wraps modulo 2^32 by design. The result lies in
// 0 to 65535: from state 0 the new state is 0x47502932 and the return value 0x4750, or 18256.
uint32_t CWeatherManager::StepA() {
    m_random = m_random * 0x17385CA9u + 0x47502932u;
    return m_random >> 16;
}

// Advances the same state as StepA with other constants, so an extra call to either one shifts
// everything drawn afterwards. From state 0 it returns 15470.
uint32_t CWeatherManager::StepB() {
    m_random = m_random * 1664525u + 1013904223u;
    return m_random >> 16;
}

// A stream that exists is kept, so repeated calls are harmless. Without a driver nothing is made
// and a later Init can try again.
void CWeatherManager::createMeshes() {
    video::IVideoDriver* d = driver();
    if (!d) return;
    if (!m_particleStreams) {
        const u32 mask =
            video::getVertexAttributeMask(video::EVA_POSITION) | video::getVertexAttributeMask(video::EVA_TEXCOORD0);
        m_particleStreams = video::CVertexStreams::allocate(mask);
        boost::intrusive_ptr<video::IBuffer> buffer;
        // Sized for the full array, 1000 * 3 vertices of 20 bytes, whatever the weather uses; the
        // number drawn is chosen per draw through the vertex count.
        d->createBuffer(buffer, video::EBT_VERTEX, video::EBU_CLIENT_ONLY, sizeof(SParticleVertex) * kMaxParticles * 3,
                        m_particleVertices.get(), false);
        // The offsets mirror SParticleVertex: three floats of position take 12 bytes, then come U
        // and V. A change to the struct has to be repeated here.
        video::SVertexStreamDescription s[2] = {{buffer.get(), 0, video::EVAVT_FLOAT, 3, sizeof(SParticleVertex)},
                                                {buffer.get(), 12, video::EVAVT_FLOAT, 2, sizeof(SParticleVertex)}};
        m_particleStreams->setStreams(s, mask, false);
        m_particleStreams->setVertexCount(0);
    }
    if (!m_lightStreams) {
        const u32 mask = video::getVertexAttributeMask(video::EVA_POSITION) |
                         video::getVertexAttributeMask(video::EVA_TEXCOORD0) |
                         video::getVertexAttributeMask(video::EVA_COLOR0);
        m_lightStreams = video::CVertexStreams::allocate(mask);
        boost::intrusive_ptr<video::IBuffer> buffer;
        d->createBuffer(buffer, video::EBT_VERTEX, video::EBU_CLIENT_ONLY, sizeof(SLightVertex) * kMaxNightLights * 6,
                        m_lightVertices.get(), false);
        // Same layout as the particles plus four colour bytes at offset 20, after five floats; the
        // stride is 24.
        video::SVertexStreamDescription s[3] = {{buffer.get(), 0, video::EVAVT_FLOAT, 3, sizeof(SLightVertex)},
                                                {buffer.get(), 12, video::EVAVT_FLOAT, 2, sizeof(SLightVertex)},
                                                {buffer.get(), 20, video::EVAVT_UBYTE, 4, sizeof(SLightVertex)}};
        m_lightStreams->setStreams(s, mask, false);
        m_lightStreams->setVertexCount(0);
    }
}

// May be called again: whatever is already loaded stays, and what failed or was skipped is tried
// once more. That way a later call at a higher detail level adds the night-light parts. A null
// argument keeps a manager given earlier.
void CWeatherManager::Init(GameSceneManager* sceneManager) {
    if (sceneManager) m_sceneManager = sceneManager;
    video::IVideoDriver* d = driver();
    if (!d) return;
    createMeshes();
    video::CTextureManager* textures = d->getTextureManager();
    const bool high = detailModel() > 10;

    // 1.-3. The textures, without mipmaps.
    const bool mipmaps = d->getOption(video::EDO_TEXTURE_MIPMAPS);
    // The option belongs to the driver and affects other loads too, so its old value is saved
    // above and put back once the textures are loaded.
    d->setOption(video::EDO_TEXTURE_MIPMAPS, false);
    if (textures) {
        if (!m_rainDropTexture) m_rainDropTexture = textures->getTexture("RainDropEffect.tga");
        if (!m_particleMaterial) {
            if (video::CMaterialRendererManager* renderers = d->getMaterialRendererManager()) {
                // Blended by the sprite's own alpha: "Unlit Textured Blend" takes its alpha from the
                // vertex colour, which the particles do not have, and draws every triangle whole.
                const u32 index = builtInIndex("Unlit Textured Blend Texture Alpha No Culling");
                // When the renderer is not found the material stays null, and drawTriangles then
                // skips the particles.
                if (index < video::EBR_COUNT) m_particleMaterial = renderers->createBuiltInMaterial(index);
            }
        }
        if (!m_snowTexture) m_snowTexture = textures->getTexture("SnowEffect.tga");
        // Comes after both sprites have been requested, because ParticleTexture picks the snow
        // sprite just when it is loaded.
        bindParticleTexture();
        if (!m_rainTexture) m_rainTexture = textures->getTexture("RainEffect.tga");
        if (high) {
            if (!m_nightLightTexture) m_nightLightTexture = textures->getTexture("light_night.tga");
            if (!m_nightDirtTexture) m_nightDirtTexture = textures->getTexture("night_dirt.tga");
        }
    }
    d->setOption(video::EDO_TEXTURE_MIPMAPS, mipmaps);

    // 4. The night-light material, additive.
    if (high && !m_nightLightMaterial) {
        collada::CColladaDatabase database("CustomEffects.bdae");
        boost::intrusive_ptr<video::CMaterialRenderer> renderer;
        // The renderer stays null when the database is invalid or lacks the effect; the material
        // then stays null as well.
        if (database.isValid() && database.getEffect("Night Light")) renderer = database.constructEffect(d, "Night Light");
        if (renderer) m_nightLightMaterial = video::CMaterial::allocate(renderer, "Night Light");
        if (m_nightLightMaterial) {
            const u16 t0 = renderer->getParameterID("texture0");
            const u16 t1 = renderer->getParameterID("texture1");
            // 0xffff is handled as "no such parameter", so an effect without one of these inputs
            // still gets the others.
            if (t0 != 0xffff && m_nightLightTexture) m_nightLightMaterial->setParameter(t0, 0, m_nightLightTexture);
            if (t1 != 0xffff && m_nightDirtTexture) m_nightLightMaterial->setParameter(t1, 0, m_nightDirtTexture);
            const u16 viewport = renderer->getParameterID("ViewportSizeInv");
            if (video::IRenderTarget* target = d->getCurrentRenderTarget(); target && viewport != 0xffff) {
                const core::dimension2di& size = target->getSize();
                // Guards the two divisions below. The value is the size of one pixel as a fraction
                // of the target, taken when the material is created: 1280 x 720 gives about
                // (0.00078, 0.00139).
                if (size.Width > 0 && size.Height > 0)
                    m_nightLightMaterial->setParameter(
                        viewport, 0, core::vector2df(1.f / static_cast<f32>(size.Width), 1.f / static_cast<f32>(size.Height)));
            }
            const u8 technique = m_nightLightMaterial->getTechnique();
            if (video::SRenderPass* pass = renderer->getPass(technique, 0)) {
                // Works on a copy and writes it back, so the pass keeps its other render states.
                // With ONE for both factors, source and destination are summed: 50 over 100 gives
                // 150.
                video::SRenderState state = pass->RenderState;
                state.setBlendEnable(true);
                state.setBlendSrc(video::EBLF_ONE);
                state.setBlendDst(video::EBLF_ONE);
                renderer->setRenderState(technique, 0, state);
            }
        }
    }
}

// Does nothing unless both hooks are set and the name has an id. It fades over 50 ms and passes -1
// to reach every emitter of that sound.
void CWeatherManager::stopSound(const char* name) {
    WeatherSoundHooks& hooks = GetWeatherSoundHooks();
    if (!hooks.findSoundId || !hooks.stopSound) return;
    const int32_t id = hooks.findSoundId(name);
    if (id >= 0) hooks.stopSound(id, 50, -1);
}

void CWeatherManager::SetWeather(int32_t type, int32_t drops, int32_t particles, int32_t angleDegrees,
                                 int32_t windStrength) {
    m_nType = type;
    video::IVideoDriver* d = driver();
    video::IRenderTarget* target = d ? d->getCurrentRenderTarget() : nullptr;
    // A tenth of the target height: 720 lines give 72, from which resetDrop derives sizes of 36 to
    // 72. Without a target it is 0.
    m_nDropBaseSize = target ? target->getSize().Height / 10 : 0;
    // The upper limits keep the loops inside the allocated arrays; negative amounts are raised to
    // 0 further down.
    drops = std::min(drops, kMaxDrops);
    particles = std::min(particles, kMaxParticles);
    if (type != 0 && type != 1 && type != 2) return;
    if (type == 0) {
        // Either sound may be running from an earlier call, so both are stopped. The particle and
        // drop arrays keep their contents for the next start.
        stopSound("AMB_RAIN");
        stopSound("AMB_SNOW");
        m_bActive = false;
        return;
    }
    const bool rain = type == 1;
    stopSound(rain ? "AMB_SNOW" : "AMB_RAIN");
    m_nParticleHalfWidth = rain ? 3 : 25;
    // Units per second; Update scales by the time step. A 16 ms frame lets rain fall 33.92 units
    // and snow 8.
    m_fFallSpeed = rain ? 2120.f : 500.f;
    m_fWindAngle = static_cast<float>(angleDegrees) * 3.14159265358979f / 180.f;
    m_nWindStrength = windStrength;
    m_nParticles = std::max(particles, 0);
    m_nMaxDrops = std::max(drops, 0);
    m_bActive = true;
    WeatherSoundHooks& hooks = GetWeatherSoundHooks();
    if (hooks.findSoundId && hooks.playSound) {
        const int32_t id = hooks.findSoundId(rain ? "AMB_RAIN" : "AMB_SNOW");
        if (id >= 0) hooks.playSound(id, true, 0, false);
    }
}

void CWeatherManager::resetDrop(ScreenRainDrop& drop, int32_t width, int32_t height) {
    // The + 1 makes the right and bottom edges reachable and keeps the modulus at 1, not 0, when
    // there is no render target.
    drop.X = static_cast<int16_t>(StepA() % static_cast<uint32_t>(width + 1));
    drop.Y = static_cast<int16_t>(StepA() % static_cast<uint32_t>(height + 1));
    // Gives 3, 4 or 5 pixels per update.
    drop.FallStep = static_cast<int16_t>(StepA() % 3 + 3);
    // The value is thrown away on purpose of the sequence: without this call each later random
    // number would move up by one.
    StepA();
    // Snow drops start between 150 and 200, others between 150 and 255, which fits the fade rates
    // in Update.
    drop.Alpha = static_cast<int16_t>(m_nType == 2 ? StepA() % 51 + 150 : StepA() % 106 + 150);
    const int32_t h = m_nDropBaseSize / 2;
    const int32_t range = m_nDropBaseSize + 1 - h;
    const uint32_t value = StepA();
    // Picks from half the base size up to the full one. For a base of 72, h is 36 and range 37, so
    // the result is 36 to 72.
    drop.Size = static_cast<int16_t>(range > 0 ? static_cast<int32_t>(value % static_cast<uint32_t>(range)) + h : h);
}

void CWeatherManager::Update(int32_t deltaMs, float speedKmh) {
    if (!m_bActive || deltaMs == 0) return;
    GameSceneManager* smgr = sceneManager();
    scene::ICameraSceneNode* camera = smgr ? smgr->getActiveCamera() : nullptr;
    // Without a camera there is no frame to put the weather in.
    if (!camera) return;

    // 1.
    const float speed = std::clamp(speedKmh, -20.f, 300.f);
    // Scales the drop count linearly from -20 to 300 km/h. With a maximum of 50, standing still
    // gives 50 * 20 / 320 = 3 drops, 300 gives all 50 and -20 gives none.
    m_nActiveDrops = static_cast<int32_t>(static_cast<float>(m_nMaxDrops) * (speed + 20.f) / 320.f);
    m_fFrameWindAngle = m_fWindAngle;
    m_nFrameWindStrength = m_nWindStrength;

    // 2. The camera frame.
    const vector3df position = camera->getAbsolutePosition();
    // B points from the target back to the camera, so negative amounts along B lie in front of the
    // viewer.
    const vector3df B = normalised(position - camera->getTarget());
    const vector3df R = normalised(B.crossProduct(camera->getUpVector()));
    // Needs no normalising: R and B are perpendicular and of length 1.
    const vector3df U = R.crossProduct(B);

    // 3. The particles.
    const float fall = m_fFallSpeed / 1000.f * static_cast<float>(deltaMs);
    const float w = static_cast<float>(m_nParticleHalfWidth);
    // Wind split into whole units along world X and Z, cut towards zero: strength 10 at 45 degrees
    // gives 7 and 7. It has to fit the int8_t fields of the particle.
    const int8_t driftX = static_cast<int8_t>(static_cast<int32_t>(static_cast<float>(m_nFrameWindStrength) * std::cos(m_fFrameWindAngle)));
    const int8_t driftZ = static_cast<int8_t>(static_cast<int32_t>(static_cast<float>(m_nFrameWindStrength) * std::sin(m_fFrameWindAngle)));
    for (int32_t i = 0; i < m_nParticles; ++i) {
        WeatherParticle& p = m_particles[i];
        SParticleVertex* v = &m_particleVertices[i * 3];
        // The apex stays 40 units above the place before the move while the lower edge goes to the
        // new place, so the triangle grows with the distance fallen. Rain at 16 ms is 73.92 units
        // tall.
        v[2].X = p.X;
        v[2].Y = p.Y + 40.f;
        v[2].Z = p.Z;
        const float x = p.X + static_cast<float>(p.DriftX), y = p.Y - fall, z = p.Z + static_cast<float>(p.DriftZ);
        // Moves the two lower corners sideways, at right angles to the view in the ground plane,
        // so the triangle turns with the camera. With B = (0, 0, 1) and w = 3 they sit at x - 3
        // and x + 3.
        v[0].X = x - B.Z * w;
        v[0].Y = y;
        v[0].Z = z + B.X * w;
        v[1].X = x + B.Z * w;
        v[1].Y = y;
        v[1].Z = z - B.X * w;
        p.X = x;
        p.Y = y;
        p.Z = z;
        if (deltaMs < static_cast<int32_t>(p.Life)) {
            p.Life = static_cast<uint16_t>(p.Life - deltaMs);
        } else {
            // Separate declarators are evaluated left to right, so a, b and c take the random
            // values in a fixed order; function arguments would not promise that.
            const float a = static_cast<float>(StepB()), b = static_cast<float>(StepB()), c = static_cast<float>(StepB());
            const float cx = 4000.f * a / 65535.f - 2000.f;
            const float cy = 600.f * b / 65535.f + 200.f;
            const float cz = 2900.f * c / 65535.f - 3000.f;
            // The new place is up to 2000 units to either side, 200 to 800 above and 100 to 3000
            // in front of the camera. The vertices above are already written, so it shows from the
            // next update.
            const vector3df world = R * cx + U * cy + B * cz + position;
            p.X = world.X;
            p.Y = world.Y;
            p.Z = world.Z;
            // 1200 to 2000 ms. Wind is taken over together with the new life, so a change of wind
            // spreads gradually as old particles expire.
            p.Life = static_cast<uint16_t>(StepA() % 801 + 1200);
            p.DriftX = driftX;
            p.DriftZ = driftZ;
        }
    }

    // 4. The screen drops.
    video::IVideoDriver* d = driver();
    video::IRenderTarget* target = d ? d->getCurrentRenderTarget() : nullptr;
    const int32_t width = target ? target->getSize().Width : 0;
    const int32_t height = target ? target->getSize().Height : 0;
    const float k = m_nType == 2 ? 0.1f : 0.255f;
    // Alpha lost in this step: 16 ms costs 4 for rain and 1 for snow. A drop whose remaining alpha
    // is not above this is placed anew.
    const int32_t fade = static_cast<int32_t>(static_cast<float>(deltaMs) * k);
    for (int32_t i = 0; i < m_nActiveDrops; ++i) {
        ScreenRainDrop& drop = m_drops[i];
        if (fade < drop.Alpha) {
            drop.Alpha = static_cast<int16_t>(drop.Alpha - fade);
            drop.Y = static_cast<int16_t>(drop.Y + drop.FallStep);
            // Pushes a drop away from the screen centre in proportion to its offset and the speed;
            // reversing pulls it inwards. At width 1280, X = 960 and 100 km/h the shift is 0.25 *
            // 100 / 5 = 5 pixels. The test prevents a division by zero.
            if (width > 0)
                drop.X = static_cast<int16_t>(static_cast<int32_t>(
                    static_cast<float>(drop.X) +
                    static_cast<float>(drop.X - width / 2) / static_cast<float>(width) * speed / 5.f));
        } else {
            resetDrop(drop, width, height);
        }
    }
}

void CWeatherManager::AddNightLight(const vector3df& position, float distance, uint32_t colour) {
    if (m_nNightLights >= kMaxNightLights) return;
    GameSceneManager* smgr = sceneManager();
    scene::ICameraSceneNode* camera = smgr ? smgr->getActiveCamera() : nullptr;
    if (!camera) return;
    const vector3df eye = camera->getAbsolutePosition();
    const vector3df F = normalised(camera->getTarget() - eye);
    if (F.dotProduct(position - eye) < 0.f) return;

    // 1. A light keeps its apparent size at any distance.
    const float h = (eye - position).getLength() * 0.3f * 0.5f;
    vector3df R = F.crossProduct(camera->getUpVector());
    R = R.getLength() > 0.f ? normalised(R) : normalised(camera->getUpVector());
    R *= h;
    // At right angles to the view and to R, with the same length h, so the quad is square and
    // faces the viewer.
    const vector3df V = normalised(F.crossProduct(R)) * h;

    // 2. The fade.
    const float f = distance < 20000.f ? 1.f - distance / 20000.f : 1.f;
    auto channel = [f](uint32_t byte) {
        const float value = static_cast<float>(byte & 0xffu) * f;
        return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(value), 0, 255));
    };
    // The colour is packed with red in the top byte and alpha in the lowest; alpha is scaled by f
    // like the rest.
    const uint8_t r = channel(colour >> 24), g = channel(colour >> 16), b = channel(colour >> 8), a = channel(colour);

    // 3. The six vertices.
    const vector3df corners[6] = {position + R + V, position + R - V, position - R - V,
                                  position + R + V, position - R - V, position - R + V};
    SLightVertex* v = &m_lightVertices[m_nNightLights * 6];
    for (int i = 0; i < 6; ++i) {
        v[i].X = corners[i].X;
        v[i].Y = corners[i].Y;
        v[i].Z = corners[i].Z;
        v[i].R = r;
        v[i].G = g;
        v[i].B = b;
        v[i].A = a;
    }
    ++m_nNightLights;
}

void CWeatherManager::drawTriangles(const boost::intrusive_ptr<video::CVertexStreams>& streams,
                                    const boost::intrusive_ptr<video::CMaterial>& material, uint32_t vertices) {
    video::IVideoDriver* d = driver();
    if (!d || !streams || !material) return;
    // Limits the draw to the filled front part of the array.
    streams->setVertexCount(vertices);
    const bool batching = d->getOption(video::EDO_BATCHING);
    d->setOption(video::EDO_BATCHING, false);
    // The vertices are already in world space, so a world matrix left by an earlier draw would
    // displace them.
    d->setTransform(video::ETS_WORLD, core::matrix4());
    d->setMaterial(material, material->getTechnique(), nullptr);
    drawMeshBufferAndRelease(
        d, streams, video::SPrimitiveStream(nullptr, 0, vertices, 0, vertices, video::EIT_NONE, video::EPT_TRIANGLES),
        nullptr);
    // Batching is a driver-wide option, hence restored for whoever draws next.
    d->setOption(video::EDO_BATCHING, batching);
}

const boost::intrusive_ptr<video::ITexture>& CWeatherManager::ParticleTexture() const {
    return m_nType == 2 && m_snowTexture ? m_snowTexture : m_rainDropTexture;
}

void CWeatherManager::bindParticleTexture() {
    video::ITexture* texture = ParticleTexture().get();
    // Skips the parameter lookup while the sprite is unchanged. The bound pointer is updated on
    // success alone, so a failed attempt is repeated at the next draw.
    if (!m_particleMaterial || !texture || texture == m_boundParticleTexture) return;
    const u16 id = m_particleMaterial->getRenderer()->getParameterIDBySemantic(video::ESPT_TEXTURE);
    if (id == 0xffff) return;
    m_particleMaterial->setParameter(id, 0, ParticleTexture());
    m_boundParticleTexture = texture;
}

void CWeatherManager::RenderParticles() {
    if (!m_bActive || m_nParticles < 1) return;
    // The kind may have changed since the last frame, so the sprite is checked before drawing.
    bindParticleTexture();
    drawTriangles(m_particleStreams, m_particleMaterial, static_cast<uint32_t>(m_nParticles) * 3);
}

bool CWeatherManager::QueuesRainDrops() const { return detailModel() >= 12 && m_bActive && m_nActiveDrops >= 1; }

void CWeatherManager::SubmitRainDrops() {
    if (!QueuesRainDrops()) return;
    PostEffectManager* effects = PostEffectManager::GetInstance();
    if (!effects) return;
    // Covers the same leading drops that Update moved; the size is passed twice because a drop is
    // as high as it is wide.
    for (int32_t i = 0; i < m_nActiveDrops; ++i) {
        const ScreenRainDrop& drop = m_drops[i];
        effects->AddRainDrop(drop.X, drop.Y, drop.Size, drop.Size, drop.Alpha);
    }
}

void CWeatherManager::RenderNightLights() {
    if (m_nNightLights < 1) return;
    // Without the night-light material (detail models up to 10) the queued lights are dropped.
    drawTriangles(m_lightStreams, m_nightLightMaterial, static_cast<uint32_t>(m_nNightLights) * 6);
    // Emptying the queue after the draw makes room for the next frame; otherwise it would fill up
    // and AddNightLight would refuse new lights.
    ClearNightLights();
}

void CWeatherManager::ClearNightLights() {
    // The loop bound uses the count, so the positions are cleared before it is reset. Colours are
    // left, as AddNightLight rewrites them.
    for (int32_t i = 0; i < m_nNightLights * 6; ++i) {
        m_lightVertices[i].X = 0.f;
        m_lightVertices[i].Y = 0.f;
        m_lightVertices[i].Z = 0.f;
    }
    m_nNightLights = 0;
}
