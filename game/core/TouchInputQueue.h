// Touch records collected between two frames, matched per finger across frames and given one of
// 16 touch slots; each processed record is reported to OnTouch.
#pragma once

#include <cstdint>
#include <deque>
#include <list>

struct TouchEvent {
    // 0 began, 1 moved, 2 ended (cancelled touches too); -1: skip the record.
    int32_t phase = 0;
    int32_t x = 0;
    int32_t y = 0;
    // The finger; null for records made from engine pointer events.
    const void* identity = nullptr;
};

struct TouchSlot {
    int32_t x = 0;
    int32_t y = 0;
    const void* identity = nullptr;
    int32_t index = 0;
    bool active = false;
};

class TouchInputQueue {
public:
    static constexpr int SlotCount = 16;

    TouchInputQueue();
    virtual ~TouchInputQueue();
    TouchInputQueue(const TouchInputQueue&) = delete;
    TouchInputQueue& operator=(const TouchInputQueue&) = delete;

    void Push(int32_t phase, int32_t x, int32_t y, const void* identity);
    // Once per frame: the deferred end records first, then the incoming ones.
    void ProcessAll();
    void ProcessEvent(const TouchEvent& record);

    const TouchSlot& GetSlot(int index) const { return *m_slots[index]; }
    bool IsSlotFree(int index) const { return m_free[index] != 0; }
    int32_t GetLastX() const { return m_lastX; }
    int32_t GetLastY() const { return m_lastY; }
    int32_t GetPreviousX() const { return m_prevX; }
    int32_t GetPreviousY() const { return m_prevY; }
    std::size_t GetActiveCount() const { return m_active.size(); }
    // Records waiting for the next ProcessAll.
    std::size_t GetPendingCount() const { return m_incoming.size() + m_deferred.size(); }

protected:
    virtual void OnTouch(int32_t phase, int32_t x, int32_t y, int32_t slot) = 0;

private:
    std::deque<TouchEvent> m_incoming;
    std::deque<TouchEvent> m_deferred;
    std::list<TouchSlot*> m_active;
    uint8_t m_free[SlotCount];
    TouchSlot* m_slots[SlotCount];
    int32_t m_lastX = 0, m_lastY = 0;
    int32_t m_prevX = 0, m_prevY = 0;
};
