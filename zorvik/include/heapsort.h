// The engine's in-place heap sort (not stable): smaller elements by operator< (or by a given
// less-than) come first.
#pragma once

#include "zorvikTypes.h"

#include <utility>

namespace zorvik::core {

// Sinks element (1-based) of the heap a[0 .. max - 2] seen as 1-based.
template <class T, class Less>
inline void heapsink(T* array, s32 element, s32 max, Less less) {
    // array[k - 1] is the 1-based element k.
    while ((element << 1) < max) {
        s32 j = element << 1;
        if (j + 1 < max && less(array[j - 1], array[j])) j = j + 1;
        if (less(array[element - 1], array[j - 1])) {
            using std::swap;
            swap(array[j - 1], array[element - 1]);
            element = j;
        } else {
            return;
        }
    }
}

template <class T>
inline void heapsink(T* array, s32 element, s32 max) {
    heapsink(array, element, max, [](const T& a, const T& b) { return a < b; });
}

template <class T, class Less>
inline void heapsort(T* array, s32 size, Less less) {
    if (!array || size < 2) return;
    for (s32 i = (size - 1) / 2; i >= 0; --i) heapsink(array, i + 1, size + 1, less);
    for (s32 i = size - 1; i > 0; --i) {
        using std::swap;
        swap(array[0], array[i]);
        heapsink(array, 1, i + 1, less);
    }
}

template <class T>
inline void heapsort(T* array, s32 size) {
    heapsort(array, size, [](const T& a, const T& b) { return a < b; });
}

} // namespace zorvik::core
