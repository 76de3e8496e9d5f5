/*
 * Turns frames into length-prefixed bytes and cuts a received byte stream back into frames.
 * Encoding checks both limits before it appends anything. On the way in, Feed gathers bytes in
 * whatever pieces they arrive, and Next hands out one complete frame per call, passing its body to
 * DecodeFrameBody. The first bad length or body leaves an error that both methods check first, so
 * nothing is read after it.
 */
#include "platform/peer/PeerFrame.h"

#include <cstring>

namespace platform::peer {
namespace {

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

bool IsKnownFrameType(uint8_t type) {
    return (type >= 1 && type <= 9) || (type >= 20 && type <= 23) || (type >= 40 && type <= 46);
}

bool EncodeFrame(const Frame& frame, std::string& out) {
    if (frame.peers.size() > kMaxListedPeers) return false;
    // With 3 peers and 5 payload bytes the body is 11 + 12 + 5 = 28. A refused frame leaves out as
    // it was, with any frames encoded into it earlier.
    size_t body = kFrameFixedBytes + 4 * frame.peers.size() + frame.bytes.size();
    if (body > kMaxFrameBytes) return false;
    PutU32(out, uint32_t(body));
    out.push_back(char(frame.type));
    PutU32(out, frame.peer);
    PutU32(out, frame.value);
    out.push_back(char(frame.peers.size() & 0xFF));
    out.push_back(char(frame.peers.size() >> 8));
    for (uint32_t p : frame.peers) PutU32(out, p);
    out += frame.bytes;
    return true;
}

std::string EncodeFrame(const Frame& frame) {
    std::string out;
    if (!EncodeFrame(frame, out)) out.clear();
    return out;
}

std::string DecodeFrameBody(const uint8_t* data, size_t length, Frame& out) {
    if (length < kFrameFixedBytes) return "frame body shorter than its fixed part";
    if (length > kMaxFrameBytes) return "frame body over the size limit";
    if (!IsKnownFrameType(data[0])) return "unknown frame type " + std::to_string(data[0]);
    out.type = FrameType(data[0]);
    out.peer = GetU32(data + 1);
    out.value = GetU32(data + 5);
    size_t count = size_t(data[9]) | size_t(data[10]) << 8;
    if (count > kMaxListedPeers) return "too many listed peers";
    // Keeps the loop below inside the body: 3 listed peers need 23 bytes, so a body of 20 fails.
    // Exactly 23 is valid and leaves bytes empty.
    if (kFrameFixedBytes + 4 * count > length) return "listed peers run past the frame";
    out.peers.resize(count);
    for (size_t i = 0; i < count; ++i) out.peers[i] = GetU32(data + kFrameFixedBytes + 4 * i);
    size_t at = kFrameFixedBytes + 4 * count;
    out.bytes.assign(reinterpret_cast<const char*>(data + at), length - at);
    return {};
}

void FrameReader::Feed(const void* data, size_t length) {
    if (!m_error.empty() || length == 0) return;
    if (m_offset > 0 && m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    m_buffer.append(static_cast<const char*>(data), length);
}

FrameReader::Result FrameReader::Next(Frame& out) {
    if (!m_error.empty()) return Result::Error;
    size_t left = m_buffer.size() - m_offset;
    if (left < kFrameHeaderBytes) return Result::NeedMore;
    const auto* p = reinterpret_cast<const uint8_t*>(m_buffer.data()) + m_offset;
    uint32_t body = GetU32(p);
    // Tested before waiting for the body, so an absurd length fails at once instead of making the
    // buffer grow.
    if (body < kFrameFixedBytes || body > kMaxFrameBytes) {
        m_error = "frame length " + std::to_string(body) + " out of range";
        return Result::Error;
    }
    if (left < kFrameHeaderBytes + body) return Result::NeedMore;
    m_error = DecodeFrameBody(p + kFrameHeaderBytes, body, out);
    if (!m_error.empty()) return Result::Error;
    m_offset += kFrameHeaderBytes + body;
    // Erasing moves the unread rest to the front, so it waits until over 64 KiB are spent.
    if (m_offset > 65536) {
        m_buffer.erase(0, m_offset);
        m_offset = 0;
    }
    return Result::Frame;
}

} // namespace platform::peer
