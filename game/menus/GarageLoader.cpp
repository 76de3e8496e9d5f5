/*
 * Loads the car chosen in the garage menu on a worker thread, keeps it and its two ring neighbours
 * cached, and leaves scene work and most deletions to the main thread. Request records the wanted
 * position under a new serial, StartLoading queues a run for it, and TakeReady is polled until
 * that run publishes a result. Run trims the cache, waits for the deletions, builds the wanted car
 * and then its neighbours, leaving early once a newer serial replaces its own. m_loadLock guards
 * the cache and request state, while m_runLock lets one run work at a time.
 */
#include "menus/GarageLoader.h"

#include "core/Game.h"
#include "race/RaceCar.h"

#include "IDevice.h"
#include "scene/ISceneManager.h"
#include "video/IVideoDriver.h"

#include "os.h"
#include "scene/ISceneNode.h"
#include "zorvikTask.h"

#include <chrono>
#include <thread>

using namespace zorvik;

namespace {

// Garage tasks not finished yet (loader runs and the main-thread work they post).
std::atomic<int32_t> sOutstanding{0};

// The count rises when a task is created, not when it starts, so queued work is included. A loader
// run creates its follow-up tasks while it is itself still counted, so the count cannot touch zero
// between the two.
struct GarageFunction : task::SFunction {
    GarageFunction() { sOutstanding.fetch_add(1); }
    ~GarageFunction() override { sOutstanding.fetch_sub(1); }
};

// A queued task rather than a thread of its own. Position and serial are copied in, so a later
// Request cannot change what this run believes it was asked for.
struct RaceCarLoadingThread final : GarageFunction {
    RaceCarLoadingThread(int32_t position, int32_t serial) : m_position(position), m_serial(serial) {}
    void run() override { GarageLoader::Get().Run(m_position, m_serial); }
    int32_t m_position;
    int32_t m_serial;
};

struct DeleteCarTask final : GarageFunction {
    explicit DeleteCarTask(MenuCar* car) : m_car(car) {}
    void run() override {
        delete m_car;
        m_car = nullptr;
    }
    MenuCar* m_car;
};

struct NopTask final : GarageFunction {
    void run() override {}
};

struct RemoveUnused final : GarageFunction {
    void run() override { GarageLoader::Get().Factory().RemoveUnused(); }
};

// Returns without waiting, so it may be called with m_loadLock held.
void pushMain(task::SFunction* function) {
    (new task::CFunctionTask(function, task::MainThreadConsumerMask, true))->push();
}

// Returns once the function has run. Callers must not hold m_loadLock: the main thread takes that
// lock when it polls the loader, and would then never reach the task being waited for.
void runMainAndWait(task::SFunction* function) {
    // On the main thread itself the function runs inline, since waiting would block the very
    // thread that has to run it.
    if (thread::isMainThread()) {
        function->run();
        delete function;
        return;
    }
    task::CFunctionTask fence(function, task::MainThreadConsumerMask, false);
    fence.push();
    fence.wait(0);
}

// The main thread's own consumer for the garage's deletions and fences (the device's consumer
// takes them as well, once per frame).
task::CMainThreadTaskConsumer& mainConsumer() {
    static task::CMainThreadTaskConsumer* consumer = new task::CMainThreadTaskConsumer();
    return *consumer;
}

// The game's cars: a RaceCar made for the garage.
class RaceMenuCar final : public MenuCar {
public:
    // Takes ownership of the car, which the destructor deletes.
    explicit RaceMenuCar(RaceCar* car) : m_car(car) {}
    ~RaceMenuCar() override {
        // The node leaves its parent before the car behind it is deleted.
        DetachFromScene();
        delete m_car;
    }
    RaceCar* GetRaceCar() override { return m_car; }
    scene::ISceneNode* GetNode() override { return Node(); }
    void SetNodeVisible(bool visible) override {
        if (scene::ISceneNode* node = Node()) node->setVisible(visible);
    }
    void SetBodyVisible(bool visible) override { m_car->SetVisible(visible); }
    void SetNodeName(const char* name) override {
        if (scene::ISceneNode* node = Node()) node->setName(name);
    }
    void AttachToScene() override;
    void DetachFromScene() override {
        scene::ISceneNode* node = Node();
        if (node && node->getParent()) node->remove();
    }
    void PlaceAt(scene::ISceneNode* target) override {
        scene::ISceneNode* node = Node();
        if (!node || !target) return;
        // Brings the target's absolute transform up to date before it is read below.
        target->updateAbsolutePosition();
        node->setPosition(target->getAbsolutePosition());
        // The target's orientation is remembered so that SetYaw can turn the car relative to it.
        m_base.setFromMatrix(target->getAbsoluteTransformation());
        m_base.normalize();
        node->setRotation(m_base);
    }
    void SetYaw(float angle) override {
        scene::ISceneNode* node = Node();
        if (!node) return;
        core::quaternion turn;
        turn.fromAngleAxis(angle, core::vector3df(0.f, 1.f, 0.f));
        // The turn starts from the stored base and not from the node's present rotation, so yaw
        // does not add up: calling this twice with 0.5 leaves a turn of 0.5, not 1.0.
        core::quaternion rotation = m_base * turn;
        rotation.normalize();
        node->setRotation(rotation);
    }
    // Clears the lowest three bits and keeps the others; flags of 13 (binary 1101) become 8
    // (1000).
    void ClearFrameFlags() override { m_car->m_flags &= ~7u; }

private:
    scene::ISceneNode* Node() const { return m_car ? m_car->GetRootNode() : nullptr; }
    RaceCar* m_car;
    core::quaternion m_base;
};

class RaceMenuCarFactory final : public MenuCarFactory {
public:
    // Returns null when construction was aborted or left no root node. The half-built car is
    // wrapped first, so that it goes through the same destructor as a finished one.
    MenuCar* Build(int32_t carIndex, const std::atomic<bool>* abort) override {
        auto* car = new RaceCar(carIndex, nullptr, 0, true, 5, false, true, nullptr, -1, nullptr, abort);
        if (car->WasAborted() || !car->GetRootNode()) {
            // Deleted on the main thread, like every garage car.
            runMainAndWait(new DeleteCarTask(new RaceMenuCar(car)));
            return nullptr;
        }
        return new RaceMenuCar(car);
    }
    void RemoveUnused() override {
        Game* game = Game::GetInstance();
        IDevice* device = game ? game->GetDevice() : nullptr;
        if (video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr) driver->releaseUnusedResources();
    }
};

} // namespace

