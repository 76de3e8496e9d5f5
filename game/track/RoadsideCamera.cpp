#include "track/RoadsideCamera.h"

#include "track/NavLineManager.h"
#include "track/SceneCamera.h"

namespace {

// Draws entries until one lies far enough from the car; near ones leave the list. -1 when the
// list runs out.
int32_t DrawFarEntry(const RoadsideCameraLine& line, const zorvik::core::vector3df& car, std::vector<int32_t>& list) {
    while (!list.empty()) {
        const std::size_t j = DrawCameraRandomInt() % list.size();
        zorvik::core::vector3df point;
        if (line.GetCameraPoint(list[j], point) &&
            point.getDistanceFromSQ(car) > SceneCamera::kRoadsideMinDistanceSq)
            return static_cast<int32_t>(j);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
    }
    return -1;
}

} // namespace

bool ChooseRoadsideCameraPoint(const RoadsideCameraLine& line, const zorvik::core::vector3df& carPosition,
                               zorvik::core::vector3df& out) {
    const int32_t n = line.GetCentrePointCount();
    if (n <= 0) return false;
    int32_t k = line.GetNearestSegmentEnd(carPosition);
    if (k < 0 || k >= n) return false;

    // Each centre point's list is tried once, starting with the one after the car's segment.
    std::vector<int32_t> list;
    for (int32_t step = 0; step < n; ++step) {
        k = k + 1 < n ? k + 1 : 0;
        line.GetCameraProjections(k, list);
        if (list.empty()) continue;
        if (DrawFarEntry(line, carPosition, list) < 0) continue;
        // The point used is one more entry drawn the same way from what is left.
        const int32_t j = DrawFarEntry(line, carPosition, list);
        if (j < 0) continue;
        return line.GetCameraPoint(list[static_cast<std::size_t>(j)], out);
    }
    return false;
}

int32_t NavLineCameraLine::GetCentrePointCount() const { return m_lines.GetPointCount(NavLineManager::kCentreRoute); }

int32_t NavLineCameraLine::GetNearestSegmentEnd(const zorvik::core::vector3df& position) const {
    return m_lines.FindNearestSegment(NavLineManager::kCentreRoute, position).end;
}

void NavLineCameraLine::GetCameraProjections(int32_t k, std::vector<int32_t>& out) const {
    out.clear();
    const NavLine* centre = m_lines.GetLine(NavLineManager::kCentreRoute);
    if (!centre || k < 0 || static_cast<std::size_t>(k) >= centre->cameraProjections.size()) return;
    for (const sCameraPointProjection& projection : centre->cameraProjections[static_cast<std::size_t>(k)])
        out.push_back(projection.pointIndex);
}

bool NavLineCameraLine::GetCameraPoint(int32_t index, zorvik::core::vector3df& out) const {
    const NavLine* camera = m_lines.GetLine(NavLineManager::kCameraLine);
    if (!camera || index < 0 || index >= camera->pointCount) return false;
    out = camera->points[static_cast<std::size_t>(index)];
    return true;
}
