#include "Online/Connection.h"

#include "Online/KVXPlayerSocket.h"
#include "Online/KVXPlayerTlsSocket.h"
#include "Online/XPlayerUtils.h"

#include <cstring>

Connection::Connection(const char* host, int32_t port, bool secure)
    : m_secure(secure),
      m_socket(secure ? new KVXPlayerTlsSocket(host, port, nullptr) : XPlayerCreateSocket(host, port, nullptr)),
      m_host(host ? host : ""), m_port(port) {}

Connection::~Connection() {
    Disconnect();
    delete[] m_seedText;
}

void Connection::SetSeedText(const char* text) {
    delete[] m_seedText;
    m_seedText = XPlayerStrdup(text);
}

int32_t Connection::connectStep() {
    switch (m_connectStep) {
    case kStepNone:
        m_connectStep = (!m_host.empty() && m_port > 0 && m_socket && m_socket->CreateSocket()) ? kStepConnecting
                                                                                             : kStepFailed;
        return 0;
    case kStepConnecting: {
        if (!m_socket) {
            m_connectStep = kStepFailed;
            return 0;
        }
        int32_t done = m_socket->ConnectByName(m_host.c_str(), 0);
        if (!done || m_socket->GetConnecting() != KVXPlayerSocket::kConnectDone) {
            if (m_socket->GetConnecting() > KVXPlayerSocket::kConnectInProgress) m_connectStep = kStepFailed;
            return 0;
        }
        m_open = true;
        EstablishConnection();
        receiveDataLen();
        m_lastSendTime = XPlayerGetTime();
        m_connectStep = kStepConnected;
        return 1;
    }
    default:
        return 0;
    }
}

void Connection::DeleteQueue(DataPacket*& head, DataPacket*& tail) {
    while (head) {
        DataPacket* next = head->getNext();
        delete head;
        head = next;
    }
    tail = nullptr;
}

void Connection::Disconnect() {
    m_open = false;
    if (m_socket) {
        m_socket->CloseSocket();
        m_socket.reset();
    }
    DeleteQueue(m_outHead, m_outTail);
    DeleteQueue(m_inHead, m_inTail);
    std::memset(m_recvBuffer, 0, sizeof m_recvBuffer);
    std::memset(m_sendBuffer, 0, sizeof m_sendBuffer);
    m_lastSendTime = 0;
    m_recvCount = m_recvNeeded = m_recvStep = 0;
    m_headSent = 0;
}

void Connection::addOutgoingPacket(DataPacket* packet) {
    if (!packet) return;
    if (!m_open) {
        delete packet;
        return;
    }
    packet->setNext(nullptr);
    if (!m_outHead) {
        m_outHead = m_outTail = packet;
        sendData();
        return;
    }
    if (!m_outTail) {
        XPlayerDebugPrint("addOutgoingPacket: Error!");
        delete packet;
        return;
    }
    m_outTail->setNext(packet);
    m_outTail = packet;
}

void Connection::addIncomingPacket(DataPacket* packet) {
    if (!packet) return;
    packet->setNext(nullptr);
    if (!m_inHead) {
        m_inHead = m_inTail = packet;
        return;
    }
    if (!m_inTail) {
        XPlayerDebugPrint("addIncomingPacket: Error!");
        delete packet;
        return;
    }
    m_inTail->setNext(packet);
    m_inTail = packet;
}

DataPacket* Connection::getIncomingPacket() {
    DataPacket* packet = m_inHead;
    if (!packet) return nullptr;
    m_inHead = packet->getNext();
    if (!m_inHead) m_inTail = nullptr;
    packet->setNext(nullptr);
    return packet;
}

bool Connection::SendHead(const uint8_t* bytes, int32_t count) {
    int32_t sent = m_socket->Send(bytes + m_headSent, count - m_headSent);
    if (sent < 0) {
        Disconnect();
        return false;
    }
    m_lastSendTime = XPlayerGetTime();
    m_headSent += sent;
    return true;
}

void Connection::sendData() {
    while (m_outHead) {
        if (!m_open || !m_socket) {
            XPlayerDebugPrint("sendData: PPP not open, disconnect.");
            Disconnect();
            return;
        }
        if (m_socket->Select(KVXPlayerSocket::kSelectWrite) < 0) {
            XPlayerDebugPrint("sendData: select error.");
            return;
        }
        // Bodies longer than the one-byte length cannot be framed; such a packet is dropped.
        int32_t size = m_outHead->getSize();
        if (size <= 255) {
            m_sendBuffer[0] = static_cast<uint8_t>(size);
            std::memcpy(m_sendBuffer + 1, m_outHead->getBuffer(), static_cast<size_t>(size));
            if (!SendHead(m_sendBuffer, size + 1)) return;
            if (m_headSent < size + 1) return;
        } else {
            XPlayerDebugPrint("Connection::sendData-- packet of %d bytes dropped\n", size);
        }
        DataPacket* next = m_outHead->getNext();
        delete m_outHead;
        m_outHead = next;
        m_headSent = 0;
    }
    m_outTail = nullptr;
}