// A node that already has a parent stays where it is, so repeated calls do no harm.
void RaceMenuCar::AttachToScene() {
    scene::ISceneNode* node = Node();
    if (!node || node->getParent()) return;
    Game* game = Game::GetInstance();
    scene::ISceneManager* manager = game ? game->GetSceneManager() : nullptr;
    if (scene::ISceneNode* root = manager ? manager->getRootSceneNode() : nullptr) root->addChild(node);
}

MenuCarFactory& GetRaceMenuCarFactory() {
    static RaceMenuCarFactory factory;
    return factory;
}

// Allocated once and never destroyed, so a worker task still running during shutdown finds a live
// object.
GarageLoader& GarageLoader::Get() {
    static GarageLoader* loader = new GarageLoader();
    return *loader;
}

// The factory is kept as a plain pointer and has to outlive its use here; null brings back the
// race car factory.
void GarageLoader::SetFactory(MenuCarFactory* factory) { m_factory = factory; }

MenuCarFactory& GarageLoader::Factory() { return m_factory ? *m_factory : GetRaceMenuCarFactory(); }

// Positions form a ring: with a count of 5, the neighbours of 0 are 1 and 4. Adding count before
// subtracting 1 keeps the remainder from going negative. With a count of 1, position 0 counts as
// its own neighbour.
bool GarageLoader::IsNeighbour(int32_t a, int32_t b, int32_t count) {
    if (count <= 0) return false;
    return a == (b + 1) % count || a == (b + count - 1) % count;
}

