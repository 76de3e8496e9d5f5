// The track look of a race: the track colour fades, the pause look, the sun materials, the lens
// flare's line of sight and the weather meshes near the camera.
#include "track/TrackScene.h"
#include "track/CollisionWorld.h"
#include "track/TrackHeader.h"
#include "track/TrackList.h"

#include "race/DeviceDetailSettings.h"
#include "race/RaceCar.h"
#include "render/GameSceneManager.h"
#include "render/PostEffectManager.h"
#include "render/Trail.h"
#include "render/WeatherManager.h"

#include "core/Game.h"

#include "scene/CMeshSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CVertexStreams.h"

#include <cmath>
#include <cstring>

using namespace zorvik;

namespace {

namespace track_scene_look {
// Marks a technique entry as absent. It is tested before a pause or sun technique is applied, so
// such a material keeps the technique it has.
constexpr uint8_t kNoTechnique = 255;
constexpr int kNoSunTrack = 6;
} // namespace track_scene_look
constexpr int kPauseSound = 59;
constexpr int32_t kPauseFadeInMs = 200;
// Also passed to stopSound when the pause look ends.
constexpr int32_t kPauseFadeOutMs = 1400;
// Narrower than the screen edge at 1, so a sun at x = 0.8 is still inside the picture but already
// counts as off screen.
constexpr float kSunEdgeX = 0.75f;
constexpr float kWeatherMeshDistance = 20000.f;
namespace track_scene_look {
constexpr u32 kColladaMeshType = scene::makeSceneNodeType('d', 'a', 'e', 'm');
} // namespace track_scene_look

// Whether a later pause look may add its post effects (the first one since start-up does not).
bool s_pauseLookSeen = false;

scene::ICameraSceneNode* activeCamera() {
    Game* game = Game::GetInstance();
    auto* smgr = dynamic_cast<scene::CSceneManager*>(game ? game->GetSceneManager() : nullptr);
    return smgr ? smgr->getActiveCamera() : nullptr;
}

PostEffectManager* postEffects() {
    Game* game = Game::GetInstance();
    return game ? game->GetPostEffectManager() : nullptr;
}

// The radial blur the track fades and the pause look show.
void setFadeBlur() {
    // Only fills the shared settings. Callers switch the effect on afterwards with SetEffect, so
    // the values are in place by then.
    PostEffectSettings& settings = GetPostEffectSettings();
    settings.blurCenterX = 0.50731f;
    settings.blurCenterY = 0.33222f;
    settings.customBlurScale = 0.02f;
    settings.customRadialBlur = true;
    settings.customBlurPhase = 0;
}

// The three packed colours of the track record from header word first on.
void trackColours(int trackIndex, int first, uint32_t out[3]) {
    TrackList* list = TrackList::FindInstance();
    // The colours lie in consecutive words: first = 5 would read words 5, 6 and 7. Without a track
    // list all three are 0.
    for (int i = 0; i < 3; ++i) out[i] = list ? static_cast<uint32_t>(list->GetHeaderWord(trackIndex, first + i)) : 0u;
}

// The colour of a mesh buffer's first vertex as R << 24 | G << 16 | B << 8 | A; false without a
// colour stream.
bool firstVertexColour(const scene::IMeshBuffer& buffer, uint32_t& colour) {
    const boost::intrusive_ptr<video::CVertexStreams>& streams = buffer.getVertexStreams();
    if (!streams) return false;
    video::SVertexStream* stream = streams->getStream(video::EVA_COLOR0);
    // A missing stream is reported as the end marker, not as null. The range check comes before
    // the buffer is mapped, so the first element is known to fit before it is read.
    if (stream == streams->getStreamsEnd() || !stream->Buffer || stream->ValueType == video::EVAVT_NONE ||
        stream->ComponentCount < 3 || !stream->rangeFits(0, 1, stream->getElementSize()))
        return false;
    const auto* data = static_cast<const uint8_t*>(stream->Buffer->map(video::EBMA_WRITE_CLIENT));
    if (!data) return false;
    data += stream->Offset;
    // Channels that are not read stay at 255: a three-component colour becomes opaque, and a value
    // type other than float or unsigned byte gives white.
    uint8_t c[4] = {255, 255, 255, 255};
    for (u32 i = 0; i < 4 && i < stream->ComponentCount; ++i) {
        if (stream->ValueType == video::EVAVT_FLOAT) {
            float v;
            // Copied bytewise because the mapped address need not be aligned for a float.
            std::memcpy(&v, data + i * sizeof(float), sizeof v);
            // Clamping comes before scaling so the result fits a byte: 0.5 gives 128, 1.7 gives
            // 255, and a NaN gives 0.
            c[i] = static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.f), 1.f) * 255.f));
        } else if (stream->ValueType == video::EVAVT_UBYTE) {
            c[i] = data[i];
        }
    }
    // Each path after a successful map reaches this line. An early return added above would leave
    // the buffer mapped.
    stream->Buffer->unmap();
    // The casts widen before the shift, since a byte promoted to int could overflow when shifted
    // by 24. Red 255, green 128, blue 0 and alpha 255 give 0xFF8000FF.
    colour = static_cast<uint32_t>(c[0]) << 24 | static_cast<uint32_t>(c[1]) << 16 | static_cast<uint32_t>(c[2]) << 8 | c[3];
    return true;
}

