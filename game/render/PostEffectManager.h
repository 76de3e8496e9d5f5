// Full-screen effects over the 3D view (OpenGL ES 2.0 only): while an effect is selected the
// scene of each frame is drawn into the colour target "MRTColorTarget", and the effect draws that
// image to the screen as one full-screen quad with its material from "PostEffect.bdae". Five
// effects: the plain copy "Null" (0), "Bloom" (2), "RadialBlur" (8), "Rain" (12, the screen rain
// drops) and "DirtyBloom" (19, detail models above 10). The colour target is also the global
// shader parameter "FrameBuffer-sampler" of every material.
//
// Frame order: Update (before the scene is drawn: pushes the target), the frame render, Render
// (pops it and draws the effect). The target has the screen's size; the plain copy of a frame
// nothing else reads through the target is drawn straight to the screen instead. DirtyBloom draws
// its glow into a target of a quarter of the sides first ("MRTGlowTarget") and reads it back.
#pragma once

#include "GameRenderValues.h"

#include "CMatrix4.h"
#include "video/CMaterial.h"
#include "video/CVertexStreams.h"
#include "video/IRenderBuffer.h"
#include "video/IRenderTarget.h"
#include "video/ITexture.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>

class GameSceneManager;

// The process-wide settings the effects read; the track scene and the race HUD write them.
struct PostEffectSettings {
    float blurCenterX = 0.50731f;
    float blurCenterY = 0.33222f;
    // Radial blur strength while customRadialBlur is set; decays in Render.
    float customBlurScale = 0.2f;
    float defaultBlurScale = 1.0f;
    bool customRadialBlur = false;
    // Progress of the custom-strength decay: 0, 1, 2.
    int32_t customBlurPhase = 0;
    bool pauseFlash = false;
    // 0 idle, 1 fade requested, 2 re-triggered, 3 fading.
    int32_t pauseFlashMode = 0;
    // The fade request's time on the game's millisecond clock (GameClockMs).
    int32_t pauseFlashStartMs = 0;
};

PostEffectSettings& GetPostEffectSettings();

// One effect: its material and the values its Apply writes into it.
class PostEffect {
public:
    virtual ~PostEffect() = default;
    // Stores the material; the effects look up their parameter ids and bind their textures.
    virtual void Init(const boost::intrusive_ptr<zorvik::video::CMaterial>& material);
    // Writes the effect's values into its material, right before it draws.
    virtual void Apply() {}
    // The effect became current through SetEffect or SelectEffect.
    virtual void OnActivate() {}
    virtual bool IsEnabled() { return m_enabled; }

    const boost::intrusive_ptr<zorvik::video::CMaterial>& GetMaterial() const { return m_material; }

protected:
    // The material's parameter of the name, or 0xffff.
    uint16_t parameter(const char* name) const;
    void set(uint16_t id, float value);
    void set(uint16_t id, const float (&value)[4]);
    // The texture of the file name from the texture manager, bound to the parameter with the
    // filters and wrap given (filters < 0: left as they are).
    void bindFileTexture(const char* parameterName, const char* fileName, int minFilter, int magFilter, int wrap);

    boost::intrusive_ptr<zorvik::video::CMaterial> m_material;
    bool m_enabled = true;
};

class NullEffect : public PostEffect {};

class BloomEffect : public PostEffect {
public:
    void Init(const boost::intrusive_ptr<zorvik::video::CMaterial>& material) override;
    void Apply() override;

private:
    uint16_t m_blurOffsetX = 0xffff, m_blurOffsetY = 0xffff, m_bloomFactor = 0xffff, m_origFactor = 0xffff;
};

class RadialBlurEffect : public PostEffect {
public:
    void Init(const boost::intrusive_ptr<zorvik::video::CMaterial>& material) override;
    // The settings' custom centre and strength while customRadialBlur is set, else the effect's
    // own centre and the default strength.
    void Apply() override;

    float m_defaultCenterX = 0.50731f;
    float m_defaultCenterY = 0.33222f;

private:
    uint16_t m_centerX = 0xffff, m_centerY = 0xffff, m_scale = 0xffff;
};

class RainEffect : public PostEffect {
public:
    void Init(const boost::intrusive_ptr<zorvik::video::CMaterial>& material) override;
};

class DirtyBloomEffect : public PostEffect {
public:
    void Init(const boost::intrusive_ptr<zorvik::video::CMaterial>& material) override;
    void Apply() override;
    // The glow's pass (technique "DirtyBloomGlow" of the effect's renderer): it draws the frame's
    // brightest pixel of each 4 x 4 block into the manager's glow target, which the bloom reads.
    void SetGlowMaterial(const boost::intrusive_ptr<zorvik::video::CMaterial>& material) { m_glow = material; }
    const boost::intrusive_ptr<zorvik::video::CMaterial>& GetGlowMaterial() const { return m_glow; }

