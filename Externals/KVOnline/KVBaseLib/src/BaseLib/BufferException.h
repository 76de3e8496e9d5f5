// Thrown by ByteBuffer when a read would go past the end of its data.
#pragma once

#include <exception>

namespace KVBaseLib {

class BufferException : public std::exception {
public:
    const char* what() const noexcept override { return "ByteBuffer: read past the end of the data"; }
};

}  // namespace KVBaseLib
