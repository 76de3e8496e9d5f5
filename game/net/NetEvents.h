// Event ids posted on the multiplayer layer's event queues.
#pragma once

enum ENetEventId {
    // connection manager
    NET_EVENT_CONNECTED = 0x600001,
    NET_EVENT_CLOSED = 0x600002,
    NET_EVENT_SILENT = 0x600003,
    NET_EVENT_REMOVED = 0x600004,

    // network clock
    NET_EVENT_CLOCK_ERROR_CODE = 0x500002,
    NET_EVENT_CLOCK_ERROR_VALUE = 0x500003,
};
