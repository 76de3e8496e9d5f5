// The garage's cars: built in the background on the engine's task consumer, kept in a cache of
// the shown browsing position and its two neighbours, and always deleted on the main thread.
//
// A request names a browsing position; its serial makes every loader step idempotent: a run whose
// serial is no longer the newest stops at its next check and leaves the cache as it is. The
// loading lock guards the shared fields for short bookkeeping only, never during a construction;
// neighbour constructions also hold the neighbour lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class RaceCar;

namespace zorvik::scene {
class ISceneNode;
}

// A car shown in the garage. The game's cars wrap a RaceCar; tests use their own.
class MenuCar {
public:
    virtual ~MenuCar() = default;
    virtual RaceCar* GetRaceCar() { return nullptr; }
    // The node drawn for the car (its model's root); null without one.
    virtual zorvik::scene::ISceneNode* GetNode() { return nullptr; }
    // The car's scene node: hidden or shown, named, added under the scene's root or taken out.
    virtual void SetNodeVisible(bool visible) = 0;
    virtual void SetBodyVisible(bool visible) = 0;
    virtual void SetNodeName(const char* name) = 0;
    virtual void AttachToScene() = 0;
    virtual void DetachFromScene() = 0;
    // Moves the node to the node's absolute position and rotation (nothing without a node).
    virtual void PlaceAt(zorvik::scene::ISceneNode* node) = 0;
    // Turns the node about the vertical axis by the angle (radians) from its placed rotation.
    virtual void SetYaw(float angle) = 0;
    // Clears the car's per-frame flag bits 0-2 and its decals' refresh.
    virtual void ClearFrameFlags() = 0;
};

// Builds the cars of the garage. Build runs on the loader thread: it polls the abort flag between
// its steps and returns null when the car cannot be built; a car returned while the flag is set
// is deleted by the loader (on the main thread). RemoveUnused drops unused cached resources.
class MenuCarFactory {
public:
    virtual ~MenuCarFactory() = default;
    virtual MenuCar* Build(int32_t carIndex, const std::atomic<bool>* abort) = 0;
    virtual void RemoveUnused() {}
};

// The game's factory: RaceCar's display construction (no scene, race index 0, control mode 5).
MenuCarFactory& GetRaceMenuCarFactory();

class GarageLoader {
public:
    static GarageLoader& Get();

    // The factory of the next builds (null: the game's).
    void SetFactory(MenuCarFactory* factory);
    MenuCarFactory& Factory();

    // A new request for the browsing position (ShowCar step 5): the serial taken, the shared
    // fields reset, the cache scanned. Returns the car already available (a cached one) or null.
    // The sorted cars (position -> car index, count entries) must outlive the request.
    MenuCar* Request(int32_t position, const int32_t* sortedCars, int32_t count,
                     zorvik::scene::ISceneNode* positionNode);
    // Pushes the loading task of the newest request to the loader's consumer (not waited for).
    void StartLoading();
    // The car of the newest request once the loader has it: true and the car (null when it could
    // not be built) when ready.
    bool TakeReady(MenuCar*& car);
    // The shown car as the loader last resolved it (under the lock).
    MenuCar* CurrentResult();

    bool IsCached(const MenuCar* car);
    // The cached position of the car, -1 when it is not cached.
    int32_t CachedPositionOf(const MenuCar* car);
    bool IsRunning() const { return m_loaderRunning.load(); }
    bool IsPending();
    void SetNoNeighbours(bool on) { m_noNeighbours.store(on); }
    bool GetNoNeighbours() const { return m_noNeighbours.load(); }
    void Abort() { m_abort.store(true); }
    // The cached positions, in cache order.
    std::vector<int32_t> CachedPositions();
    // RemoveUnused tasks pushed since the counter was last reset.
    int32_t GetRemoveUnusedCount() const { return m_removeUnusedCount.load(); }
    void ResetRemoveUnusedCount() { m_removeUnusedCount.store(0); }

    // Main thread: runs the main-thread tasks queued now (the loader's deletions and fences).
    static void RunMainTasks();
    // Main thread: runs main-thread tasks (and the pump, when given) until the garage's tasks are
    // done.
    static void PumpUntilIdle(void (*pump)() = nullptr);
    // Deletes every cached car (main thread; the loader must be idle) except the one given, which
    // the caller owns from then on; empties the cache.
    void DeleteCache(MenuCar* keep);

    // The loader task's run (engine task thread).
    void Run(int32_t position, int32_t serial);

private:
    GarageLoader() = default;
    bool IsCurrent(int32_t serial) const { return m_loadSerial == serial; }
    MenuCar* FindCached(int32_t position) const;
    static bool IsNeighbour(int32_t a, int32_t b, int32_t count);
    // Builds one car (outside the loading lock). Aborted or failed builds come back null; an
    // aborted car has been deleted on the main thread.
    MenuCar* BuildCar(int32_t position);
    void Stop();

    std::mutex m_loadLock;
    std::mutex m_neighbourLock;
    // One loader run at a time, whatever the number of worker threads.
    std::mutex m_runLock;
    MenuCarFactory* m_factory = nullptr;

    MenuCar* m_shownResult = nullptr;
    bool m_carReady = false;
    std::vector<std::pair<int32_t, MenuCar*>> m_cache;
    const int32_t* m_sortedCars = nullptr;
    int32_t m_carCount = 0;
    zorvik::scene::ISceneNode* m_positionNode = nullptr;
    int32_t m_loadSerial = -1;
    bool m_loadPending = false;
    int32_t m_requestPosition = 0;
    int32_t m_requestSerial = 0;
    int32_t m_requestCounter = 0;

    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_loaderRunning{false};
    std::atomic<bool> m_cacheTrimmed{false};
    std::atomic<bool> m_noNeighbours{false};
    std::atomic<int32_t> m_removeUnusedCount{0};
};
