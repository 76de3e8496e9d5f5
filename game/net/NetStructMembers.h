// Typed members of replicated structures: each holds one value, knows its bit
// encoding and marks a change only when an assignment really changes the value.
#pragma once

#include "net/NetAddress.h"
#include "net/NetBitBuffer.h"
#include "net/NetStruct.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A byte block: an owned array and its length.
class NetBlob {
public:
    NetBlob() = default;
    NetBlob(const void* data, int length) { Assign(data, length); }

    void Assign(const void* data, int length) {
        if (length <= 0) {
            m_bytes.clear();
            return;
        }
        m_bytes.assign(static_cast<size_t>(length), 0);
        if (data) std::memcpy(m_bytes.data(), data, static_cast<size_t>(length));
    }
    int GetLength() const { return int(m_bytes.size()); }
    const uint8_t* GetData() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }

    bool operator==(const NetBlob& o) const { return m_bytes == o.m_bytes; }
    bool operator!=(const NetBlob& o) const { return !(*this == o); }

private:
    std::vector<uint8_t> m_bytes;
};

template <typename T>
class NetStructMemberType : public NetStructMember {
public:
    using ValueType = T;

    explicit NetStructMemberType(uint32_t bits) : NetStructMember(bits), m_value() {}

    void Skip(NetBitBuffer& buffer) override {
        T saved = m_value;
        NetReadMember(*this, buffer);
        m_value = saved;
    }
    // Stores the value and marks a change when it differs; false when nothing changed.
    virtual bool Set(const T* value) {
        if (!value || m_value == *value) return false;
        m_value = *value;
        MarkChanged();
        return true;
    }
    virtual bool IsValid(const T* value) const {
        (void)value;
        return true;
    }
    virtual T* GetValuePtr() { return &m_value; }

    bool Set(const T& value) { return Set(&value); }
    const T& Get() const { return m_value; }

protected:
    // Whether the unread data holds at least this many bits; sets the read-overrun flag if not.
    static bool Available(NetBitBuffer& buffer, int bits) {
        if (bits >= 0 && buffer.GetUnreadBits() >= bits) return true;
        buffer.SetErrorFlag(NetBitBuffer::ERROR_READ_OVERRUN);
        return false;
    }

    T m_value;
};

// Signed integer: magnitude in N - 1 bits, then a sign bit.
template <unsigned N>
class NetStructInt : public NetStructMemberType<int> {
    static_assert(N >= 2 && N <= 32, "a sign bit and at least one magnitude bit");

public:
    explicit NetStructInt(int initial = 0) : NetStructMemberType<int>(N) { Set(&initial); }

    void Write(NetBitBuffer& buffer) override {
        buffer.WriteUInt(Magnitude(m_value), int(N - 1));
        buffer.WriteBit(m_value < 0 ? 1u : 0u);
    }
    bool Read(NetBitBuffer& buffer) override {
        if (!Available(buffer, int(N))) return false;
        const uint32_t magnitude = buffer.ReadUInt(int(N - 1));
        const bool negative = buffer.ReadBit() != 0;
        const int value = negative ? -int(magnitude) : int(magnitude);
        Set(&value);
        return true;
    }
    bool IsValid(const int* value) const override {
        if (!value) return false;
        return N == 32 || Magnitude(*value) < (uint32_t(1) << (N - 1));
    }

    using NetStructMemberType<int>::Set;

private:
    static uint32_t Magnitude(int v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }
};

template <unsigned N>
class NetStructUInt : public NetStructMemberType<unsigned int> {
    static_assert(N >= 1 && N <= 32, "1 to 32 bits");

public:
    explicit NetStructUInt(unsigned int initial = 0) : NetStructMemberType<unsigned int>(N) { Set(&initial); }

    void Write(NetBitBuffer& buffer) override { buffer.WriteUInt(m_value, int(N)); }
    bool Read(NetBitBuffer& buffer) override {
        if (!Available(buffer, int(N))) return false;
        const unsigned int value = buffer.ReadUInt(int(N));
        Set(&value);
        return true;
    }
    bool IsValid(const unsigned int* value) const override {
        return value && (N == 32 || *value < (1u << N));
    }

    using NetStructMemberType<unsigned int>::Set;
};

// One bit, never preceded by a presence bit.
class NetStructBool : public NetStructMemberType<bool> {
public:
    explicit NetStructBool(bool initial = false) : NetStructMemberType<bool>(1) { Set(&initial); }

    void Write(NetBitBuffer& buffer) override { buffer.WriteBit(m_value ? 1u : 0u); }
    bool Read(NetBitBuffer& buffer) override {
        if (!Available(buffer, 1)) return false;
        const bool value = buffer.ReadFlag();
        Set(&value);
        return true;
    }

    using NetStructMemberType<bool>::Set;
};

