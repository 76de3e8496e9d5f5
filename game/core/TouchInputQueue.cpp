/*
 * Turns queued touch records into per-finger slots and reports each accepted one to OnTouch. Push
 * only stores; ProcessAll does the matching by identity. An ended touch keeps its slot until its
 * end record comes round again in the next ProcessAll.
 */
#include "core/TouchInputQueue.h"

TouchInputQueue::TouchInputQueue() {
    for (int i = 0; i < SlotCount; ++i) {
        m_free[i] = 1;
        m_slots[i] = new TouchSlot();
    }
}

TouchInputQueue::~TouchInputQueue() {
    m_incoming.clear();
    m_active.clear();
    // The slots are owned here; m_active only borrows them, so it is emptied first.
    for (TouchSlot*& slot : m_slots) {
        delete slot;
        slot = nullptr;
    }
}

void TouchInputQueue::Push(int32_t phase, int32_t x, int32_t y, const void* identity) {
    m_incoming.push_back(TouchEvent{phase, x, y, identity});
}

void TouchInputQueue::ProcessAll() {
    // Records deferred while draining are handled in the same drain.
    while (!m_deferred.empty()) {
        const TouchEvent record = m_deferred.front();
        m_deferred.pop_front();
        ProcessEvent(record);
    }
    while (!m_incoming.empty()) {
        const TouchEvent record = m_incoming.front();
        m_incoming.pop_front();
        ProcessEvent(record);
    }
}

void TouchInputQueue::ProcessEvent(const TouchEvent& in) {
    TouchEvent record = in;
    if (record.phase == -1) return;
    TouchSlot* matched = nullptr;
    for (TouchSlot* slot : m_active)
        if (slot->identity == record.identity) {
            matched = slot;
            break;
        }
    int32_t slotNumber = matched ? matched->index : -1;

    // A finger that already holds a slot cannot take a second one; its new start counts as a move.
    if (record.phase == 0 && matched) record.phase = 1;
    switch (record.phase) {
    case 0: {
        int free = -1;
        for (int i = 0; i < SlotCount; ++i)
            if (m_free[i]) {
                free = i;
                break;
            }
        // With all 16 slots taken the touch is dropped unreported, and its later moves and end
        // find no match.
        if (free < 0) return;
        m_free[free] = 0;
        TouchSlot* slot = m_slots[free];
        slot->x = record.x;
        slot->y = record.y;
        slot->identity = record.identity;
        slot->index = free;
        slot->active = true;
        m_active.push_back(slot);
        slotNumber = free;
        break;
    }
    case 1:
        if (!matched) return;
        matched->x = record.x;
        matched->y = record.y;
        break;
    case 2:
        if (!matched) return;
        // The first end only clears active and defers the record; the second finds active false
        // and frees the slot. OnTouch therefore hears phase 2 twice, and the third pass finds no
        // match and stops.
        if (!matched->active) {
            m_free[matched->index] = 1;
            m_active.remove(matched);
        }
        matched->active = false;
        m_deferred.push_back(record);
        break;
    default:
        return;
    }
    // These follow the last two reported records of any finger, not one finger's path.
    m_prevX = m_lastX;
    m_prevY = m_lastY;
    m_lastX = record.x;
    m_lastY = record.y;
    OnTouch(record.phase, record.x, record.y, slotNumber);
}
