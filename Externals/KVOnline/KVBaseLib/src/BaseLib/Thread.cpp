/*
 * Runs a subclass's RunOnce on a pthread, with the atomic stop flag as the signal between the
 * controlling thread and the loop.
 */
#include "BaseLib/Thread.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace KVBaseLib {

int32_t Thread::Start() {
    if (OnThreadStart() < 0) return -1;
    // Must come before pthread_create: the flag starts as true, and Main would leave its loop at
    // once.
    stop.store(false, std::memory_order_release);
    int rc = pthread_create(&thread, nullptr, &Thread::Main, this);
    if (rc != 0) {
        std::fprintf(stderr, "pthreadcreate() failed: %s\n", std::strerror(rc));
        std::abort();
    }
    started = true;
    return 0;
}

int32_t Thread::Stop() {
    stop.store(true, std::memory_order_release);
    // Still true when RunOnce ended the loop itself, as that thread needs joining too.
    if (started) {
        WakeForStop();
        int rc = pthread_join(thread, nullptr);
        if (rc != 0) {
            std::fprintf(stderr, "pthreadjoin() failed: %s\n", std::strerror(rc));
            std::abort();
        }
        started = false;
    }
    OnThreadStop();
    return 0;
}

void* Thread::Main(void* self) {
    Thread* t = static_cast<Thread*>(self);
    while (!t->stop.load(std::memory_order_acquire)) {
        if (t->RunOnce() < 0) break;
    }
    return reinterpret_cast<void*>(1);
}

}  // namespace KVBaseLib
