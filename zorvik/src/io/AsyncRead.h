// Asynchronous disk reads: one I/O thread serves requests in order with
// positioned reads; callbacks run in dispatchAsyncReadCompletions.
#pragma once

#include "IReadFile.h"

namespace zorvik::io {

class CReadFile;

// Queues a read of file (which is grabbed until its callback has run). Sets the
// file's async-busy flag. False when the I/O thread can't be started.
bool queueAsyncRead(CReadFile* file, void* buffer, u32 sizeToRead, s64 offset, ReadAsyncCallback callback,
                    void* userData);

} // namespace zorvik::io
