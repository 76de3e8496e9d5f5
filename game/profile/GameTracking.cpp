/*
 * Passes tracking events to the one sink shared by the whole game, or to the tracking manager
 * while that sink is empty.
 */
#include "profile/GameTracking.h"

#include "services/tracking/TrackingManager.h"

#include <utility>

namespace {

TrackingSink& sink() {
    static TrackingSink s;
    return s;
}

} // namespace

void SetTrackingSink(TrackingSink s) { sink() = std::move(s); }

void SendTrackingEvent(int eventId, int priority, const kvot::EventValue* values, int count) {
    if (sink()) {
        sink()(eventId, priority, values, count);
        return;
    }
    kvot::TrackingManager::GetInstance()->AddEventValues(eventId, priority, values, count);
}

TrackingRecorder::TrackingRecorder() {
    // The values are copied because TrackEvent's array ends with its call. The sink keeps this
    // object's address, so the recorder must not be copied.
    SetTrackingSink([this](int eventId, int priority, const kvot::EventValue* values, int count) {
        m_calls.push_back({eventId, priority, std::vector<kvot::EventValue>(values, values + count)});
    });
}

TrackingRecorder::~TrackingRecorder() { SetTrackingSink(nullptr); }
