/*
 * Builds a race car on a worker thread and hands the finished car back to the main thread. Start
 * puts a request into a Job and pushes a task that shares it; the worker builds into job.car and
 * then sets done. The main thread polls done, runs posted tasks in Wait, and may read job.car only
 * once done is set. Cancel raises abort, which the worker tests before and after the build.
 */
#include "race/RaceCarLoader.h"

#include "race/RaceCar.h"

#include "zorvikTask.h"

#include <chrono>
#include <thread>

using namespace zorvik;

// Shared by the loader and the worker's task, so either may go first.
struct RaceCarLoader::Job {
    Request request;
    std::atomic<bool> abort{false};
    std::atomic<bool> done{false};
    std::unique_ptr<RaceCar> car;
};

namespace {

struct BuildFunction final : task::SFunction {
    explicit BuildFunction(std::shared_ptr<RaceCarLoader::Job> job) : m_job(std::move(job)) {}
    void run() override;
    std::shared_ptr<RaceCarLoader::Job> m_job;
};

// The task deletes itself after its run.
class BuildTask final : public task::CFunctionTask {
public:
    explicit BuildTask(std::shared_ptr<RaceCarLoader::Job> job)
        : CFunctionTask(new BuildFunction(std::move(job)), task::WorkerConsumerMask, true) {}
};

} // namespace

void BuildFunction::run() {
    RaceCarLoader::Job& job = *m_job;
    const RaceCarLoader::Request& r = job.request;
    if (!job.abort.load()) {
        auto car = std::make_unique<RaceCar>(r.carId, r.scene, r.raceIndex, r.playerSlot, r.controlMode, r.opponent,
                                             r.notAi, nullptr, -1, nullptr, &job.abort);
        // A cancelled build leaves a partly built car: it goes here.
        if (!car->WasAborted() && !job.abort.load()) job.car = std::move(car);
    }
    // Must stay the last step: the release store pairs with the acquire in IsDone, so a thread
    // that sees done also sees job.car. It runs after a cancel too, or Wait would never see the
    // end.
    job.done.store(true, std::memory_order_release);
}

RaceCarLoader::RaceCarLoader() = default;

RaceCarLoader::~RaceCarLoader() {
    if (!m_job) return;
    Cancel();
    while (!Wait(1000)) {
    }
    // A car built but never taken goes here, on the main thread.
    m_job->car.reset();
}

bool RaceCarLoader::Start(const Request& request) {
    if (m_job && !m_job->done.load()) return false;
    m_job = std::make_shared<Job>();
    m_job->request = request;
    (new BuildTask(m_job))->push();
    return true;
}

void RaceCarLoader::Cancel() {
    if (m_job) m_job->abort.store(true, std::memory_order_release);
}

bool RaceCarLoader::IsDone() const { return !m_job || m_job->done.load(std::memory_order_acquire); }

bool RaceCarLoader::Wait(uint32_t timeoutMs) {
    task::CMainThreadTaskConsumer mainThread;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!IsDone()) {
        // The build may be waiting for these tasks, so the loop runs them instead of blocking; it
        // sleeps 1 ms only when process returns false.
        if (!mainThread.process(false)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::chrono::steady_clock::now() >= end) return IsDone();
    }
    return true;
}

std::unique_ptr<RaceCar> RaceCarLoader::TakeCar() {
    if (!IsDone() || !m_job) return nullptr;
    return std::move(m_job->car);
}
