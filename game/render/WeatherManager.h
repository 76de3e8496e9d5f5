// The weather of a race: rain or snow as up to 1000 camera-relative particle triangles (each a
// sprite blended by its own alpha: a rain drop's streak, a snow flake), the
// ambient weather sound, screen rain drops handed to the post effects, and at night a glow quad
// over each distant light. One process-wide instance; the frame render draws it in its weather
// slot (particles, rain drops, night lights).
#pragma once

#include "core/Singleton.h"

#include "vector3d.h"
#include "video/CMaterial.h"
#include "video/CVertexStreams.h"
#include "video/ITexture.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>

class GameSceneManager;

// The game sound the weather plays, installed by the game's sound manager; unset, silent.
struct WeatherSoundHooks {
    // The sound id of a name, -1 when there is none.
    std::function<int32_t(const char* name)> findSoundId;
    // A 2D sound (id, loop, fade-in ms, keep handle) → a slot or -1.
    std::function<int32_t(int32_t id, bool loop, int32_t fadeInMs, bool keepHandle)> playSound;
    // Stops a sound (id, fade ms, slot; -1 every emitter).
    std::function<void(int32_t id, int32_t fadeMs, int32_t slot)> stopSound;
};
WeatherSoundHooks& GetWeatherSoundHooks();

class CWeatherManager : public Singleton<CWeatherManager> {
public:
    static constexpr int32_t kMaxParticles = 1000;
    static constexpr int32_t kMaxDrops = 50;
    static constexpr int32_t kMaxNightLights = 30;

    struct WeatherParticle {
        float X, Y, Z;
        uint16_t Life;
        int8_t DriftX, DriftZ;
    };
    struct ScreenRainDrop {
        int16_t X, Y, Alpha, FallStep, Size;
    };
    struct SParticleVertex {
        float X, Y, Z, U, V;
    };
    struct SLightVertex {
        float X, Y, Z, U, V;
        uint8_t R, G, B, A;
    };

    CWeatherManager();
    ~CWeatherManager() override;

    // Textures, materials and meshes over the scene manager's driver (the game's when null).
    void Init(GameSceneManager* sceneManager = nullptr);
    void SetWeather(int32_t type, int32_t drops, int32_t particles, int32_t angleDegrees, int32_t windStrength);
    void Update(int32_t deltaMs, float speedKmh);
    // Ignored past 30 lights a frame, behind the camera or without a camera.
    void AddNightLight(const zorvik::core::vector3df& position, float distance, uint32_t colour);
    void RenderParticles();
    void SubmitRainDrops();
    // SubmitRainDrops queues drops this frame (detail model 12 and above, rain with drops).
    bool QueuesRainDrops() const;
    void RenderNightLights();
    void ClearNightLights();

    // The weather's random generator: one state, two steps (each returns the state >> 16).
    uint32_t StepA();
    uint32_t StepB();
    uint32_t& RandomState() { return m_random; }

    bool m_bActive = false;
    int32_t m_nParticles = kMaxParticles;
    int32_t m_nNightLights = 0;
    float m_fWindAngle = 0.f;
    int32_t m_nWindStrength = 0;
    float m_fFallSpeed = 2120.f;
    float m_fFrameWindAngle = 0.f;
    int32_t m_nFrameWindStrength = 0;
    int32_t m_nActiveDrops = kMaxDrops;
    int32_t m_nMaxDrops = kMaxDrops;
    int32_t m_nType = 0;
    int32_t m_nParticleHalfWidth = 3;
    int32_t m_nDropBaseSize = 0;

    ScreenRainDrop* Drops() { return m_drops.get(); }
    WeatherParticle* Particles() { return m_particles.get(); }
    SParticleVertex* ParticleVertices() { return m_particleVertices.get(); }
    SLightVertex* LightVertices() { return m_lightVertices.get(); }
    const boost::intrusive_ptr<zorvik::video::CMaterial>& GetParticleMaterial() const { return m_particleMaterial; }
    const boost::intrusive_ptr<zorvik::video::CMaterial>& GetNightLightMaterial() const { return m_nightLightMaterial; }
    const boost::intrusive_ptr<zorvik::video::ITexture>& GetRainDropTexture() const { return m_rainDropTexture; }
    const boost::intrusive_ptr<zorvik::video::ITexture>& GetSnowTexture() const { return m_snowTexture; }
    const boost::intrusive_ptr<zorvik::video::ITexture>& GetRainTexture() const { return m_rainTexture; }
    // The sprite the particles are drawn with: the snow flake for snow, the rain drop otherwise (the
    // rain drop's streak fills the whole sprite, so a snow particle's wide triangle drawn with it is
    // a solid white cone).
    const boost::intrusive_ptr<zorvik::video::ITexture>& ParticleTexture() const;

private:
    GameSceneManager* sceneManager() const;
    zorvik::video::IVideoDriver* driver() const;
    int32_t detailModel() const;
    void createMeshes();
    void resetDrop(ScreenRainDrop& drop, int32_t width, int32_t height);
    void stopSound(const char* name);
    void drawTriangles(const boost::intrusive_ptr<zorvik::video::CVertexStreams>& streams,
                       const boost::intrusive_ptr<zorvik::video::CMaterial>& material, uint32_t vertices);
    void bindParticleTexture();

    GameSceneManager* m_sceneManager = nullptr;
    uint32_t m_random = 0;

    boost::intrusive_ptr<zorvik::video::ITexture> m_rainDropTexture, m_snowTexture, m_rainTexture;
    boost::intrusive_ptr<zorvik::video::ITexture> m_nightLightTexture, m_nightDirtTexture;
    boost::intrusive_ptr<zorvik::video::CMaterial> m_particleMaterial, m_nightLightMaterial;
    boost::intrusive_ptr<zorvik::video::CVertexStreams> m_particleStreams, m_lightStreams;
    // The texture last given to the particle material.
    zorvik::video::ITexture* m_boundParticleTexture = nullptr;

    std::unique_ptr<ScreenRainDrop[]> m_drops;
    std::unique_ptr<WeatherParticle[]> m_particles;
    std::unique_ptr<SParticleVertex[]> m_particleVertices;
    std::unique_ptr<SLightVertex[]> m_lightVertices;
};
