// The road traffic: the catalogue of the nine traffic vehicles (".traffic" files), the seven
// traffic cars of a race and their vehicles for the track, the retiring and spawning of traffic
// around the player's car on the track's traffic lines each frame, and the looped engine sound of
// nearby traffic. docs/traffic.md.
#pragma once

#include "track/TrafficCar.h"

#include "race/CarDataManager.h"

#include "core/Singleton.h"

#include "vector3d.h"

#include <cstdint>
#include <functional>
#include <vector>

class TrackScene;

class TrafficManager : public CarDataManager, public Singleton<TrafficManager> {
public:
    static constexpr int kCarCount = 7;
    static constexpr int kLineSlots = 33;
    static constexpr int kFirstCountedLine = 8;
    static constexpr int kPoolSize = 4;
    static constexpr int kPoolTracks = 13;
    static const int32_t kPools[kPoolTracks][kPoolSize];
    static constexpr int kCarSound = 72; // "SFX_SLOW_CAR"
    static constexpr float kRetireBehind = -10000.f;
    static constexpr float kRetireAhead = 150000.f;
    static constexpr float kSpawnAhead = 32000.f;
    static constexpr float kSoundDistance = 10000.f;
    static constexpr int kSoundFadeMs = 100;

    TrafficManager();
    // Frees the car list's storage; the listed cars themselves stay alive (ReleaseCars deletes
    // them).
    ~TrafficManager() override;

    // Part queries of a ".traffic" file.
    int GetPartCount() override { return 3; }
    int GetParamPart() override { return -1; }
    int GetModelPart() override { return 2; }
    int GetTorquePart() override { return 1; }
    int GetDrivePart() override { return 0; }
    int GetPaintPart() override { return -1; }
    int GetTextPart() override { return -1; }

    void LoadTrafficData() { Load(".traffic"); }

    // The seven cars for the scene: the traffic lines' fixed vehicles, then the track's pool.
    void CreateCars(TrackScene* scene);
    TrafficCar* GetCar(int i) const;
    int GetTrafficCarCount() const { return static_cast<int>(m_cars.size()); }
    void Update(int dtMs);
    void Reset();
    void ReleaseCars();
    bool Spawn(bool openFlag, int line, const zorvik::core::vector3df& position, int model);
    int PickFreeCar(bool allowSpecial, int model);
    // The race start as the in-race page makes it: Reset, then traffic on unless a network game
    // runs.
    void StartRace();

    // The vehicle list CreateCars draws from for a track id (the pool, or every vehicle but 0).
    std::vector<int32_t> PoolForTrack(int32_t trackId) const;

    TrafficRandom& Random() { return m_random; }
    void SetSeed(uint32_t seed) { m_random.state = seed; }

    // The current track's id and traffic interval; default: the game's current track in the
    // track list. The network game query; default: the driving model's.
    std::function<int32_t()> trackId;
    std::function<int32_t()> trafficIntervalMs;
    std::function<bool()> networkGame;
    // Race car 0; default: the scene's given to CreateCars.
    std::function<LogicCar*()> raceCar0;

    // Members, in declaration order.
    bool m_bTrafficOn = false;
    std::vector<TrafficCar*> m_cars;
    int32_t m_spawnTimerMs = 0;
    int32_t m_lineCarCount[kLineSlots] = {};
    int32_t* m_carSound = nullptr;

private:
    void DeleteCars();
    void ReleaseSound();
    LogicCar* Player() const;
    int32_t CurrentTrackId() const;
    int32_t CurrentInterval() const;

    TrafficRandom m_random;
    TrackScene* m_pScene = nullptr;
};

// Installs the traffic manager into the track scene's and the race cars' hooks (cars, frame,
// restart, release, despawn, the near-miss scored flag).
void InstallTrafficManagerHooks();
