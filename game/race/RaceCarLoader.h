// Builds a race car on an engine worker thread (the task queue), as the garage does, and cancels
// the build through the car's abort flag: the main thread raises the flag, the worker stops at the
// next construction step and deletes the partly built car. While it waits, the main thread runs
// the main-thread tasks the build posts (texture work).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class RaceCar;
class PlayerInfo;
class TrackScene;

class RaceCarLoader {
public:
    // The construction arguments of the car the loader builds.
    struct Request {
        int carId = 0;
        TrackScene* scene = nullptr;
        int raceIndex = 0;
        bool playerSlot = true;
        int controlMode = 5;
        bool opponent = false;
        bool notAi = true;
    };

    RaceCarLoader();
    // Cancels a build still running and waits for the worker to let go of it.
    ~RaceCarLoader();
    RaceCarLoader(const RaceCarLoader&) = delete;
    RaceCarLoader& operator=(const RaceCarLoader&) = delete;

    // Posts the build; false while one is running. Needs at least one worker thread.
    bool Start(const Request& request);
    // Raises the abort flag (main thread).
    void Cancel();
    // The build has ended: built, cancelled, or not started.
    bool IsDone() const;
    // Runs main-thread tasks until the build ends or the time is up; true when it ended.
    bool Wait(uint32_t timeoutMs);
    // The built car, handed to the caller; null while building and after a cancelled build.
    std::unique_ptr<RaceCar> TakeCar();

    // The build's state, shared with the worker's task.
    struct Job;

private:
    std::shared_ptr<Job> m_job;
};