void Connection::ReceiveFramed(int32_t headerBytes, bool lobby) {
    if (!m_socket || !m_open) return;
    if (m_recvStep == 0) {
        m_recvNeeded = headerBytes;
        if (m_recvCount == 0) std::memset(m_recvBuffer, 0, static_cast<size_t>(headerBytes));
    } else if (m_recvStep != 1) {
        XPlayerDebugPrint(lobby ? "ConnectionLobby::receiveDataLen-- error m_iRecvStep = %d\n"
                                : "Connection::receiveDataLen-- error m_iRecvStep = %d\n",
                          m_recvStep);
        return;
    }
    if (m_recvNeeded > m_recvCount) {
        if (m_socket->Select(KVXPlayerSocket::kSelectRead) < 0 || !m_socket->IsSet()) return;
        int32_t got = m_socket->Recv(m_recvBuffer + m_recvCount, m_recvNeeded - m_recvCount);
        if (got < 0) return;
        if (got == 0) {
            Disconnect();
            return;
        }
        m_recvCount += got;
    }
    if (m_recvCount > m_recvNeeded) {
        if (m_recvStep == 0)
            XPlayerDebugPrint(lobby ? "ConnectionLobby::receiveDataLen-- error,more data\n"
                                    : "Connection::receiveDataLen-- error,more data\n");
        else
            XPlayerDebugPrint(lobby ? "ConnectionLobby::receiveDataLen-- more data, step1: m_iNeedRecvDataLen = %d, "
                                      "m_iRecvDataBufLen = %d\n"
                                    : "Connection::receiveDataLen-- more data step1: m_iNeedRecvDataLen = %d, "
                                      "m_iRecvDataBufLen = %d\n",
                              m_recvNeeded, m_recvCount);
        Disconnect();
        return;
    }
    if (m_recvCount < m_recvNeeded) return;
    if (m_recvStep == 0) {
        int32_t length = lobby ? (int32_t(m_recvBuffer[0]) << 8 | m_recvBuffer[1]) : m_recvBuffer[0];
        if (lobby && length > ConnectionLobby::kMaxBody) {
            Disconnect();
            XPlayerDebugPrint("ConnectionLobby::receiveDataLen-- error,more than 2048 ONLINE_MAX_PACKET_SIZE\n");
            return;
        }
        m_recvCount = 0;
        m_recvNeeded = length;
        m_recvStep = 1;
        if (length > 0) return;
    }
    DataPacket* packet = lobby ? static_cast<DataPacket*>(new DataPacketLobby()) : new DefaultDataPacket();
    packet->setData(m_recvBuffer, m_recvNeeded);
    addIncomingPacket(packet);
    std::memset(m_recvBuffer, 0, 128);
    m_recvStep = 0;
    m_recvCount = 0;
    m_recvNeeded = 0;
}

void Connection::receiveDataLen() { ReceiveFramed(1, false); }

void Connection::EstablishConnection() {
    m_recvCount = m_recvNeeded = m_recvStep = 0;
    int32_t random = XPlayerRandom(m_seedText ? m_seedText : "");
    XPlayerDebugPrint("EstablishConnection random = %d\n", random);
    for (char second : {'w', 'r'}) {
        auto* packet = new DefaultDataPacket();
        packet->pushByte('s');
        packet->pushByte(static_cast<uint8_t>(second));
        packet->pushInt(random);
        addOutgoingPacket(packet);
    }
}

void Connection::CloseConnection() {
    auto* packet = new DefaultDataPacket();
    packet->pushByte('s');
    packet->pushByte('x');
    addOutgoingPacket(packet);
}

// ---- ConnectionLobby ----

ConnectionLobby::ConnectionLobby(const char* host, int32_t port, bool secure) : Connection(host, port, secure) {}

ConnectionLobby::~ConnectionLobby() { Disconnect(); }

void ConnectionLobby::sendData() {
    while (m_outHead) {
        if (!m_open || !m_socket) {
            XPlayerDebugPrint("sendData: PPP not open, disconnect.");
            Disconnect();
            return;
        }
        if (m_socket->Select(KVXPlayerSocket::kSelectWrite) < 0) {
            XPlayerDebugPrint("sendData: select error.");
            return;
        }
        int32_t size = m_outHead->getSize();
        if (!SendHead(m_outHead->getBuffer(), size)) return;
        if (m_headSent < size) return;
        DataPacket* next = m_outHead->getNext();
        delete m_outHead;
        m_outHead = next;
        m_headSent = 0;
    }
    m_outTail = nullptr;
}

void ConnectionLobby::receiveDataLen() { ReceiveFramed(2, true); }

void ConnectionLobby::SendEmptyMessage(uint32_t type) {
    auto* packet = new DataPacketLobby();
    packet->beginMessage(type);
    packet->finalize();
    addOutgoingPacket(packet);
}

void ConnectionLobby::EstablishConnection() {
    m_recvCount = m_recvNeeded = m_recvStep = 0;
    auto* packet = new DataPacketLobby();
    packet->beginMessage(1);
    packet->pushInt(XPlayerRandom(""));
    packet->finalize();
    addOutgoingPacket(packet);
    m_requestTime = XPlayerGetTime();
}

void ConnectionLobby::CloseConnection() {
    auto* packet = new DataPacketLobby();
    packet->beginMessage(3);
    packet->pushInt(XPlayerRandom(""));
    packet->finalize();
    addOutgoingPacket(packet);
}