// The IEEE single-precision bits as a 32-bit unsigned integer.
class NetStructFloat : public NetStructMemberType<float> {
public:
    explicit NetStructFloat(float initial = 0.0f) : NetStructMemberType<float>(32) { Set(&initial); }

    void Write(NetBitBuffer& buffer) override {
        uint32_t bits;
        std::memcpy(&bits, &m_value, sizeof(bits));
        buffer.WriteUInt(bits, 32);
    }
    bool Read(NetBitBuffer& buffer) override {
        if (!Available(buffer, 32)) return false;
        const uint32_t bits = buffer.ReadUInt(32);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        Set(&value);
        return true;
    }

    using NetStructMemberType<float>::Set;
};

// Text: an 8-bit count, then at most N bytes. A received text is cut at its
// first zero byte and at N bytes.
template <unsigned N>
class NetStructString : public NetStructMemberType<std::string> {
    static_assert(N >= 1 && N <= 256, "an 8-bit count");

public:
    explicit NetStructString(const std::string& initial = std::string()) : NetStructMemberType<std::string>(8 * N) {
        Set(&initial);
    }

    void Write(NetBitBuffer& buffer) override { buffer.WriteString(m_value.c_str(), int(N)); }
    bool Read(NetBitBuffer& buffer) override {
        if (!Available(buffer, 8)) return false;
        const int count = int(buffer.ReadBits(8));
        if (!Available(buffer, 8 * count)) return false;
        char text[256] = {};
        if (count > 0) buffer.ReadBytes(text, count);
        const size_t kept = std::min<size_t>(strnlen(text, size_t(count)), N);
        const std::string value(text, kept);
        Set(&value);
        return true;
    }
    bool IsValid(const std::string* value) const override { return value && value->size() < N; }

    using NetStructMemberType<std::string>::Set;
};

// Byte block: a 16-bit length, then the bytes; at most N bytes are kept.
template <unsigned N>
class NetStructBlob : public NetStructMemberType<NetBlob> {
    static_assert(N >= 1 && N <= 65535, "a 16-bit length");

public:
    NetStructBlob() : NetStructMemberType<NetBlob>(8 * N) {}
    explicit NetStructBlob(const NetBlob& initial) : NetStructMemberType<NetBlob>(8 * N) { Set(&initial); }

    void Write(NetBitBuffer& buffer) override {
        const int length = std::min(m_value.GetLength(), int(N));
        buffer.WriteUInt(uint32_t(length), 16);
        buffer.WriteBytes(m_value.GetData(), length);
    }
    // A length beyond N is consumed whole, and only the first N bytes are kept.
    bool Read(NetBitBuffer& buffer) override {
        if (!Available(buffer, 16)) return false;
        const int length = int(buffer.ReadUInt(16));
        if (!Available(buffer, 8 * length)) return false;
        uint8_t bytes[N];
        const int kept = std::min(length, int(N));
        if (kept > 0) buffer.ReadBytes(bytes, kept);
        uint8_t scratch[64];
        for (int rest = length - kept; rest > 0;) {
            const int n = std::min(rest, int(sizeof(scratch)));
            buffer.ReadBytes(scratch, n);
            rest -= n;
        }
        const NetBlob value(bytes, kept);
        Set(&value);
        return true;
    }

    // Builds a block of at most N bytes and assigns it.
    virtual bool SetData(const void* data, int length) {
        const NetBlob value(data, std::clamp(length, 0, int(N)));
        return Set(&value);
    }
    // Copies at most size bytes out; the number copied.
    virtual int GetData(void* destination, int size) const {
        const int n = std::min(m_value.GetLength(), size);
        if (n <= 0 || !destination) return 0;
        std::memcpy(destination, m_value.GetData(), size_t(n));
        return n;
    }
    virtual const uint8_t* GetDataPtr() const { return m_value.GetData(); }
    virtual int GetLength() const { return m_value.GetLength(); }
    virtual int GetMaxLength() const { return int(N); }

    using NetStructMemberType<NetBlob>::Set;
};

// Peer address: 32-bit kind mask, then per kind present: the UDP and TCP
// components as 8 bytes (port low byte first, two zero bytes, IPv4 as stored),
// the Bluetooth ids as 32 bits.
class NetStructAddress : public NetStructMemberType<NetAddress> {
public:
    static constexpr uint32_t kDefaultBits = 32 + 64 + 64 + 32 + 32;

    explicit NetStructAddress(uint32_t bits = kDefaultBits) : NetStructMemberType<NetAddress>(bits) {}
    NetStructAddress(const NetAddress& initial, uint32_t bits = kDefaultBits) : NetStructMemberType<NetAddress>(bits) {
        Set(&initial);
    }

    void Write(NetBitBuffer& buffer) override;
    bool Read(NetBitBuffer& buffer) override;

    using NetStructMemberType<NetAddress>::Set;
};
