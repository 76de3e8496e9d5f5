// The AI driver every race car embeds. It is bound to its car once; the track world's steering,
// lane choice and obstacle handling drive the car in control mode 1 through Update. Until that
// behaviour lands, the driver keeps its binding and its two shared values and steers nothing.
#pragma once

#include <cstdint>

class RaceCar;

class AIDriver {
public:
    AIDriver() = default;
    virtual ~AIDriver() = default;
    AIDriver(const AIDriver&) = delete;
    AIDriver& operator=(const AIDriver&) = delete;

    // Binds the driver to its car.
    void Init(RaceCar* car) { m_pCar = car; }
    RaceCar* GetCar() const { return m_pCar; }
    // One frame of the driver in control mode 1.
    virtual void Update(int32_t dtMs);
    // After a respawn: target, lane and obstacle counters cleared; the behaviour too when asked.
    virtual void Reset(bool behaviour);
    // The driver's row of the debug display (mode 4).
    virtual void DrawDebugRow();

    // Wanted speed, km/h; read by the nitro shown test.
    int32_t m_wantedSpeed = 0;
    // Set for every race car while the outro runs.
    bool m_bOutro = false;

private:
    RaceCar* m_pCar = nullptr;
};
