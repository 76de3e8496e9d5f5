// The latest motion readings: the accelerometer's vector and the gyroscope's vector and attitude.
// Plain stores, no filtering.
#pragma once

#include "core/Singleton.h"

class Accelerometer : public Singleton<Accelerometer> {
public:
    ~Accelerometer() override = default;
    virtual void Update(float x, float y, float z);

    // Gravity units along the device's axes.
    float m_fX = 0.f;
    float m_fY = 0.f;
    float m_fZ = 0.f;
};

class Gyroscope : public Singleton<Gyroscope> {
public:
    ~Gyroscope() override = default;
    // The current angles become the previous ones, then the new ones and the vector are stored.
    virtual void Update(float x, float y, float z, float roll, float yaw, float pitch);

    // Change from the previous to the current value, in radians.
    float GetRollDelta() const { return m_fRoll - m_fPrevRoll; }
    float GetYawDelta() const { return m_fYaw - m_fPrevYaw; }
    float GetPitchDelta() const { return m_fPitch - m_fPrevPitch; }

    float m_fX = 0.f;
    float m_fY = 0.f;
    float m_fZ = 0.f;
    // Radians.
    float m_fRoll = 0.f, m_fPrevRoll = 0.f;
    float m_fPitch = 0.f, m_fPrevPitch = 0.f;
    float m_fYaw = 0.f, m_fPrevYaw = 0.f;
};
