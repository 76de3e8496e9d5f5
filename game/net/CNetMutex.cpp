/*
 * Wraps a pthread mutex of the recursive kind: its holder may lock it again, and must unlock it as
 * many times.
 */
#include "net/CNetMutex.h"

CNetMutex::CNetMutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

CNetMutex::~CNetMutex() {
    pthread_mutex_destroy(&m_mutex);
}

void CNetMutex::Lock() {
    pthread_mutex_lock(&m_mutex);
}

void CNetMutex::Unlock() {
    pthread_mutex_unlock(&m_mutex);
}
