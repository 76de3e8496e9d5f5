// The I/O thread does only positioned reads; nothing runs in signal context and
// every callback runs on the thread that dispatches completions.
#include "AsyncRead.h"

#include "CReadFile.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zorvik::io {

namespace {

// One queued read. It holds a reference on file until release() drops it, and the caller's buffer
// must stay valid until the read is done.
struct SAsyncReadRequest {
    CReadFile* file;
    ReadAsyncCallback callback;
    void* userData;
    void* buffer;
    u32 size;
    s64 offset;
    s32 result = 0;
    s32 error = 0;
};

// A request moves from m_pending through the I/O thread to m_done; m_mutex guards both queues, the
// stop flag and the counter.
class CAsyncReadQueue {
public:
    ~CAsyncReadQueue() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        // Joining first means the worker can't touch the queues any more, so both are walked below
        // without the lock.
        if (m_thread.joinable()) m_thread.join();
        // Requests never dispatched: their files are released without callbacks.
        for (auto* r : m_pending) release(r);
        for (auto* r : m_done) release(r);
    }

    // The thread starts with the first request. On false the caller still owns the request, and a
    // later push tries to start the thread again.
    bool push(SAsyncReadRequest* request) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { serve(); });
            } catch (...) {
                return false;
            }
        }
        m_pending.push_back(request);
        ++m_outstanding;
        m_wake.notify_one();
        return true;
    }

    s32 dispatch() {
        std::deque<SAsyncReadRequest*> done;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Taking the whole list under the lock lets callbacks run unlocked, so they can queue
            // new reads without deadlock.
            done.swap(m_done);
        }
        s32 count = 0;
        for (auto* r : done) {
            // Cleared before the callback, so a flag set by a new read queued inside it isn't
            // wiped afterwards.
            r->file->setAsyncBusy(false);
            if (r->callback) r->callback(r->result, r->error, r->file, r->userData);
            release(r);
            ++count;
            std::lock_guard<std::mutex> lock(m_mutex);
            // Counted down only after the callback, so hasPending() is still true while it runs.
            --m_outstanding;
        }
        return count;
    }

    bool hasPending() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_outstanding > 0;
    }

private:
    static void release(SAsyncReadRequest* r) {
        r->file->drop();
        delete r;
    }

    void serve() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_pending.empty(); });
            // Stopping wins over waiting work; what is left in m_pending is released by the
            // destructor.
            if (m_stop) return;
            SAsyncReadRequest* r = m_pending.front();
            m_pending.pop_front();
            // The read runs unlocked so that push() and dispatch() don't wait for the disk.
            lock.unlock();
            const s64 n = r->file->readAtRaw(r->buffer, r->size, r->offset);
            if (n < 0) {
                r->result = -1;
                // Taken at once, before another call on this thread can overwrite errno.
                r->error = errno;
            } else {
                r->result = static_cast<s32>(n);
            }
            lock.lock();
            m_done.push_back(r);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<SAsyncReadRequest*> m_pending;
    std::deque<SAsyncReadRequest*> m_done;
    std::thread m_thread;
    u32 m_outstanding = 0;
    bool m_stop = false;
};

CAsyncReadQueue& queue() {
    static CAsyncReadQueue q;
    return q;
}

} // namespace

bool queueAsyncRead(CReadFile* file, void* buffer, u32 sizeToRead, s64 offset, ReadAsyncCallback callback,
                    void* userData) {
    auto* request = new SAsyncReadRequest{file, callback, userData, buffer, sizeToRead, offset};
    // The reference and the busy flag must be in place before push(), since the request can
    // complete as soon as it is queued; the failure path undoes both.
    file->grab();
    file->setAsyncBusy(true);
    if (queue().push(request)) return true;
    file->setAsyncBusy(false);
    file->drop();
    delete request;
    return false;
}

s32 dispatchAsyncReadCompletions() { return queue().dispatch(); }

bool hasPendingAsyncReads() { return queue().hasPending(); }

} // namespace zorvik::io
