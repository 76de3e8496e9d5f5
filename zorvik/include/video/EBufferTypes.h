// Kinds, usages, state flags and map access codes of engine vertex and index buffers.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {

// Codes above EBT_INDEX never get platform storage.
enum E_BUFFER_TYPE : u8 { EBT_VERTEX = 0, EBT_INDEX = 1 };

enum E_BUFFER_USAGE : u8 {
    EBU_STATIC = 0,
    EBU_DYNAMIC = 1,
    EBU_STREAM = 2,
    // Drawn from client memory; never dirty. A buffer whose upload fails becomes client-only.
    EBU_CLIENT_ONLY = 4
};

enum E_BUFFER_FLAGS : u8 {
    EBF_OWNS_DATA = 0x01,       // the client copy is the buffer's, freed with the engine array delete
    EBF_DIRTY = 0x02,           // client copy changed since the last upload
    EBF_STALE = 0x04,           // platform copy newer than the client copy
    EBF_COMMITTED = 0x08,       // platform storage exists
    EBF_COMMIT_FAILED = 0x10,   // the last upload failed
    EBF_PLATFORM_MAPPED = 0x20  // the open mapping is a platform mapping
};

// 3 bits, kept in the top of a buffer's map state.
enum E_BUFFER_MAP_ACCESS : u8 {
    EBMA_READ = 0,              // platform copy when committed and not dirty, else the client copy
    EBMA_READ_CLIENT = 1,       // client copy, refreshed first when stale
    EBMA_WRITE = 2,             // platform mapping when committed
    EBMA_READ_WRITE = 3,        // platform mapping when committed
    EBMA_WRITE_CLIENT = 4,      // client copy when there is one, else as EBMA_WRITE
    EBMA_READ_WRITE_CLIENT = 5  // client copy when there is one, else as EBMA_READ_WRITE
};

} // namespace zorvik::video
