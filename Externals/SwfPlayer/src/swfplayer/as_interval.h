// Interval timers: setInterval and clearInterval, and the timer object the root advances with the
// frame clock.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/as_object.h"
#include "swfplayer/as_value.h"

namespace swfplayer {

constexpr int AS_INTERVAL_TIMER = 37;

class as_interval_timer : public as_object {
public:
    // interval_seconds: the setInterval interval in milliseconds / 1000.
    as_interval_timer(player* p, const as_value& function, const as_value& this_value, float interval_seconds);
    ~as_interval_timer() override;

    bool is(int class_id) const override { return class_id == AS_INTERVAL_TIMER || class_id == 0; }
    // Gathers the time; once the interval has passed, calls the function once with the stored
    // arguments and starts counting from 0 again.
    void advance(float delta_seconds) override;
    void forget_references(as_visited_set* visited, as_object* target) override;
    void mark_reachable() override;

    void add_argument(const as_value& val) { m_arguments.push_back(val); }
    float get_interval() const { return m_interval; }
    float get_elapsed() const { return m_elapsed; }

private:
    float m_interval;
    as_value m_this;
    as_value m_function;
    float m_elapsed = 0;
    array<as_value> m_arguments;
};

void as_global_set_interval(const fn_call& fn);
void as_global_clear_interval(const fn_call& fn);

} // namespace swfplayer