    // Steered by the lens flare from the sun's place on the screen.
    float m_raysScale = 1.0f;
    float m_dirtMatrix[4] = {1.f, 0.f, 0.f, 1.f}; // XX, XY, YX, YY

private:
    uint16_t m_blurOffsetX = 0xffff, m_blurOffsetY = 0xffff, m_raysOffsetX = 0xffff, m_raysOffsetY = 0xffff;
    uint16_t m_raysScaleId = 0xffff, m_dirt[4] = {0xffff, 0xffff, 0xffff, 0xffff};
    uint16_t m_bloomFactor = 0xffff, m_dirtFactor = 0xffff;
    boost::intrusive_ptr<zorvik::video::CMaterial> m_glow;
};

class PostEffectManager {
public:
    static constexpr int32_t kSlotCount = 20;
    static constexpr int32_t kMaxRainDrops = 50;
    static constexpr uint32_t kRainVertexBytes = 36;
    static constexpr uint32_t kRainBufferBytes = kMaxRainDrops * 6 * kRainVertexBytes;
    // The camera-dirt bloom's glow target is the colour target's size divided by this.
    static constexpr int32_t kGlowDivisor = 4;
    enum : int32_t { kNull = 0, kBloom = 2, kRadialBlur = 8, kRain = 12, kDirtyBloom = 19 };

    struct SScreenVertex {
        float X, Y, Z, U, V;
    };
    struct SRainVertex {
        float X, Y, Z;
        float ScreenU, ScreenV;
        float DropU, DropV;
        float Fade, One;
    };

    // Builds the colour target, the effects and the meshes over the scene manager's driver.
    explicit PostEffectManager(GameSceneManager* sceneManager);
    ~PostEffectManager();
    PostEffectManager(const PostEffectManager&) = delete;
    PostEffectManager& operator=(const PostEffectManager&) = delete;

    // The manager made last and still alive, or null (the weather and the lens flare use it).
    static PostEffectManager* GetInstance();

    int32_t GetCurrentEffect() const { return m_current; }
    // 21 or more: Reset; the current index, an empty slot or a disabled effect: nothing.
    void SetEffect(uint32_t index);
    // Below -1 or above 20: Reset; -1: none; the current index or an empty slot: nothing.
    void SelectEffect(int32_t index);
    // The plain copy, the camera's aspect ratio refreshed and the viewport applied.
    void Reset();
    void Update();
    void Render();
    void SetRenderScale(float scale);
    // The device screen changed size: the target is made again at the new size (true when it
    // was: its texture is a new one) and the quad covers the new screen.
    bool ResizeScreen();
    // The detail model changed (a graphics detail the player chose): the target's filter, the
    // reference size and the DirtyBloom slot follow it. A current DirtyBloom leaving its slot
    // gives the plain copy.
    void ApplyDetail(int32_t model);
    // Queues a screen-space drop for this frame; with 50 queued it replaces the last one.
    void AddRainDrop(float x, float y, float width, float height, float alpha);
    const boost::intrusive_ptr<zorvik::video::ITexture>& GetColorTarget() const { return m_colorTarget; }
    // The camera-dirt bloom's glow ("MRTGlowTarget", a quarter of the colour target's sides).
    const boost::intrusive_ptr<zorvik::video::ITexture>& GetGlowTarget() const { return m_glowTexture; }
    // The next Render clears the target's colour once (a race finished loading).
    void SetClearPending() { m_clearPending = true; }
    // While set, each frame's target starts with its colour cleared (a scene without a sky).
    void SetClearEachFrame(bool on) { m_clearEachFrame = on; }
    bool ClearsEachFrame() const { return m_clearEachFrame; }

    // The effect in a slot (null when empty or out of range).
    PostEffect* GetEffect(int32_t index) const;
    // Puts an effect into a slot, its material taken over from the one it replaces.
    void ReplaceEffect(int32_t index, std::unique_ptr<PostEffect> effect);