// Does not lock; the caller must already hold m_loadLock, which is not recursive.
MenuCar* GarageLoader::FindCached(int32_t position) const {
    for (const auto& entry : m_cache)
        if (entry.first == position) return entry.second;
    return nullptr;
}

// Only the pointer to sortedCars is stored, so the array must stay valid while loads can read it.
// A cached car is returned at once, yet TakeReady stays false until a run has confirmed it.
MenuCar* GarageLoader::Request(int32_t position, const int32_t* sortedCars, int32_t count,
                               scene::ISceneNode* positionNode) {
    // Called for its side effect: the consumer exists before any loader run can post work to it.
    mainConsumer();
    std::lock_guard<std::mutex> lock(m_loadLock);
    const int32_t serial = m_requestCounter++;
    m_sortedCars = sortedCars;
    m_carCount = count;
    m_shownResult = nullptr;
    m_positionNode = positionNode;
    m_requestPosition = position;
    m_requestSerial = serial;
    m_carReady = false;
    m_loadPending = false;
    m_loadSerial = serial;
    if (MenuCar* cached = FindCached(position)) {
        m_shownResult = cached;
        return cached;
    }
    bool nearCached = false;
    for (const auto& entry : m_cache)
        if (IsNeighbour(entry.first, position, count)) nearCached = true;
    // A jump away from everything loaded: a construction still running gives up.
    if (!nearCached) m_abort.store(true);
    return nullptr;
}

// Loads whatever the latest Request recorded, so Request has to come first.
void GarageLoader::StartLoading() {
    int32_t position, serial;
    {
        std::lock_guard<std::mutex> lock(m_loadLock);
        position = m_requestPosition;
        serial = m_requestSerial;
    }
    (new task::CFunctionTask(new RaceCarLoadingThread(position, serial), task::WorkerConsumerMask, true))->push();
}

// True with a null car means the load finished but the car could not be built. When false, car is
// left untouched. The ready flag is not consumed, so later calls succeed as well.
bool GarageLoader::TakeReady(MenuCar*& car) {
    std::lock_guard<std::mutex> lock(m_loadLock);
    if (!m_carReady) return false;
    car = m_shownResult;
    return true;
}

MenuCar* GarageLoader::CurrentResult() {
    std::lock_guard<std::mutex> lock(m_loadLock);
    return m_shownResult;
}

// Compares addresses without dereferencing car, so a pointer to a car already deleted may be
// passed.
bool GarageLoader::IsCached(const MenuCar* car) {
    if (!car) return false;
    std::lock_guard<std::mutex> lock(m_loadLock);
    for (const auto& entry : m_cache)
        if (entry.second == car) return true;
    return false;
}

int32_t GarageLoader::CachedPositionOf(const MenuCar* car) {
    std::lock_guard<std::mutex> lock(m_loadLock);
    for (const auto& entry : m_cache)
        if (entry.second == car) return entry.first;
    return -1;
}

bool GarageLoader::IsPending() {
    std::lock_guard<std::mutex> lock(m_loadLock);
    return m_loadPending;
}

std::vector<int32_t> GarageLoader::CachedPositions() {
    std::lock_guard<std::mutex> lock(m_loadLock);
    std::vector<int32_t> out;
    for (const auto& entry : m_cache) out.push_back(entry.first);
    return out;
}

void GarageLoader::RunMainTasks() {
    task::CMainThreadTaskConsumer& consumer = mainConsumer();
    // The cap of 16 ends the loop even if tasks keep arriving as fast as they are handled.
    for (int n = 0; n < 16 && task::CTaskQueue::instance().queuedCount() > 0; ++n) consumer.process(false);
}

