// Frames between the local peer broker and its clients: a 32-bit little-endian length, then the
// body (type, peer id, value, listed peers, bytes). docs/peer-broker.md lists the types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::peer {

enum class FrameType : uint8_t {
    // client to broker
    Hello = 1,        // value: mode; bytes: session id, a zero byte, display name
    Available = 2,    // value: 0 or 1
    Connect = 3,      // peer; value: time-out in ms
    Cancel = 4,       // peer
    Accept = 5,       // peer
    Refuse = 6,       // peer
    Send = 7,         // listed peers (none: every connected peer); bytes: payload
    Disconnect = 8,   // peer, 0 for all
    Rename = 9,       // bytes: the new display name
    // control commands (only on a broker started with control allowed)
    DropLink = 20,    // peer: every connection of that peer ends
    RefuseRequests = 21, // value: 1 on, 0 off
    StallRequests = 22,  // value: 1 on, 0 off
    FailSession = 23,    // peer; value: error code
    // broker to client
    Welcome = 40,        // peer: the client's own id
    PeerState = 41,      // peer; value: PeerStateCode; bytes: display name
    Request = 42,        // peer; bytes: display name
    ConnectFailed = 43,  // peer; value: error code
    SessionFailed = 44,  // value: error code
    Data = 45,           // peer: sender; bytes: payload
    Error = 46,          // value: error code; bytes: reason. The broker then closes the link.
};

// Peer states as the broker reports them.
enum PeerStateCode : uint32_t {
    kPeerAvailable = 0,
    kPeerUnavailable = 1,
    kPeerConnected = 2,
    kPeerDisconnected = 3,
    kPeerConnecting = 4,
};

// Session modes of Hello.
enum PeerMode : uint32_t {
    kModeServer = 1,
    kModeClient = 2,
    kModePeer = 3,
};

// Error codes of ConnectFailed, SessionFailed and Error.
enum PeerError : uint32_t {
    kErrorRefused = 1,        // the server refused, or the broker was told to refuse
    kErrorTimedOut = 2,
    kErrorUnknownPeer = 3,    // no such peer, or it is not available
    kErrorBadFrame = 4,
    kErrorNotAllowed = 5,     // a control command on a broker without control
    kErrorBluetoothOff = 30509,
};

struct Frame {
    FrameType type = FrameType::Error;
    uint32_t peer = 0;
    uint32_t value = 0;
    std::vector<uint32_t> peers;
    std::string bytes;
};

constexpr size_t kFrameHeaderBytes = 4;
constexpr size_t kFrameFixedBytes = 11; // type, peer, value, count
constexpr size_t kMaxListedPeers = 32;
constexpr size_t kMaxFrameBytes = 8192; // body size limit: payloads of 4097 bytes and names fit
constexpr size_t kMaxNameBytes = 255;

bool IsKnownFrameType(uint8_t type);
// Appends the frame with its length prefix; false when it exceeds the limits.
bool EncodeFrame(const Frame& frame, std::string& out);
std::string EncodeFrame(const Frame& frame);

// Cuts a byte stream into frames.
class FrameReader {
public:
    enum class Result { Frame, NeedMore, Error };
    void Feed(const void* data, size_t length);
    // After Error the reader stays in error; Error() says why.
    Result Next(Frame& out);
    const std::string& Error() const { return m_error; }
    size_t Buffered() const { return m_buffer.size() - m_offset; }

private:
    std::string m_buffer;
    size_t m_offset = 0;
    std::string m_error;
};

// Decodes one body (without the length prefix); an empty answer means success.
std::string DecodeFrameBody(const uint8_t* data, size_t length, Frame& out);

} // namespace platform::peer
