/*
 * Wraps the pthread mutex calls and checks the result code each one returns.
 */
#include "BaseLib/Mutex.h"

#include <cstdio>
#include <cstdlib>

namespace KVBaseLib {

Mutex::Mutex() {
    int rc = pthread_mutex_init(&mutex, nullptr);
    if (rc != 0) {
        std::fprintf(stderr, "pthread_mutex_init() failed: %d\n", rc);
        std::abort();
    }
}

Mutex::~Mutex() {
    int rc = pthread_mutex_destroy(&mutex);
    if (rc != 0) std::fprintf(stderr, "pthread_mutex_destroy() failed: %d\n", rc);
}

void Mutex::Lock() {
    int rc = pthread_mutex_lock(&mutex);
    // Lock has no result to report a failure with, so returning here would let the caller enter
    // its critical section without the lock.
    if (rc != 0) {
        std::fprintf(stderr, "pthread_mutex_lock() failed: %d\n", rc);
        std::abort();
    }
}

void Mutex::Unlock() {
    int rc = pthread_mutex_unlock(&mutex);
    if (rc != 0) {
        std::fprintf(stderr, "pthread_mutex_unlock() failed: %d\n", rc);
        std::abort();
    }
}

}  // namespace KVBaseLib