// Meant for the main thread: loader runs wait on fences that this loop processes, so sleeping
// without processing would never let them finish. The pump callback may be null.
void GarageLoader::PumpUntilIdle(void (*pump)()) {
    task::CMainThreadTaskConsumer& consumer = mainConsumer();
    while (sOutstanding.load() > 0) {
        if (pump) pump();
        consumer.process(false);
        if (sOutstanding.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Deletes on the calling thread. The car passed as keep leaves the cache too but is not deleted,
// so it becomes the caller's to free.
void GarageLoader::DeleteCache(MenuCar* keep) {
    for (;;) {
        MenuCar* car = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_loadLock);
            if (m_cache.empty()) break;
            car = m_cache.back().second;
            m_cache.pop_back();
            if (m_shownResult == car) m_shownResult = nullptr;
        }
        // Deletion happens with the lock released, one car at a time, so a loader thread is not
        // held up by it.
        if (car != keep) delete car;
    }
    std::lock_guard<std::mutex> lock(m_loadLock);
    m_shownResult = nullptr;
    m_carReady = false;
    m_loadPending = false;
    m_sortedCars = nullptr;
    m_positionNode = nullptr;
}

// Only lowers the running flag; it cancels nothing. Run calls it on each way out.
void GarageLoader::Stop() { m_loaderRunning.store(false); }

// Maps a position to a car index: with sorted cars {7, 2, 9}, position 1 builds car 2 and position
// 3 gives null. Must be called without m_loadLock, which it takes itself.
MenuCar* GarageLoader::BuildCar(int32_t position) {
    int32_t carIndex = -1;
    {
        std::lock_guard<std::mutex> lock(m_loadLock);
        if (m_sortedCars && position >= 0 && position < m_carCount) carIndex = m_sortedCars[position];
    }
    if (carIndex < 0) return nullptr;
    MenuCar* car = Factory().Build(carIndex, &m_abort);
    // Also catches an abort that arrived after the factory had finished, in which case the
    // complete car is dropped.
    if (m_abort.load()) {
        if (car) runMainAndWait(new DeleteCarTask(car));
        return nullptr;
    }
    if (!car) os::Log::writef(3, "Garage: car %d could not be built", carIndex);
    return car;
}

void GarageLoader::Run(int32_t position, int32_t serial) {
    // Held for the whole run. As only Run adds to the cache, two runs cannot both build and insert
    // the same position.
    std::lock_guard<std::mutex> run(m_runLock);
    m_loaderRunning.store(true);
    zorvik::scene::ISceneNode* target = nullptr;
    int32_t count = 0;
    {
        std::lock_guard<std::mutex> lock(m_loadLock);
        // A run superseded while it waited in the queue ends here, before touching the newer
        // request's state.
        if (!IsCurrent(serial)) return Stop();
        m_abort.store(false);
        m_carReady = false;
        m_shownResult = nullptr;
        m_loadPending = true;
        target = m_positionNode;
        count = m_carCount;
    }
    bool cached = false;
    {
        std::lock_guard<std::mutex> lock(m_loadLock);
        // The lock was released in between, so a new Request may have arrived and the serial is
        // checked again.
        if (IsCurrent(serial)) {
            // Placing it is the main thread's: the car may already be in the scene.
            if (MenuCar* car = FindCached(position)) {
                m_shownResult = car;
                m_carReady = true;
                m_loadPending = false;
                cached = true;
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_loadLock);
        if (IsCurrent(serial)) {
            m_cacheTrimmed.store(false);
            for (auto it = m_cache.begin(); it != m_cache.end();) {
                // With a count of 6 and position 2, entries 1, 2 and 3 stay and the rest go. Each
                // entry is erased under the same lock that queues its deletion, so later lookups
                // cannot find it.
                if (it->first != position && !IsNeighbour(it->first, position, count)) {
                    pushMain(new DeleteCarTask(it->second));
                    it = m_cache.erase(it);
                    m_cacheTrimmed.store(true);
                } else {
                    ++it;
                }
            }
        }
    }
    // Every deletion queued before has run on the main thread once the fence has.
    runMainAndWait(new NopTask());

    // Prepares a new car out of sight at its place; the caller holds m_loadLock. Neighbours stay
    // hidden, and only the requested car is made visible afterwards.
    auto keepBuilt = [&](MenuCar* car) {
        car->SetBodyVisible(false);
        car->SetNodeName("SelectableMenuCar");
        car->SetNodeVisible(false);
        car->PlaceAt(target);
        car->ClearFrameFlags();
    };

    bool current;
    {
        std::lock_guard<std::mutex> lock(m_loadLock);
        current = IsCurrent(serial);
    }
    if (current && !cached) {
        os::Log::writef(1, "lock2 : locked");
        os::Log::writef(1, "lock2 : going");
        int32_t carIndex = -1;
        {
            std::lock_guard<std::mutex> lock(m_loadLock);
            if (m_sortedCars && position >= 0 && position < m_carCount) carIndex = m_sortedCars[position];
        }
        os::Log::writef(1, "lock2: idx=%d i=%d\n", carIndex, position);
        // The lambda's scope releases m_loadLock before the code below takes it again.
        const bool aborted = [&] {
            MenuCar* car = BuildCar(position);
            os::Log::writef(1, "lock2 : unlocked");
            if (!car && m_abort.load()) return true;
            std::lock_guard<std::mutex> lock(m_loadLock);
            if (car) {
                // Cached even if a newer request has come in meanwhile: a move to an adjacent
                // position does not abort the build, and the next run can use this car.
                m_cache.emplace_back(position, car);
                keepBuilt(car);
            }
            if (IsCurrent(serial)) {
                // A null car is published too, so the caller polling TakeReady gets an answer when
                // the build fails.
                m_shownResult = car;
                m_carReady = true;
                m_loadPending = false;
                if (car) car->SetNodeVisible(true);
            }
            return false;
        }();
        if (aborted) return Stop();
        std::lock_guard<std::mutex> lock(m_loadLock);
        if (!IsCurrent(serial)) return Stop();
    }

    if (!m_noNeighbours.load() && count > 0) {
        // With a count of 2 both entries name the same position, and the second is normally found
        // in the cache; with a count of 1 both equal position and are skipped.
        const int32_t neighbours[2] = {(position + count - 1) % count, (position + 1) % count};
        for (int32_t p : neighbours) {
            if (p == position) continue;
            {
                std::lock_guard<std::mutex> lock(m_loadLock);
                if (!IsCurrent(serial)) return Stop();
                if (FindCached(p)) continue;
            }
            MenuCar* car = nullptr;
            {
                // The build runs without m_loadLock, so the main thread can keep polling while a
                // car is under construction.
                std::lock_guard<std::mutex> neighbour(m_neighbourLock);
                os::Log::writef(1, "lock1 : locked");
                car = BuildCar(p);
                os::Log::writef(1, "lock1 : unlocked");
            }
            if (!car && m_abort.load()) return Stop();
            // A neighbour that fails to build leaves no entry, so a later run tries it again.
            if (!car) continue;
            std::lock_guard<std::mutex> lock(m_loadLock);
            m_cache.emplace_back(p, car);
            keepBuilt(car);
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_loadLock);
        if (!IsCurrent(serial)) return Stop();
        m_carReady = true;
        m_loadPending = false;
    }
    // Reads and clears the flag in one step. The release is posted after the new cars are built,
    // so resources they share with the deleted ones are in use again by then.
    if (m_cacheTrimmed.exchange(false)) {
        m_removeUnusedCount.fetch_add(1);
        pushMain(new RemoveUnused());
    }
    Stop();
}