    // Screen and target sizes, rectangles, the quad and the drops. The target is the screen's
    // size; the reference size is the one the detail model's own target had (1024 on models 7
    // and 11, 2048 on 12, else the next powers of two of the scaled screen, never smaller than
    // the screen's), in whose coordinates the effects' offsets and images are given.
    static int32_t GetScreenWidth() { return s_screenWidth; }
    static int32_t GetScreenHeight() { return s_screenHeight; }
    static int32_t GetTargetWidth() { return s_targetWidth; }
    static int32_t GetTargetHeight() { return s_targetHeight; }
    static int32_t GetReferenceWidth() { return s_referenceWidth; }
    static int32_t GetReferenceHeight() { return s_referenceHeight; }
    static void ReferenceSize(int32_t model, float renderScale, bool dynamicResolution, int32_t width, int32_t height,
                              int32_t& outWidth, int32_t& outHeight);
    // The last Update drew the plain copy's scene straight to the screen (no target pushed).
    bool DrawsStraightToScreen() const { return m_direct; }
    const zorvik::core::recti& GetSourceRect() const { return m_source; }
    const zorvik::core::recti& GetViewportRect() const { return m_viewport; }
    const SScreenVertex* GetScreenQuad() const { return m_quad; }
    float GetRenderScale() const { return m_scale; }
    int32_t GetRainDropCount() const { return m_dropCount; }
    const SRainVertex* GetRainVertices() const { return m_rainVertices.get(); }
    bool IsClearPending() const { return m_clearPending; }
    const boost::intrusive_ptr<zorvik::video::IRenderTarget>& GetRenderTarget() const { return m_target; }
    // The low-detail alternation's counter (process-wide, 1 at start).
    static int32_t& FrameCounter();

    // What Reset calls to refresh the active camera's aspect ratio: the track world's scene
    // camera installs it; false (or unset) lets the engine camera take the viewport's aspect.
    static void SetAspectRatioRefresh(std::function<bool()> refresh);
    // Whether the frame being drawn queues screen rain drops (the weather installs it): the plain
    // copy then goes through the target, which the drops read. Unset: none.
    static void SetRainDropSource(std::function<bool()> queuesDrops);

private:
    const GameRenderValues& values() const;
    zorvik::video::IVideoDriver* driver() const;
    static int32_t nextPowerOfTwo(int32_t n);
    void drawQuad(const boost::intrusive_ptr<zorvik::video::CMaterial>& material);
    void declareGlobals();
    void readScreenSize();
    // The colour target, its depth buffer and the render target at the screen's size (kept when
    // the size is the same), the effects' materials bound to it.
    void makeTargets();
    void applyTargetFilter();
    void bindColorTarget(const boost::intrusive_ptr<zorvik::video::CMaterial>& material);
    // DirtyBloom's glow pass reads the colour target, its bloom the glow target.
    void bindGlow(PostEffect* effect);
    // The part of the glow target the glow pass draws (the viewport's, divided, rounded up).
    zorvik::core::recti glowViewport() const;
    // The glow pass of DirtyBloom into the glow target.
    void drawGlow(DirtyBloomEffect* effect);
    void updateReferenceSize();
    // The effects of the effect file for the detail model (only DirtyBloom when asked).
    void loadEffects(bool dirtyBloomOnly);
    void drawEffect(PostEffect* effect);

    // Steps 7 and 8 of Render: the pause flash and the custom blur's decay.
    void advanceFlash();
    bool dropsThisFrame() const;

    GameSceneManager* m_sceneManager;
    // The detail model the effects and the target were made for.
    int32_t m_model = 0;
    int32_t m_current = 0;
    std::unique_ptr<PostEffect> m_effects[kSlotCount];
    boost::intrusive_ptr<zorvik::video::IRenderTarget> m_target;
    boost::intrusive_ptr<zorvik::video::ITexture> m_colorTarget;
    boost::intrusive_ptr<zorvik::video::IRenderBuffer> m_depth;
    boost::intrusive_ptr<zorvik::video::ITexture> m_glowTexture;
    boost::intrusive_ptr<zorvik::video::IRenderTarget> m_glowTarget;
    bool m_clearPending = false;
    bool m_clearEachFrame = false;
    // Update pushed the target; Render pops it, and puts the scissor back as it was when Update
    // set one (a render scale below 1).
    bool m_pushed = false;
    bool m_scissored = false;
    // Update let the plain copy's scene go straight to the screen.
    bool m_direct = false;
    bool m_savedScissorEnable = false;
    zorvik::core::recti m_savedScissorRect;

    SScreenVertex m_quad[4] = {};
    boost::intrusive_ptr<zorvik::video::CVertexStreams> m_quadStreams;
    std::unique_ptr<SRainVertex[]> m_rainVertices;
    boost::intrusive_ptr<zorvik::video::CVertexStreams> m_rainStreams;
    int32_t m_dropCount = 0;

    zorvik::core::recti m_destination;
    zorvik::core::recti m_source;
    zorvik::core::recti m_viewport;
    float m_scale = -1.f;
    bool m_scaleSet = false;
    uint64_t m_lastMicros = 0;

    static int32_t s_screenWidth, s_screenHeight, s_targetWidth, s_targetHeight, s_referenceWidth, s_referenceHeight;
};
