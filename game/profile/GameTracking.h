// The game's one way to report a tracking event: the menus, the profile and the store call
// TrackEvent; the sink hands the event to the tracking manager (services/tracking), or to whoever
// installed another sink (a recorder in the tests).
#pragma once

#include "services/tracking/EventTemplates.h"

#include <functional>
#include <vector>

using TrackingSink = std::function<void(int eventId, int priority, const kvot::EventValue* values, int count)>;

// An empty sink puts the tracking manager back.
void SetTrackingSink(TrackingSink sink);
void SendTrackingEvent(int eventId, int priority, const kvot::EventValue* values, int count);

template <typename... P>
void TrackEvent(int eventId, int priority, P... values) {
    const kvot::EventValue list[sizeof...(P) + 1] = {kvot::MakeEventValue(values)..., kvot::EventValue()};
    SendTrackingEvent(eventId, priority, list, static_cast<int>(sizeof...(P)));
}

// Keeps every event sent while it lives (it installs itself as the sink and puts the tracking
// manager back at the end).
class TrackingRecorder {
public:
    struct Call {
        int eventId;
        int priority;
        std::vector<kvot::EventValue> values;
    };

    TrackingRecorder();
    ~TrackingRecorder();
    TrackingRecorder(const TrackingRecorder&) = delete;
    TrackingRecorder& operator=(const TrackingRecorder&) = delete;

    const std::vector<Call>& Calls() const { return m_calls; }

private:
    std::vector<Call> m_calls;
};
