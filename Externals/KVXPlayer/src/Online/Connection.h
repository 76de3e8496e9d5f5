// Packet connections over one TCP socket, polled from the caller's update and never blocking.
// Connection frames each packet behind a one-byte length (bodies of at most 255 bytes) and carries
// DefaultDataPacket bodies; ConnectionLobby frames behind a 16-bit big-endian length of at most
// 4096 bytes and carries DataPacketLobby bodies. Both keep an outgoing and an incoming queue of
// owned packets, assemble a header and a body over any number of receives (one receive per call)
// and close on a peer close, a failed send or a framing error. A send the socket takes only in
// part keeps the rest for the next sendData, so a full send buffer never cuts a packet.
#pragma once

#include "Online/DataPacket.h"

#include <cstdint>
#include <memory>
#include <string>

class KVXPlayerSocket;

class Connection {
public:
    static constexpr int32_t kBufferBytes = 4097;
    // Connect steps.
    static constexpr int32_t kStepNone = 0;
    static constexpr int32_t kStepConnecting = 1;
    static constexpr int32_t kStepConnected = 2;
    static constexpr int32_t kStepFailed = 3;

    // With secure, the socket runs TLS with the peer verified (KVXPlayerTlsSocket).
    Connection(const char* host, int32_t port, bool secure = false);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    virtual void sendData();
    // At most one receive: part or all of one header or one body.
    virtual void receiveDataLen();
    virtual void EstablishConnection();
    virtual void CloseConnection();

    // One step of connecting; 1 exactly on the call that completes the connection.
    int32_t connectStep();
    bool IsOpen() const { return m_open; }
    int32_t GetConnectStep() const { return m_connectStep; }
    // Takes the packet: queued, or deleted when the connection is not open.
    void addOutgoingPacket(DataPacket* packet);
    void addIncomingPacket(DataPacket* packet);
    // The oldest received packet (the caller owns it), or none.
    DataPacket* getIncomingPacket();
    void Disconnect();
    void SetSeedText(const char* text);

    KVXPlayerSocket* GetSocket() const { return m_socket.get(); }
    uint32_t GetLastSendTime() const { return m_lastSendTime; }
    bool HasOutgoing() const { return m_outHead != nullptr; }
    bool IsSecure() const { return m_secure; }
    const std::string& GetHost() const { return m_host; }
    int32_t GetPort() const { return m_port; }

protected:
    // The receive loop shared by both framings.
    void ReceiveFramed(int32_t headerBytes, bool lobby);
    // Sends what is left of the head packet's framed bytes; false when the connection closed.
    bool SendHead(const uint8_t* bytes, int32_t count);
    void DeleteQueue(DataPacket*& head, DataPacket*& tail);

    int32_t m_connectStep = kStepNone;
    bool m_open = false;
    bool m_secure = false;
    uint8_t m_recvBuffer[kBufferBytes] = {};
    uint8_t m_sendBuffer[kBufferBytes] = {};
    std::unique_ptr<KVXPlayerSocket> m_socket;
    std::string m_host;
    int32_t m_port = 0;
    DataPacket* m_outHead = nullptr;
    DataPacket* m_outTail = nullptr;
    DataPacket* m_inHead = nullptr;
    DataPacket* m_inTail = nullptr;
    uint32_t m_lastSendTime = 0;
    char* m_seedText = nullptr;
    int32_t m_recvCount = 0;
    int32_t m_recvNeeded = 0;
    int32_t m_recvStep = 0;
    // Bytes of the head packet the socket has taken already.
    int32_t m_headSent = 0;
};

class ConnectionLobby : public Connection {
public:
    static constexpr int32_t kMaxBody = 4096;

    ConnectionLobby(const char* host, int32_t port, bool secure = false);
    ~ConnectionLobby() override;

    void sendData() override;
    void receiveDataLen() override;
    // Message type 1 with a random number.
    void EstablishConnection() override;
    // Message type 3 with a random number.
    void CloseConnection() override;

    uint32_t GetRequestTime() const { return m_requestTime; }
    void SetRequestTime(uint32_t time) { m_requestTime = time; }
    // Queues a message of the type without fields.
    void SendEmptyMessage(uint32_t type);

private:
    uint32_t m_requestTime = 0;
};