// Both track fades and the pause look use m_colorFades[0], so switching one of them off stops the
// fade whichever of them started it.
void fadeToTrackColour(TrackScene& scene, bool on, int firstWord) {
    if (!on) {
        scene.m_colorFades[0].Stop();
        return;
    }
    uint32_t c[3];
    trackColours(scene.GetTrackIndex(), firstWord, c);
    scene.m_colorFades[0].Start(1, 1, c[0], c[1], c[2]);
    // The setting governs only the blur; the colour fade above has already started without it.
    if (!g_deviceDetailSettings.trackColourFades) return;
    setFadeBlur();
    if (PostEffectManager* effects = postEffects()) effects->SetEffect(PostEffectManager::kRadialBlur);
}

} // namespace

void TrackScene::FadeToTrackColor1(bool on) { fadeToTrackColour(*this, on, track::WORD_FADE1_COLOR_A); }

void TrackScene::FadeToTrackColor2(bool on) { fadeToTrackColour(*this, on, track::WORD_FADE2_COLOR_A); }

void TrackScene::SetPauseEffect(bool on, bool count) {
    // Acts only on a change of state, so repeated calls neither restart the fade and the sound nor
    // raise m_pauseCount again.
    if (m_bPauseLook == on) return;
    m_bPauseLook = on;
    const bool fixedFunction = VideoDriverKind() == 0;
    PostEffectManager* effects = postEffects();
    if (!on) {
        m_colorFades[0].Stop();
        // Tests pauseTechnique, not normalTechnique, so that exactly the kind of material swapped
        // when the look came on is swapped back.
        if (fixedFunction)
            for (const auto& [material, info] : GetMaterialInfoMap())
                if (info.pauseTechnique != track_scene_look::kNoTechnique) material->setTechnique(info.normalTechnique);
    } else {
        if (g_deviceDetailSettings.trackColourFades && effects) {
            setFadeBlur();
            effects->SetEffect(PostEffectManager::kRadialBlur);
        }
        if (fixedFunction)
            for (const auto& [material, info] : GetMaterialInfoMap())
                if (info.pauseTechnique != track_scene_look::kNoTechnique) material->setTechnique(info.pauseTechnique);
        uint32_t c[3];
        trackColours(m_trackIndex, track::WORD_PAUSE_COLOR_A, c);
        m_colorFades[0].Start(kPauseFadeInMs, kPauseFadeOutMs, c[0], c[1], c[2]);
        if (g_deviceDetailSettings.highDetailEffects) {
            if (!s_pauseLookSeen) {
                // This flag is set only with high detail effects on and is not cleared when the
                // look ends, so it carries over from one race to the next.
                s_pauseLookSeen = true;
            } else if (effects) {
                effects->SetEffect(PostEffectManager::kRadialBlur);
                effects->SetEffect(PostEffectManager::kBloom);
            }
        }
        // Counts starts of the look only, and only when the caller asks for it.
        if (count) ++m_pauseCount;
    }
    if (g_deviceDetailSettings.gameUpdateFlag) {
        // The skid marks take the nitro skid-mark texture while the pause look is on.
        Game* game = Game::GetInstance();
        auto* smgr = dynamic_cast<GameSceneManager*>(game ? game->GetSceneManager() : nullptr);
        auto* trails = smgr ? dynamic_cast<TrailLists*>(smgr->getTrailLists()) : nullptr;
        const boost::intrusive_ptr<video::ITexture>& texture = m_trailTextures[on ? 2 : 0];
        // A missing texture leaves the trail with the one it already has.
        if (trails && texture) trails->SetTrailTexture(0, texture);
        SetOverlayVisible(on);
    }
    const TrackLookHooks& hooks = GetTrackLookHooks();
    if (!on) {
        if (hooks.stopSound) hooks.stopSound(kPauseSound, kPauseFadeOutMs);
    } else if (hooks.playSound) {
        RaceCar* player = GetRaceCar(0);
        hooks.playSound(kPauseSound, player ? player->m_position : core::vector3df(), 1.f);
    }
}

