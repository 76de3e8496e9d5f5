// Small helpers shared by the content tool's writers.
#pragma once

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace qxtools {

// Holds a freshly made engine object without grabbing it again (its count starts at 1).
template <typename T>
boost::intrusive_ptr<T> adopt(T* p) {
    return boost::intrusive_ptr<T>(p, false);
}

// Sets *error (when given) and returns false, so a failure is one line.
inline bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

} // namespace qxtools
