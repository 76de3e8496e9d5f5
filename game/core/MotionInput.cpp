/*
 * Keeps the latest motion readings, each update overwriting the last.
 */
#include "core/MotionInput.h"

void Accelerometer::Update(float x, float y, float z) {
    m_fX = x;
    m_fY = y;
    m_fZ = z;
}

void Gyroscope::Update(float x, float y, float z, float roll, float yaw, float pitch) {
    // Saved before the new angles arrive, or every delta would be zero.
    m_fPrevRoll = m_fRoll;
    m_fPrevYaw = m_fYaw;
    m_fPrevPitch = m_fPitch;
    m_fRoll = roll;
    m_fYaw = yaw;
    m_fPitch = pitch;
    m_fX = x;
    m_fY = y;
    m_fZ = z;
}
