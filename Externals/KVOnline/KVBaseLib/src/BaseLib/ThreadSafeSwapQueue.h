// Hands items from any number of producers to one consumer. Producers append to one container
// under the lock; the consumer takes from the other without it and exchanges the two (one short
// lock) only when its own side is empty, so items come out in the order they went in. The queue
// never deletes what its items point to.
#pragma once

#include "BaseLib/Mutex.h"

#include <deque>
#include <utility>

namespace KVBaseLib {

class ByteBuffer;

template <class T, class Container = std::deque<T>>
class ThreadSafeSwapQueue {
public:
    ThreadSafeSwapQueue() : producer(&first), consumer(&second) {}
    ThreadSafeSwapQueue(const ThreadSafeSwapQueue&) = delete;
    ThreadSafeSwapQueue& operator=(const ThreadSafeSwapQueue&) = delete;

    void Enqueue(const T& item) {
        lock.Lock();
        producer->push_back(item);
        lock.Unlock();
    }

    // 0 with the oldest item in out; -1 (out unchanged) when the queue is empty. Consumer only.
    int Dequeue(T& out) {
        if (consumer->empty()) {
            lock.Lock();
            std::swap(producer, consumer);
            lock.Unlock();
        }
        if (consumer->empty()) return -1;
        out = std::move(consumer->front());
        consumer->pop_front();
        return 0;
    }

    // Consumer only.
    bool Empty() {
        if (!consumer->empty()) return false;
        MutexGuard guard(lock);
        return producer->empty();
    }

private:
    Container* producer;
    Container* consumer;
    Container first;
    Container second;
    Mutex lock;
};

using ByteBufferSwapQueue = ThreadSafeSwapQueue<ByteBuffer*>;

}  // namespace KVBaseLib