void TrackScene::UpdateSunMaterials() {
    SunMaterialLists& lists = GetSunMaterialLists();
    if (VideoDriverKind() != 1 || !g_deviceDetailSettings.sunFlag || m_trackIndex == track_scene_look::kNoSunTrack ||
        lists.materials.empty())
        return;
    scene::ICameraSceneNode* camera = activeCamera();
    if (!camera) return;
    const core::vector3df sun = GetSunPosition();
    camera->updateAbsolutePosition();
    const float n = camera->getNearValue(), f = camera->getFarValue();
    const float v = camera->getFOV(), q = camera->getAspectRatio();
    // This constructor option leaves the matrix unset, so all 16 entries are zeroed before the
    // five that matter are written.
    core::matrix4 projection(core::matrix4::EM4CONST_NOTHING);
    for (u32 i = 0; i < 16; ++i) projection[i] = 0.f;
    // The field of view is in radians and vertical: a right angle gives a focal value of 1, and an
    // aspect ratio of 1.5 then scales x by about 0.67.
    const float focal = 1.f / std::tan(v / 2.f);
    projection[0] = focal / q;
    projection[5] = focal;
    // Together with entry 14 this maps the near plane to depth 0 and the far plane to depth 1.
    // Entry 11 copies the view depth into w.
    projection[10] = f / (f - n);
    projection[11] = 1.f;
    projection[14] = -n * f / (f - n);
    const core::matrix4 m = projection * camera->getViewMatrix();
    // w is the sun's depth in front of the camera. It may be zero or negative here; the divisions
    // below still run, and the test on w then discards their results.
    const float w = m[3] * sun.X + m[7] * sun.Y + m[11] * sun.Z + m[15];
    const float x = (m[0] * sun.X + m[4] * sun.Y + m[8] * sun.Z + m[12]) / w;
    // Only the lower edge is tested for y, so a sun above the top of the picture still counts as
    // on screen.
    const float y = (m[1] * sun.X + m[5] * sun.Y + m[9] * sun.Z + m[13]) / w;
    // A sun behind the camera is off screen too.
    const bool offScreen = !(w > 0.f) || x <= -kSunEdgeX || x >= kSunEdgeX || y <= -1.f || m_bSunHidden;
    // The three lists are parallel: entry i of each technique list belongs to material i, so they
    // must be filled and emptied together.
    for (size_t i = 0; i < lists.materials.size(); ++i) {
        video::CMaterial* material = lists.materials[i].get();
        if (!material) continue;
        if (offScreen) {
            // Puts back the material's own technique once, then leaves it alone while the sun
            // stays off screen.
            if (material->getSelectedTechnique() != lists.ownTechniques[i]) material->setTechnique(lists.ownTechniques[i]);
            continue;
        }
        if (lists.sunTechniques[i] != track_scene_look::kNoTechnique) material->setTechnique(lists.sunTechniques[i]);
        const u16 id = material->getRenderer()->getParameterID("sun-position");
        // With the sun at x = 0 the vector is (1, 0, 0); at x = 0.5 it is about (0.75, 0, 0.85),
        // and at x = -0.5 about (1.25, 0, 0.85). Materials without the parameter are passed over.
        if (id != video::CMaterialRenderer::InvalidId)
            material->setParameterCvt(id, 0, core::vector3df(1.f - 0.5f * x, 0.f, 0.85f * std::fabs(std::sin(3.1415f * x))));
    }
}

void TrackScene::UpdateLensFlare() {
    if (!m_pLensFlareNode) return;
    CollisionWorld* world = CollisionWorld::GetInstance();
    scene::ICameraSceneNode* camera = activeCamera();
    // Without a collision world or camera the flare keeps the visibility it was last given.
    if (!world || !camera) return;
    const bool blocked = world->IsLineBlocked(camera->getAbsolutePosition(), m_sunPosition);
    // m_bSunHidden is tested again so that a clear line of sight cannot bring back a flare that
    // ApplyTrackSettings hid.
    m_pLensFlareNode->setVisible(!blocked && !m_bSunHidden);
}

void TrackScene::UpdateMeshesForWeather() {
    CWeatherManager* weather = CWeatherManager::FindInstance();
    scene::ICameraSceneNode* camera = activeCamera();
    if (!m_pWeatherMeshGroup || !weather || !camera) return;
    const core::vector3df eye = camera->getAbsolutePosition();
    for (scene::ISceneNode* child : m_pWeatherMeshGroup->getChildren()) {
        const core::vector3df position = child->getPosition();
        const float d = eye.getDistanceFrom(position);
        // Written as a negated comparison so that a NaN distance is rejected too.
        if (!(d < kWeatherMeshDistance)) continue;
        // A lamp without a mesh or a colour stream is skipped.
        auto* meshNode = dynamic_cast<scene::CMeshSceneNode*>(child->getSceneNodeFromType(track_scene_look::kColladaMeshType));
        boost::intrusive_ptr<scene::IMesh> mesh = meshNode ? meshNode->getMesh() : nullptr;
        if (!mesh || mesh->getMeshBufferCount() == 0) continue;
        boost::intrusive_ptr<scene::IMeshBuffer> buffer = mesh->getMeshBuffer(0);
        uint32_t colour = 0;
        // The first vertex of buffer 0 stands for the whole lamp; colours elsewhere in the mesh
        // have no effect.
        if (buffer && firstVertexColour(*buffer, colour)) weather->AddNightLight(position, d, colour);
    }
}
