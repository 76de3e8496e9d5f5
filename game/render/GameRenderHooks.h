// What the game's frame render asks of areas that install their part later: the scene and its
// cameras, the garage view of the menus, the weather and the trail lists. An empty hook does
// nothing (or answers "none"); each owner sets only its own hooks.
#pragma once

#include <cstdint>
#include <functional>

namespace zorvik::scene {
class ISceneNode;
}

// A page of the garage movie: "menu_9" (page 0) or "menu_15" (page 1).
struct GarageMenuPage {
    bool exists = false;
    bool visible = false;
    float alpha = 0.f;
    // Its "RenderCar" character exists and is visible.
    bool renderCarVisible = false;
};

// The car a garage page shows: its scene node (null: no car) and its car id.
struct GarageCar {
    zorvik::scene::ISceneNode* node = nullptr;
    int32_t carId = -1;
};

struct GameRenderHooks {
    // The current scene (the track or the menu scene).
    // Its active camera index; no hook, or a negative answer, means there is no scene.
    std::function<int32_t()> activeCameraIndex;
    // Brings the grid nodes' segment visibility up to date for a new viewport, registering nothing.
    std::function<void()> extraRenderPass;

    // The garage view (the menu movie with id 5 and the menu state).
    // The movie exists and is shown.
    std::function<bool()> garageMovieShown;
    std::function<GarageMenuPage(int32_t page)> garagePage;
    // Page 0: the car the garage shows; page 1: the car the menu state holds.
    std::function<GarageCar(int32_t page)> garageCar;
    // An integer parameter of a car's catalogue record.
    std::function<int32_t(int32_t carId, int32_t parameter)> carParam;

    // The weather's three drawing steps, in the frame render's weather slot.
    std::function<void()> renderWeatherParticles;
    std::function<void()> submitRainDrops;
    std::function<void()> renderNightLights;
};

// The two trail lists the game scene manager owns: list 0 the skid marks, list 1 the nitro
// streaks. The trail code provides them.
class ITrailLists {
public:
    virtual ~ITrailLists() = default;
    // After each animation step.
    virtual void UpdateTrails() = 0;
    // In the frame render's two trail slots.
    virtual void RenderTrails(int32_t list) = 0;
    // Before the lists are freed.
    virtual void DeleteAllTrails() = 0;
};

// The player car (race car 0 of the current scene) as the projected shadows' fallback reads it:
// its position and how far its wheels sit above their settled heights (mean of the four wheel
// points' heights minus the mean of the four settled heights; 0 while every wheel holds the
// ground). The race car fills the hook; without it, or without a player car, the shadows fall
// back on their owner's position with no lift.
struct PlayerCarGround {
    bool exists = false;
    float x = 0.f, y = 0.f, z = 0.f;
    float wheelLift = 0.f;
};
using PlayerCarGroundHook = std::function<PlayerCarGround()>;
// The process-wide hook (empty: no player car).
PlayerCarGroundHook& GetPlayerCarGroundHook();
