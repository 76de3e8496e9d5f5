// The roadside camera's choice of a camera-line point near the car: from the centre-route point
// ahead of the car, the camera points projected onto each centre point are drawn at random with the
// camera generator until one lies more than 50 units from the car.
#pragma once

#include "vector3d.h"

#include <cstdint>
#include <vector>

// The track's camera line as the choice sees it.
class RoadsideCameraLine {
public:
    virtual ~RoadsideCameraLine() = default;
    // Points of the centre route (0: none).
    virtual int32_t GetCentrePointCount() const = 0;
    // The end point of the centre-route segment nearest to the position; -1 when none.
    virtual int32_t GetNearestSegmentEnd(const zorvik::core::vector3df& position) const = 0;
    // The camera-line point indices whose nearest centre point is k.
    virtual void GetCameraProjections(int32_t k, std::vector<int32_t>& out) const = 0;
    // A camera-line point; false for an index outside the line.
    virtual bool GetCameraPoint(int32_t index, zorvik::core::vector3df& out) const = 0;
};

class NavLineManager;

// The loaded track's centre route and camera line.
class NavLineCameraLine : public RoadsideCameraLine {
public:
    explicit NavLineCameraLine(const NavLineManager& lines) : m_lines(lines) {}
    int32_t GetCentrePointCount() const override;
    int32_t GetNearestSegmentEnd(const zorvik::core::vector3df& position) const override;
    void GetCameraProjections(int32_t k, std::vector<int32_t>& out) const override;
    bool GetCameraPoint(int32_t index, zorvik::core::vector3df& out) const override;

private:
    const NavLineManager& m_lines;
};

// A camera point for a car at carPosition, drawn with the camera generator (DrawCameraRandomInt).
// The search walks the centre route at most once around; false when no camera point lies farther
// than 50 units from the car.
bool ChooseRoadsideCameraPoint(const RoadsideCameraLine& line, const zorvik::core::vector3df& carPosition,
                               zorvik::core::vector3df& out);
